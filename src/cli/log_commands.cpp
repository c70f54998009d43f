// The log verbs: lists of what the measurement log holds, tab-separated with a header line,
// and the export of one download, session or sorting session, all through the log's API.
// They only read: the log is opened for reading, and a log they cannot use is left as it is.
#include <sys/stat.h>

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

// A stored text as one field: control characters (tabs and line breaks would break the
// columns, others would act on the terminal: BEL, ESC, the C1 controls) as \xHH, and the
// backslash doubled so an escape reads as one.
std::string field(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    const bool c1 = b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(s[i + 1]) <= 0x9F;
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else if (c1) {
      const auto next = static_cast<unsigned char>(s[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
    } else if (b == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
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

}  // namespace

int runLog(const CliOptions& o) {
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
    if (o.verb == Verb::LogSorting) std::printf("id\tname\tstarted\tfinished\tcaptures\n");
    return stdoutFinished();
  }
  // Only read: a damaged, newer or foreign log is an error, and stays exactly as it is.
  log::OpenedLog opened = log::openSqliteLogForReading(path);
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
      return stdoutFinished();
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
      return stdoutFinished();
    }
    case Verb::LogSorting: {
      const auto rows = logs.sortSessions(filter);
      if (!rows.ok()) return logFailed(*rows.error);
      std::printf("id\tname\tstarted\tfinished\tcaptures\n");
      for (const auto& s : rows.value)
        std::printf("%lld\t%s\t%s\t%s\t%lld\n", static_cast<long long>(s.id), field(s.name).c_str(),
                    localStampText(s.startedMs).c_str(), s.finishedMs ? localStampText(*s.finishedMs).c_str() : "",
                    static_cast<long long>(s.captureCount));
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
      // A read failure on the way is said by the save, and nothing is published.
      ReadingsTable table(logs, o.id);
      return writeTable(table, {1, kReadingColumns - 1}, target);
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
