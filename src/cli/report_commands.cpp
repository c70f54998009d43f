// The report verb: a sorting session's report as one PDF, as the window makes it. Reads the
// log only.
#include <QString>
#include <cstdio>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "records/session_report.h"

namespace varnodek::cli {

int runReport(const CliOptions& o) {
  CliLog opened = openCliLog(o, false);
  if (opened.exit != kExitOk) return opened.exit;
  if (opened.missing) {
    complain("measurement log: there is no log yet");
    return kExitFile;
  }
  records::ReportFacts facts;
  facts.operatorName = QString::fromStdString(o.operatorName);
  facts.paper = o.paper == "letter" ? report::PaperSize::kLetter : report::PaperSize::kA4;
  const auto doc = records::sessionReport(*opened.opened.log, o.id, facts);
  if (!doc.ok()) return logFailed(*doc.error);
  if (!doc.value) {
    complain("report session: the log has no sorting session " + std::to_string(o.id));
    return kExitFile;
  }
  const report::PdfResult r = report::writeReportPdf(*doc.value, o.output);
  if (!r.ok) {
    complain(r.path.string() + ": " + r.problem.toStdString());
    return kExitFile;
  }
  std::printf("report of sorting session %lld written to %s\n", o.id, field(r.path.string()).c_str());
  return kExitOk;
}

}  // namespace varnodek::cli
