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

namespace varnodek::cli {

namespace {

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

// --sorting: a sorting session's current captures (neither taken back nor replaced), in
// the order taken.
class CapturesTable final : public CellSource {
 public:
  static constexpr int kColumns = 10;
  explicit CapturesTable(const std::vector<log::CaptureRow>& rows) {
    rows_.push_back({" ", "电芯编号", "日期", "时间", "内阻(mΩ)", "电压(V)", "温度(℃)", "等级", "判定结果", "方式"});
    for (const log::CaptureRow& r : rows) {
      if (r.removed || r.replaced) continue;
      const log::Capture& c = r.capture;
      static const char* const kVerdicts[] = {" ", "Pass", "Warning", "Fail"};
      rows_.push_back({std::to_string(rows_.size()), c.cellId.empty() ? " " : c.cellId, localDateText(c.capturedMs),
                       localTimeText(c.capturedMs), fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3),
                       c.temperatureCelsius ? fixed(*c.temperatureCelsius, 1) : " ",
                       c.grade.empty() ? " " : c.grade,
                       c.instrumentVerdict >= 0 && c.instrumentVerdict <= 3 ? kVerdicts[c.instrumentVerdict]
                                                                            : std::to_string(c.instrumentVerdict),
                       c.manual ? "手动" : "自动"});
    }
  }
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::string_view cell(int column, int row) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }

 private:
  static std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
  }
  std::vector<std::array<std::string, kColumns>> rows_;
};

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
    if (o.verb == Verb::LogSorting) std::printf("id\tname\tstarted\tfinished\tcaptures\n");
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
      std::printf("id\tname\tstarted\tfinished\tcaptures\n");
      for (const auto& s : rows.value)
        std::printf("%lld\t%s\t%s\t%s\t%lld\n", static_cast<long long>(s.id), field(s.name).c_str(),
                    localStampText(s.startedMs).c_str(), s.finishedMs ? localStampText(*s.finishedMs).c_str() : "",
                    static_cast<long long>(s.captureCount));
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
      const auto sessions = logs.sortSessions({});
      if (!sessions.ok()) return logFailed(*sessions.error);
      const bool known = std::any_of(sessions.value.begin(), sessions.value.end(),
                                     [&](const log::SortSessionRow& s) { return s.id == o.id; });
      if (!known) {
        complain("measurement log: no sorting session " + std::to_string(o.id) + " in " + path);
        return kExitFile;
      }
      const auto captures = logs.captures(o.id);
      if (!captures.ok()) return logFailed(*captures.error);
      return writeTable(CapturesTable(captures.value), {1, CapturesTable::kColumns - 1}, target);
    }
  }
  return kExitFile;
}

}  // namespace varnodek::cli
