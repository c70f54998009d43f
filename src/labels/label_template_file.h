// The label templates file (JSON, kept beside the grade profiles): read with every field
// checked, written back whole. The caller names the file; this code has no folder rule.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "labels/label_template.h"

namespace varnodek::labels {

// A templates file larger than this is refused unread: a hand-written one is a few KiB.
inline constexpr qint64 kMaxTemplatesFileBytes = 256 * 1024;
inline constexpr std::size_t kMaxTemplatesInFile = 64;

struct TemplatesLoaded {
  std::vector<LabelTemplate> templates;  // never empty: the examples when the file is unusable
  QString problem;                       // empty when the file was fine or absent
  bool fromFile = false;                 // the templates are the file's own
};

// The templates in the file. Without a file, the examples, also written there (its folder
// made) so that the operator has a file to edit; a file that appears meanwhile is kept. A
// file that is not a regular file, is too large, cannot be read, is not JSON or holds a
// template that fails a check is left as it is, and the examples are used with the
// problem said.
TemplatesLoaded loadLabelTemplates(const std::filesystem::path& path);

// The templates of a file's text, or nothing and the reason (translated) in problem.
std::optional<std::vector<LabelTemplate>> labelTemplatesFromJson(const QByteArray& json, QString& problem);
QByteArray labelTemplatesToJson(const std::vector<LabelTemplate>& templates);

// Writes the templates (all must pass the checks, names unique) to a scratch file that
// then takes the file's place, so a failed save leaves the old file. Empty on success,
// else the reason.
QString saveLabelTemplates(const std::filesystem::path& path, const std::vector<LabelTemplate>& templates);

// The template of that name, or nullptr.
const LabelTemplate* findTemplate(const std::vector<LabelTemplate>& templates, std::string_view name);

}  // namespace varnodek::labels
