// The grade profiles file: $XDG_CONFIG_HOME/varnodek/profiles.json, checked on load. A broken
// file is reported and kept aside, and the example profiles are used.
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "sorting/grading.h"

namespace varnodek {

// $XDG_CONFIG_HOME/varnodek/profiles.json (by default under ~/.config); empty when no home
// folder is known: then the examples are used and nothing is saved.
std::filesystem::path defaultProfilesPath();

struct ProfilesLoaded {
  std::vector<sorting::GradeProfile> profiles;  // never empty
  // What the operator is told, in the language shown; empty when the file was fine or absent.
  QString problem;
  std::filesystem::path keptAside;              // where a broken file was moved
};

// The profiles in the file; without a file, the examples (written there, so they can be
// edited). A file that cannot be read, is not JSON or holds a profile that fails the
// checks is renamed to profiles.json.broken-YYYYMMDD-HHMMSS and the examples are used.
// Two profiles of one name are both kept, the later ones renamed "name (2)", and said.
ProfilesLoaded loadProfiles(const std::filesystem::path& path);

// Writes the profiles (all must pass the checks) to a scratch file and renames it over
// the old one, so a failed save leaves the old file. Empty on success, else the reason.
QString saveProfiles(const std::filesystem::path& path, const std::vector<sorting::GradeProfile>& profiles);

}  // namespace varnodek
