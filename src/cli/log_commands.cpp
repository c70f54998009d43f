// The log verbs: lists of what the measurement log holds, tab-separated with a header line,
// and the export of one download, session or sorting session, all through the log's API.
#include <QDate>
#include <QDateTime>
#include <cstdio>
#include <filesystem>

#include "cli/cli_link.h"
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

// Tabs and line breaks in a stored text would break the columns.
std::string field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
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

int logFailed(const log::LogError& e) {
  complain("measurement log: " + e.operation + ": " + e.message);
  return kExitFile;
}

}  // namespace

int runLog(const CliOptions& o) {
  const std::string path = o.logPath.empty() ? log::defaultLogPath() : o.logPath;
  const bool exists = !path.empty() && std::filesystem::exists(std::filesystem::path(path));
  const bool list = o.verb != Verb::LogExport;
  if (!exists && list) {
    // Nothing logged yet: an empty list, and no log made just for reading it.
    if (o.verb == Verb::LogSessions) std::printf("id\tstarted\tport\tdevice\treadings\tdownloads\n");
    if (o.verb == Verb::LogDownloads) std::printf("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\n");
    if (o.verb == Verb::LogSorting) std::printf("%s", kSortingHeader);
    return kExitOk;
  }
  if (!exists) {
    complain("measurement log: " + (path.empty() ? std::string("no home folder known") : path + " does not exist"));
    return kExitFile;
  }
  log::OpenedLog opened = log::openSqliteLog(path, QDateTime::currentMSecsSinceEpoch());
  if (!opened.log) {
    complain("measurement log: " + opened.detail);
    return kExitFile;
  }
  log::MeasurementLog& logs = *opened.log;
  const log::LogFilter filter = filterOf(o);
  switch (o.verb) {
    case Verb::LogSessions: {
      const auto rows = logs.sessions(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("id\tstarted\tport\tdevice\treadings\tdownloads\n");
      for (const auto& s : rows.value)
        std::printf("%lld\t%s\t%s\t%s\t%lld\t%lld\n", static_cast<long long>(s.id), localStampText(s.startedMs).c_str(),
                    field(s.port).c_str(), field(s.devicePath).c_str(), static_cast<long long>(s.readingCount),
                    static_cast<long long>(s.downloadCount));
      return kExitOk;
    }
    case Verb::LogDownloads: {
      const auto rows = logs.downloads(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("id\tsession\tstarted\tended\tmemory\tasked\tstored\tend\tport\n");
      for (const auto& d : rows.value)
        std::printf("%lld\t%lld\t%s\t%s\t%c\t%d\t%lld\t%s\t%s\n", static_cast<long long>(d.id),
                    static_cast<long long>(d.sessionId), localStampText(d.startedMs).c_str(),
                    d.endedMs ? localStampText(*d.endedMs).c_str() : "", static_cast<char>('A' + d.memory),
                    d.countAsked, static_cast<long long>(d.recordCount), endText(d.end).c_str(), field(d.port).c_str());
      return kExitOk;
    }
    case Verb::LogSorting: {
      const auto rows = logs.sortSessions(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("%s", kSortingHeader);
      for (const auto& s : rows.value) {
        const auto profile = profileFromJson(s.profileJson);
        std::printf("%lld\t%s\t%s\t%s\t%lld\t%s\t%lld\n", static_cast<long long>(s.id), field(s.name).c_str(),
                    localStampText(s.startedMs).c_str(), s.finishedMs ? localStampText(*s.finishedMs).c_str() : "",
                    static_cast<long long>(s.captureCount), profile ? field(profile->name).c_str() : "",
                    static_cast<long long>(s.packCount));
      }
      return kExitOk;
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
      ReadingsTable table(logs, o.id);
      const int rc = writeTable(table, {1, kReadingColumns - 1}, target);
      if (table.error()) return logFailed(*table.error());
      return rc;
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
      const std::vector<SessionSheet> sheets = sessionSheets(*session);
      return writeSheets(sheetSpecs(sheets), "Sort", target);
    }
  }
  return kExitFile;
}

}  // namespace varnodek::cli
