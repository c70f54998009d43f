// The server of the command line: chosen once from the options, the environment and the
// settings; read through the same choice as the windows; forwarded to by the same engine.
#include "cli/cli_server.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QSettings>
#include <cstdlib>
#include <optional>

#include "cli/cli_link.h"
#include "log/forward_engine.h"
#include "log/forwarder.h"
#include "log/sqlite_log.h"
#include "records/profile_grader.h"
#include "records/server_settings.h"
#include "records/server_texts.h"

namespace varnodek::cli {

namespace {

struct CliServer {
  std::string conninfo;
  std::string from;
  log::pg::BenchIdentity bench;
};

// The server to use, or none; a server that cannot be used is said on stderr. The bench's
// identity only for a writer (forwarding): a reader changes nothing in the settings.
std::optional<CliServer> chosenServer(const CliOptions& o, bool forwarding) {
  const std::unique_ptr<QSettings> settings = openProgramSettings();
  const ChosenServer chosen = chooseServer(o.server, std::getenv(kServerVariable), loadServerFields(*settings));
  if (!chosen.problem.empty()) {
    complain("server (" + chosen.from + "): " + chosen.problem);
    return std::nullopt;
  }
  if (chosen.conninfo.empty()) return std::nullopt;
  CliServer out{chosen.conninfo, chosen.from, {}};
  if (forwarding) out.bench = benchIdentity(loadServerSettings(*settings));
  return out;
}

log::TimeMs nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::string problemLine(log::pg::ServerProblem problem, const std::string& line) {
  return std::string(log::pg::problemSummary(problem)) + ": " + log::pg::problemDetail(problem, line);
}

}  // namespace

ServerReading::ServerReading(const CliOptions& o) {
  const auto server = chosenServer(o, false);
  if (!server) return;
  reads_.setServer(server->conninfo);
  const log::ReadChoice choice = reads_.choose(nullptr, nowMs());
  if (choice.source == log::ReadSource::kServer) {
    store_ = choice.store;
    if (o.verbose) complain("reading every bench's data from the server (" + server->from + ")");
    return;
  }
  complain("server unavailable (" + problemLine(choice.problem, choice.line) + "); reading this bench's own log");
}

bool writesLog(const CliOptions& o) {
  switch (o.verb) {
    case Verb::Counts:
    case Verb::Download:
    case Verb::Live:
    case Verb::SetClock: return !o.noLog;
    case Verb::CellsImport: return !o.dryRun;
    case Verb::CellsSet:
    case Verb::SitesAdd:
    case Verb::StringsAdd:
    case Verb::StringsReplace: return true;
    default: return false;
  }
}

void forwardWritten(const CliOptions& o) {
  if (!writesLog(o)) return;
  const std::string path = o.logPath.empty() ? log::defaultLogPath() : o.logPath;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;  // nothing was logged
  const auto server = chosenServer(o, true);
  if (!server) return;
  log::forward::ForwardEngine engine(path, server->conninfo, server->bench);
  // The server works the batteries' grades out again with the window's rules.
  engine.setGrader(std::make_shared<records::ProfileGrader>());
  const auto deadline = std::chrono::steady_clock::now() + kForwardLimit;
  log::pg::ServerResult<std::int64_t> stepped;
  do {
    stepped = engine.step(nowMs());
  } while (stepped.ok() && stepped.value > 0 && std::chrono::steady_clock::now() < deadline);
  const log::forward::ForwardStatus status = log::forward::statusAfterStep(stepped, engine.pending());
  if (status.state != log::forward::ForwardState::kSynced) {
    std::string text =
        "server: " + std::to_string(status.pending) + (status.pending == 1 ? " row" : " rows") + " not forwarded yet";
    if (status.problem != log::pg::ServerProblem::kNone) text += " (" + problemLine(status.problem, status.line) + ")";
    complain(text + "; they go with the next forwarding from this bench");
  }
  if (o.verbose) complain(serverStatusText(status).toStdString());
}

}  // namespace varnodek::cli
