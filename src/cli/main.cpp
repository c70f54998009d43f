// varnodek-cli: the command line for the battery tester; runs without a display (the verbs
// that paint on the offscreen platform); parses the verb and hands it to its command.
#include <QCoreApplication>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <memory>

#include "cli/cli_link.h"
#include "cli/cli_options.h"
#include "cli/cli_server.h"
#include "cli/commands.h"
#include "report/pdf_publish.h"
#include "util/version.h"

namespace {

int run(const varnodek::cli::CliOptions& o) {
  using namespace varnodek::cli;
  switch (o.verb) {
    case Verb::Ports: return runPorts(o);
    case Verb::Counts: return runCounts(o);
    case Verb::Download: return runDownload(o);
    case Verb::Live: return runLive(o);
    case Verb::SetClock: return runSetClock(o);
    case Verb::LogSessions:
    case Verb::LogDownloads:
    case Verb::LogSorting:
    case Verb::LogExport: return runLog(o);
    case Verb::CellsList:
    case Verb::CellsShow:
    case Verb::CellsImport:
    case Verb::CellsSet:
    case Verb::CellsExport: return runCells(o);
    case Verb::SitesList:
    case Verb::SitesAdd:
    case Verb::StringsList:
    case Verb::StringsAdd:
    case Verb::StringsReplace:
    case Verb::RoundsList:
    case Verb::RoundsShow:
    case Verb::RoundsExport:
    case Verb::RoundsReport: return runRounds(o);
    case Verb::LabelsSession:
    case Verb::LabelsPack:
    case Verb::LabelsCells: return runLabels(o);
    case Verb::ReportSession:
    case Verb::ReportPack:
    case Verb::ReportCell: return runReport(o);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnodek::cli;
  // A reader of standard output that went away is reported as a write error, not a crash.
  std::signal(SIGPIPE, SIG_IGN);
  // Parsed before the application is made: the verbs that paint (labels) need Qt Gui, on
  // the offscreen platform so that they too run without a display; the others keep a plain
  // core application. Arguments decoded as QCoreApplication decodes them.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  const bool paints = parsed.options && paintsPages(parsed.options->verb);
  if (paints) varnodek::report::useOffscreenPlatform();
  std::unique_ptr<QCoreApplication> app =
      paints ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnodek-cli"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(varnodek::kVersion));
  if (parsed.help) {
    std::fputs(helpText().c_str(), stdout);
    return kExitOk;
  }
  if (parsed.version) {
    std::printf("varnodek-cli %s\n", varnodek::kVersion);
    return kExitOk;
  }
  if (!parsed.options) {
    complain(parsed.error + " (see varnodek-cli --help)");
    return kExitUsage;
  }
  const CliOptions& o = *parsed.options;
  const int code = run(o);
  // What the verb wrote reaches the server before the program ends (a usage error wrote nothing).
  if (code != kExitUsage) forwardWritten(o);
  return code;
}
