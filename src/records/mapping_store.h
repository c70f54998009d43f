// Saved capacity-file mappings: $XDG_CONFIG_HOME/varnodek/capacity_mappings.json beside the
// grade profiles, read with the same care (a broken file is reported and kept aside, never
// overwritten), and the saved mappings that fit a new file offered first.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/capacity_mapping.h"

namespace varnodek::records {

// Empty when no home folder is known: then nothing is saved.
std::filesystem::path defaultMappingsPath();

struct MappingsLoaded {
  std::vector<cells::CapacityMapping> mappings;  // in the file's order
  QString problem;                               // what the operator is told; empty when fine or absent
  std::filesystem::path keptAside;               // where a broken file was moved
};

// The saved mappings; none without a file. A file that cannot be read, is not JSON or holds an
// entry that is not a mapping is renamed to capacity_mappings.json.broken-YYYYMMDD-HHMMSS and
// nothing is offered. Two of one name: the later renamed "name (2)", and said.
MappingsLoaded loadMappings(const std::filesystem::path& path);

// Writes them through a scratch file renamed over the old one (a failed save leaves the old
// file). Each needs a name, unique. Empty on success, else the reason.
QString saveMappings(const std::filesystem::path& path, const std::vector<cells::CapacityMapping>& mappings);

// The list with mapping saved under its name: one of that name is replaced, else it is added.
void putMapping(std::vector<cells::CapacityMapping>& mappings, const cells::CapacityMapping& mapping);

// The saved mapping of that name, if any.
const cells::CapacityMapping* mappingNamed(const std::vector<cells::CapacityMapping>& mappings, std::string_view name);

// Those that fit the file (cells::mappingFits), the latest saved first.
std::vector<cells::CapacityMapping> mappingsFitting(const std::vector<cells::CapacityMapping>& mappings,
                                                    std::string_view bytes);

// One mapping as a JSON object's text and back (the file's entries); nothing when it is not one.
std::string mappingToJson(const cells::CapacityMapping& mapping);
std::optional<cells::CapacityMapping> mappingFromJson(std::string_view json);

}  // namespace varnodek::records
