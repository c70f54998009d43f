// The report verb: a sorting session's, a pack's or a battery's report as one PDF, as the
// windows make them. Reads only: a battery's record from the server when one is used (it is
// shared), a session or a pack from the bench's own log (their numbers are the bench's).
#include <QDateTime>
#include <QString>
#include <cstdio>
#include <optional>

#include "cli/cli_server.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "log/pack_id.h"
#include "records/battery_report.h"
#include "records/pack_report.h"
#include "records/session_report.h"

namespace varnodek::cli {

int runReport(const CliOptions& o) {
  std::optional<ServerReading> server;
  if (o.verb == Verb::ReportCell) server.emplace(o);
  CliLog opened;
  if (server == std::nullopt || server->store() == nullptr) {
    opened = openCliLog(o, false);
    if (opened.exit != kExitOk) return opened.exit;
    if (opened.missing) {
      complain("measurement log: there is no log yet");
      return kExitFile;
    }
  }
  records::ReportFacts facts;
  facts.operatorName = QString::fromStdString(o.operatorName);
  facts.paper = o.paper == "letter" ? report::PaperSize::kLetter : report::PaperSize::kA4;
  log::MeasurementLog& log = opened.opened.log ? *opened.opened.log : *server->store();
  log::LogResult<std::optional<report::ReportDocument>> doc;
  std::string what;  // "sorting session 3", "pack P-0001", "battery B1"
  switch (o.verb) {
    case Verb::ReportPack:
      doc = records::packReport(log, o.id, facts);
      what = "pack " + log::packIdText(o.id);
      break;
    case Verb::ReportCell:
      doc = records::batteryReport(log, o.cellIds.front(), facts, QDateTime::currentDateTime());
      what = "battery " + field(o.cellIds.front());
      break;
    default:
      doc = records::sessionReport(log, o.id, facts);
      what = "sorting session " + std::to_string(o.id);
      break;
  }
  if (!doc.ok()) return logFailed(*doc.error);
  if (!doc.value) {
    const char* verb = o.verb == Verb::ReportPack ? "pack" : o.verb == Verb::ReportCell ? "cell" : "session";
    complain(std::string("report ") + verb + ": the log has no " + what);
    return kExitFile;
  }
  const report::PdfResult r = report::writeReportPdf(*doc.value, o.output);
  if (!r.ok) {
    complain(r.path.string() + ": " + r.problem.toStdString());
    return kExitFile;
  }
  std::printf("report of %s written to %s\n", what.c_str(), field(r.path.string()).c_str());
  return kExitOk;
}

}  // namespace varnodek::cli
