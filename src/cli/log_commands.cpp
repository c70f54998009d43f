// The log verbs: lists of what the measurement log holds, tab-separated with a header line,
// and the export of one download, session or sorting session, all through the log's API.
// They only read: the log is opened for reading, and a log they cannot use is left as it is. With
// a server they read every bench's rows from it, each list with a bench column last.
#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/cli_link.h"
#include "cli/cli_server.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_file.h"
#include "log/sqlite_log.h"
#include "table/log_tables.h"
#include "workbench/profile_json.h"
#include "workbench/session_tables.h"

namespace varnodek::cli {

namespace {

constexpr const char* kSortingHeader = "id\tname\tstarted\tfinished\tcaptures\tprofile\tpacks\n";

std::string endText(const std::optional<log::DownloadEnd>& end) {
  if (!end) return "running";
  switch (*end) {
    case log::DownloadEnd::kComplete: return "complete";
    case log::DownloadEnd::kCleared: return "cleared";
    case log::DownloadEnd::kAbandoned: return "abandoned";
    case log::DownloadEnd::kLineLost: return "line-lost";
    case log::DownloadEnd::kInterrupted: return "interrupted";
  }
  return "interrupted";
}

log::TimeMs dayStartMs(const std::string& date, int addDays) {
  return QDateTime(QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd")).addDays(addDays),
                   QTime(0, 0))
      .toMSecsSinceEpoch();
}

log::LogFilter filterOf(const CliOptions& o) {
  log::LogFilter f;
  if (!o.from.empty()) f.fromMs = dayStartMs(o.from, 0);
  if (!o.to.empty()) f.toMs = dayStartMs(o.to, 1);  // the whole last day
  f.text = o.text;
  return f;
}

// Why the log cannot be read before it is opened, or nothing. A path the operator named
// whose folder does not exist is a mistake; the window's log not made yet is an empty log.
std::optional<std::string> missingLog(const CliOptions& o, const std::string& path, bool& empty) {
  empty = false;
  if (path.empty() && o.verb == Verb::LogExport) return std::string("no home folder known");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!o.logPath.empty() && !folder.empty() && !std::filesystem::is_directory(folder, ec))
    return "the folder " + folder.string() + " of " + path + " does not exist";
  if (o.verb == Verb::LogExport) return path + " does not exist";
  empty = true;
  return std::nullopt;
}

// The lists and exports of one store: where names it in messages; withBench adds the bench
// column to the lists (a server's rows).
int readLog(const CliOptions& o, log::MeasurementLog& logs, const std::string& where, bool withBench);

}  // namespace

int runLog(const CliOptions& o) {
  const ServerReading server(o);
  if (server.store() != nullptr) return readLog(o, *server.store(), "the server", true);
  const std::string path = o.logPath.empty() ? log::defaultLogPath() : o.logPath;
  bool empty = false;
  if (const auto missing = missingLog(o, path, empty)) {
    complain("measurement log: " + *missing);
    return kExitFile;
  }
  if (empty) {
    // Nothing logged yet: an empty list, and no log made just for reading it.
    if (o.verb == Verb::LogSessions) std::printf("id\tstarted\tport\tdevice\treadings\tdownloads\n");
    if (o.verb == Verb::LogDownloads) std::printf("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\n");
    if (o.verb == Verb::LogSorting) std::printf("%s", kSortingHeader);
    return stdoutFinished();
  }
  // Only read: a damaged, newer or foreign log is an error, and stays exactly as it is.
  log::OpenedLog opened = log::openSqliteLogForReading(path);
  if (!opened.log) {
    complain("measurement log: " + opened.detail);
    return kExitFile;
  }
  return readLog(o, *opened.log, path, false);
}

namespace {

int readLog(const CliOptions& o, log::MeasurementLog& logs, const std::string& where, bool withBench) {
  const std::string& path = where;
  const char* benchHeader = withBench ? "\tbench\n" : "\n";
  const auto bench = [withBench](const std::string& name) { return withBench ? "\t" + field(name) : std::string(); };
  const log::LogFilter filter = filterOf(o);
  switch (o.verb) {
    case Verb::LogSessions: {
      const auto rows = logs.sessions(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("id\tstarted\tport\tdevice\treadings\tdownloads%s", benchHeader);
      for (const auto& s : rows.value)
        std::printf("%lld\t%s\t%s\t%s\t%lld\t%lld%s\n", static_cast<long long>(s.id),
                    localStampText(s.startedMs).c_str(), field(s.port).c_str(), field(s.devicePath).c_str(),
                    static_cast<long long>(s.readingCount), static_cast<long long>(s.downloadCount),
                    bench(s.bench).c_str());
      return stdoutFinished();
    }
    case Verb::LogDownloads: {
      const auto rows = logs.downloads(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport%s", benchHeader);
      for (const auto& d : rows.value)
        std::printf("%lld\t%lld\t%s\t%s\t%c\t%d\t%lld\t%s\t%s%s\n", static_cast<long long>(d.id),
                    static_cast<long long>(d.sessionId), localStampText(d.startedMs).c_str(),
                    d.endedMs ? localStampText(*d.endedMs).c_str() : "", static_cast<char>('A' + d.memory),
                    d.countAsked, static_cast<long long>(d.recordCount), endText(d.end).c_str(), field(d.port).c_str(),
                    bench(d.bench).c_str());
      return stdoutFinished();
    }
    case Verb::LogSorting: {
      const auto rows = logs.sortSessions(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("%.*s%s", static_cast<int>(std::strlen(kSortingHeader) - 1), kSortingHeader, benchHeader);
      for (const auto& s : rows.value) {
        const auto profile = profileFromJson(s.profileJson);
        std::printf("%lld\t%s\t%s\t%s\t%lld\t%s\t%lld%s\n", static_cast<long long>(s.id), field(s.name).c_str(),
                    localStampText(s.startedMs).c_str(), s.finishedMs ? localStampText(*s.finishedMs).c_str() : "",
                    static_cast<long long>(s.captureCount), profile ? field(profile->name).c_str() : "",
                    static_cast<long long>(s.packCount), bench(s.bench).c_str());
      }
      return stdoutFinished();
    }
    default: break;
  }

  const OutputTarget target = outputTarget(o.output);
  if (const std::string problem = cannotWrite(target); !problem.empty()) {
    complain(problem);
    return kExitFile;
  }
  switch (o.kind) {
    case ExportKind::Download: {
      const auto row = logs.download(o.id);
      if (!row.ok()) return logFailed(*row.error);
      if (!row.value) {
        complain("measurement log: no download " + std::to_string(o.id) + " in " + path);
        return kExitFile;
      }
      const auto records = logs.records(o.id);
      if (!records.ok()) return logFailed(*records.error);
      if (const auto damaged = damagedRecords(records.value); !damaged.empty()) {
        complain("measurement log: download " + std::to_string(o.id) + ": records " + rowList(damaged) +
                 " do not match their raw reply (the log is damaged there); nothing written");
        return kExitFile;
      }
      // Drawn as the download drew it: the same workbook as the window's export.
      return writeHistoryTable(recordsTable(records.value), target);
    }
    case ExportKind::Session: {
      const auto sessions = logs.sessions({});
      if (!sessions.ok()) return logFailed(*sessions.error);
      const bool known = std::any_of(sessions.value.begin(), sessions.value.end(),
                                     [&](const log::SessionRow& s) { return s.id == o.id; });
      if (!known) {
        complain("measurement log: no session " + std::to_string(o.id) + " in " + path);
        return kExitFile;
      }
      // A read failure on the way is said by the save, and nothing is published. A CSV file
      // gives the time in ISO 8601, a workbook as the window shows it.
      ReadingsTable table(logs, o.id, isCsv(target) ? ReadingTimes::kIso : ReadingTimes::kDateAndTime);
      return writeTable(table, table.exportedColumns(), target);
    }
    case ExportKind::Sorting: {
      const auto loaded = loadSortSession(logs, o.id);
      if (!loaded.ok()) return logFailed(*loaded.error);
      if (!loaded.value) {
        complain("measurement log: no sorting session " + std::to_string(o.id) + " in " + path);
        return kExitFile;
      }
      // The workbench's own export of the session: the same sheets, columns and texts.
      const auto session = exportOf(*loaded.value);
      if (!session) {
        complain("measurement log: sorting session " + std::to_string(o.id) +
                 ": its grade profile cannot be read: " + loaded.value->profileProblem.toStdString());
        return kExitFile;
      }
      if (isCsv(target)) {
        const TextTable cells = sessionCellsTable(session->cells, TimeColumns::kIso);
        return writeTable(cells, {1, cells.columnCount() - 1}, target);
      }
      const std::vector<SessionSheet> sheets = sessionSheets(*session);
      return writeSheets(sheetSpecs(sheets), "Sort", target);
    }
  }
  return kExitFile;
}

}  // namespace

}  // namespace varnodek::cli
