// The labels verbs: the labels of a sorting session's cells, a kept pack's or the named cells,
// under a template of the templates file beside the profiles, written as one PDF the window's
// 打印标签 would save. Reads only: the named cells' records from the server when one is used
// (they are shared), a session or a pack from the bench's own log (their numbers are the bench's).
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/cli_server.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "labels/label_document.h"
#include "labels/label_template_file.h"
#include "log/pack_id.h"
#include "records/battery_labels.h"
#include "records/battery_pack.h"
#include "workbench/profile_store.h"

namespace varnodek::cli {

namespace {

// Gathers label data and prints it as one PDF. Three readers, for a sorting session, a pack or
// named cells, each return a LabelsRead; a reader that fails has already given its message, so
// runLabels just passes the exit code on. runLabels settles the template before it opens a server
// or log, then picks the source and the reader by verb, and writes the PDF once the labels are
// complete.
struct LabelsRead {
  std::vector<labels::LabelData> labels;
  int exit = kExitOk;  // else said already
};

LabelsRead sessionLabels(log::MeasurementLog& log, log::RowId session) {
  LabelsRead out;
  auto read = records::sessionLabelData(log, session);
  if (!read.ok()) {
    out.exit = logFailed(*read.error);
    return out;
  }
  out.labels = std::move(read.value);
  // An unknown session and one without cells both give an empty list here, so one message covers
  // both.
  if (out.labels.empty()) {
    complain("labels session: the log has no sorting session " + std::to_string(session) + " with cells in it");
    out.exit = kExitFile;
  }
  return out;
}

LabelsRead packLabels(log::BatteryRecords* records, log::RowId pack) {
  LabelsRead out;
  const std::string name = log::packIdText(pack);
  // Without battery records no pack can be found, so the answer is the same as for an unknown
  // number.
  if (records == nullptr) {
    complain("labels pack: the log has no pack " + name);
    out.exit = kExitFile;
    return out;
  }
  const auto kept = records::loadKeptPack(*records, pack, sorting::PackRequest{});
  if (!kept.ok()) {
    out.exit = logFailed(*kept.error);
    return out;
  }
  if (!kept.value || kept.value->batteries.empty()) {
    // The ending tells the two cases apart: a pack that was found but is empty adds "with cells in
    // it".
    complain("labels pack: the log has no pack " + name + (kept.value ? " with cells in it" : ""));
    out.exit = kExitFile;
    return out;
  }
  out.labels = records::labelDataOf(*kept.value);
  return out;
}

// Looks the cells up one by one, so labels keep the order of the IDs and an ID given twice gives
// two labels. The first failure ends the search; labels gathered until then are dropped by the
// caller because exit is set. With null records, the first ID is already reported as unknown.
LabelsRead cellLabels(log::BatteryRecords* records, const std::vector<std::string>& ids) {
  LabelsRead out;
  for (const std::string& id : ids) {
    std::optional<log::BatterySummary> battery;
    if (records != nullptr) {
      auto found = records->battery(id);
      if (!found.ok()) {
        out.exit = logFailed(*found.error);
        return out;
      }
      battery = std::move(found.value);
    }
    // Every label is of a known battery: a misspelt ID would print a label of nothing.
    if (!battery) {
      complain("labels cells: no battery record of " + field(id));
      out.exit = kExitFile;
      return out;
    }
    out.labels.push_back(records::labelDataOf(*battery));
  }
  return out;
}

}  // namespace

int runLabels(const CliOptions& o) {
  const std::filesystem::path templatesPath = records::labelTemplatesPathBeside(defaultProfilesPath());
  // With no path known the examples are used without a message, as problem stays empty.
  const labels::TemplatesLoaded loaded = templatesPath.empty()
                                             ? labels::TemplatesLoaded{labels::exampleTemplates(), {}, false}
                                             : labels::loadLabelTemplates(templatesPath);
  if (!loaded.problem.isEmpty())
    complain("label templates: " + templatesPath.string() + ": " + loaded.problem.toStdString() +
             " (the examples are used)");
  // No name means the first template, so the list must not be empty. The pointer leads into
  // loaded, which has to stay alive and unchanged until the last use of chosen.
  const labels::LabelTemplate* chosen =
      o.templateName.empty() ? &loaded.templates.front() : labels::findTemplate(loaded.templates, o.templateName);
  if (chosen == nullptr) {
    // The message lists the names that would have worked, separated by commas.
    std::string names;
    for (const labels::LabelTemplate& t : loaded.templates) names += (names.empty() ? "" : ", ") + t.name;
    complain("labels: no template '" + field(o.templateName) + "' (" + names + ")");
    return kExitUsage;
  }

  // Set up for named cells alone; sessions and packs leave it empty and go to the bench's log. It
  // is declared out here so that the store outlives the reading.
  std::optional<ServerReading> server;
  if (o.verb == Verb::LabelsCells) server.emplace(o);
  LabelsRead read;
  // Named cells fall back to the bench's log when the server reading has no store.
  if (server && server->store() != nullptr) {
    read = cellLabels(server->store()->batteryRecords(), o.cellIds);
  } else {
    CliLog opened = openCliLog(o, false);
    if (opened.exit != kExitOk) return opened.exit;
    if (opened.missing) {
      complain("measurement log: there is no log yet");
      return kExitFile;
    }
    log::MeasurementLog& log = *opened.opened.log;
    switch (o.verb) {
      case Verb::LabelsSession: read = sessionLabels(log, o.id); break;
      case Verb::LabelsPack: read = packLabels(log.batteryRecords(), o.id); break;
      // Reached by LabelsCells, the one labels verb not named above.
      default: read = cellLabels(log.batteryRecords(), o.cellIds); break;
    }
  }
  if (read.exit != kExitOk) return read.exit;

  labels::LabelJob job;
  job.labelTemplate = *chosen;
  job.labels = std::move(read.labels);
  // Without a paper the job keeps its own default sheet; a name other than letter means A4.
  if (!o.paper.empty())
    job.sheet = labels::LabelSheet{o.paper == "letter" ? labels::Paper::kLetter : labels::Paper::kA4};
  const report::PdfResult r = labels::writeLabelsPdf(o.output, job);
  if (!r.ok) {
    complain(r.path.string() + ": " + r.problem.toStdString());
    return kExitFile;
  }
  // The path printed is the one the writer reports, not the option as typed.
  std::printf("%zu labels (%s) written to %s\n", job.labels.size(), field(chosen->name).c_str(),
              field(r.path.string()).c_str());
  return kExitOk;
}

}  // namespace varnodek::cli
