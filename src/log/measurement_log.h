// The measurement log as its callers see it: append what the instrument sent the moment
// it is accepted, and the queries the windows and the command line need. SQLite is the one
// implementation on the bench, a PostgreSQL server of several benches the second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/measured_values.h"

namespace varnodek::log {

// Milliseconds since 1970-01-01 UTC; shown in local time by the windows.
using TimeMs = std::int64_t;
using RowId = std::int64_t;

// What a failure means for the one who wrote: try the same again later, or not.
enum class LogErrorKind : std::uint8_t {
  kFailed = 0,  // the log cannot take it: a full disk, an I/O error, damage, a closed log
  kBusy,        // another program holds the log's lock: the same write later will do
  kGone,        // the file was deleted or replaced since it was opened: nothing written
};

// An expected failure: which step failed and the database's own words.
struct LogError {
  std::string operation;  // "append reading", "open", ...
  std::string message;
  LogErrorKind kind = LogErrorKind::kFailed;
};

// A value or the error that stopped it. ok() when there is no error.
template <typename T>
struct LogResult {
  T value{};
  std::optional<LogError> error;
  bool ok() const { return !error.has_value(); }
};

struct LogStatus {
  std::optional<LogError> error;
  bool ok() const { return !error.has_value(); }
};

// --- what is appended ---

struct SessionStart {
  TimeMs startedMs = 0;
  std::string port;        // "COM3"
  std::string devicePath;  // "/dev/ttyUSB0", empty when unknown
};

struct LiveReading {
  TimeMs hostTimeMs = 0;
  MeasuredValues values;
  int verdict = 0;                 // byte 11 as sent: 0 none, 1 pass, 2 warning, 3 fail
  std::vector<std::uint8_t> raw;   // the accepted reply, CRC included
};

struct DownloadStart {
  TimeMs startedMs = 0;
  int memory = 0;      // 0..9 for A..J
  int countAsked = 0;  // the memory's record count when the read began
};

// How a download ended. A download without an end was cut off by a crash or a kill and
// is marked kInterrupted the next time the log is opened.
enum class DownloadEnd : std::uint8_t {
  kComplete = 1,     // every record arrived
  kCleared = 2,      // 清空 during the download
  kAbandoned = 3,    // live mode, or a new read, before the last record
  kLineLost = 4,     // the program ended while the instrument had stopped answering
  kInterrupted = 5,  // the program ended (or was killed) in the middle
};

struct StoredRecord {
  TimeMs hostTimeMs = 0;  // when the host accepted it; an interrupted download ends at the last one
  int number = 0;         // bytes 3..4
  // The instrument's date and time as it sent them (two-digit year).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  MeasuredValues values;
  int rFw = 0, rWp = 0, vWp = 0;  // the three thresholds as sent
  int verdict = 0;                // byte 25 as sent
  std::vector<std::uint8_t> raw;  // the accepted reply, CRC included
};

// --- what is read back ---

struct SessionRow {
  RowId id = 0;
  TimeMs startedMs = 0;
  std::string port;
  std::string devicePath;
  std::int64_t readingCount = 0;
  std::int64_t downloadCount = 0;
  std::string bench{};  // the bench's name, in a store of several benches; empty in a bench's own log
};

struct DownloadRow {
  RowId id = 0;
  RowId sessionId = 0;
  TimeMs startedMs = 0;
  std::optional<TimeMs> endedMs;
  std::optional<DownloadEnd> end;  // empty while running
  int memory = 0;
  int countAsked = 0;
  std::int64_t recordCount = 0;  // records stored
  std::string port;              // the session's
  std::string bench{};           // as in SessionRow
};

struct ReadingRow {
  RowId id = 0;
  LiveReading reading;
};

// --- sorting sessions (the workbench) ---

struct SortSessionStart {
  std::string name;
  std::string profileJson;  // the grade profile the session grades by
  TimeMs startedMs = 0;
};

struct SortSessionRow {
  RowId id = 0;
  std::string name;
  std::string profileJson;
  TimeMs startedMs = 0;
  std::optional<TimeMs> finishedMs;  // empty while the session is open
  std::int64_t captureCount = 0;     // current captures: neither removed nor replaced
  std::optional<TimeMs> lastCaptureMs;  // the newest capture's time, taken back ones included
  std::int64_t packCount = 0;
  std::string bench{};  // as in SessionRow
};

// One captured cell: the median of the readings that made it stable.
struct Capture {
  std::string cellId;
  TimeMs capturedMs = 0;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> temperatureCelsius;
  int instrumentVerdict = 0;  // the instrument's verdict of the last reading
  std::string grade;          // the bin's name, or "Reject"
  bool manual = false;        // taken by hand (Space), not by the stability rule
};

struct CaptureRow {
  RowId id = 0;
  RowId sortSession = 0;
  Capture capture;
  bool removed = false;            // taken back by the operator
  bool replaced = false;           // a retest of the same cell ID came after it
  std::optional<RowId> replaces;   // the capture this retest replaced
};

// --- packs built from a sorting session's cells ---

struct PackCellEntry {
  int group = 0;     // 1..S
  int position = 0;  // 1..P within the group
  RowId captureId = 0;
  std::string cellId;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::string grade;  // the cell's grade when the pack was made; empty in older logs
};

struct PackRecord {
  TimeMs madeMs = 0;
  int series = 0;
  int parallel = 0;
  bool matchVoltage = false;
  double voltageLimitVolt = 0;
  double spreadMilliohm = 0;
  double spreadPercent = 0;
  std::vector<PackCellEntry> cells;  // by group, then position
};

struct PackRow {
  RowId id = 0;
  RowId sortSession = 0;
  PackRecord pack;
};

// --- a sorting session graded again by an edited profile ---

struct GradeChange {
  RowId captureId = 0;
  std::string grade;     // the new grade
  std::string oldGrade;  // as read back; ignored when saving (the log keeps what it had)
};

struct Regrade {
  TimeMs madeMs = 0;
  std::string profileJson;  // the profile the session grades by from now on
  std::vector<GradeChange> changes;  // the captures whose grade changes
};

struct RegradeRow {
  RowId id = 0;
  RowId sortSession = 0;
  TimeMs madeMs = 0;
  std::string oldProfileJson;
  std::string newProfileJson;
  std::vector<GradeChange> changes;  // with the old grades kept for the record
};

// Narrows the lists: a time range on the start time, and a text that matches a memory
// letter ("C"), a port ("COM3"), a device path or a cell ID (substring, any case). A text
// that is one memory letter A..J picks downloads by memory alone: as a substring it would
// match nearly every port ("COM3") and device path ("/dev/ttyACM0").
struct LogFilter {
  std::optional<TimeMs> fromMs;  // inclusive
  std::optional<TimeMs> toMs;    // exclusive
  std::string text;
};

class BatteryRecords;
class MaintenanceRounds;

class MeasurementLog {
 public:
  virtual ~MeasurementLog() = default;

  // The battery records kept in the same store, in the same transactions as the captures;
  // null for a log read as an older program left it (before battery records).
  virtual BatteryRecords* batteryRecords() = 0;
  // The maintenance rounds kept in the same store; null where the store has none (a log
  // read as an older program left it).
  virtual MaintenanceRounds* maintenanceRounds() { return nullptr; }

  // True when the file the log was opened from was deleted or replaced since: what is written
  // from now on would be on no disk, so every write fails with kGone instead.
  virtual bool gone() = 0;
  // How long a write waits for another program's lock before it fails with kBusy. A caller
  // that keeps its writes for later asks for a short wait while it tries them again.
  virtual int busyWaitMs() const = 0;
  virtual void setBusyWaitMs(int ms) = 0;

  // Each append is its own committed transaction when it returns ok.
  virtual LogResult<RowId> beginSession(const SessionStart& start) = 0;
  virtual LogResult<RowId> appendReading(RowId session, const LiveReading& reading) = 0;
  virtual LogResult<RowId> beginDownload(RowId session, const DownloadStart& start) = 0;
  // A record number already stored for the download is not stored again (ok, value 0).
  virtual LogResult<RowId> appendRecord(RowId download, const StoredRecord& record) = 0;
  // Sets the end, replacing an earlier one: a second program opening the log marks a
  // download still running here as interrupted, and the real end must win.
  virtual LogStatus endDownload(RowId download, TimeMs endedMs, DownloadEnd end) = 0;

  // Newest first.
  virtual LogResult<std::vector<SessionRow>> sessions(const LogFilter& filter) = 0;
  virtual LogResult<std::vector<DownloadRow>> downloads(const LogFilter& filter) = 0;
  virtual LogResult<std::optional<DownloadRow>> download(RowId id) = 0;
  // In record-number order.
  virtual LogResult<std::vector<StoredRecord>> records(RowId download) = 0;
  // A session's readings in time order, a page at a time: those after afterId (0: from
  // the first), at most limit of them.
  virtual LogResult<std::vector<ReadingRow>> readings(RowId session, RowId afterId, int limit) = 0;
  virtual LogResult<std::int64_t> readingCount(RowId session) = 0;
  // The session's last readings (at most limit), in time order: a past session's trend.
  virtual LogResult<std::vector<ReadingRow>> lastReadings(RowId session, int limit) = 0;

  virtual LogResult<RowId> beginSortSession(const SortSessionStart& start) = 0;
  // In one transaction: the new capture, and the session's current capture of the same
  // cell ID (if any) marked replaced and named in the new one's replaces. An empty cell ID
  // is a cell without one and replaces nothing. The battery of the ID is made (state 已测)
  // or updated (已测 unless further on), its summary and grade with it.
  virtual LogResult<RowId> appendCapture(RowId sortSession, const Capture& capture) = 0;
  // Takes a capture back; the capture it replaced, if any, is current again (the nearest
  // earlier one of the cell not itself taken back). Taking back twice changes nothing. The
  // battery's summary follows.
  virtual LogStatus removeCapture(RowId capture) = 0;
  virtual LogStatus finishSortSession(RowId sortSession, TimeMs finishedMs) = 0;
  // Newest first; the text filter matches the name or a captured cell ID.
  virtual LogResult<std::vector<SortSessionRow>> sortSessions(const LogFilter& filter) = 0;
  // The unfinished sessions that hold current captures, newest first: those a crash or a
  // closed window left to be taken up again.
  virtual LogResult<std::vector<SortSessionRow>> unfinishedSortSessions() = 0;
  // Every capture of the session in the order taken, removed and replaced ones included.
  virtual LogResult<std::vector<CaptureRow>> captures(RowId sortSession) = 0;

  // A pack made from the session's cells, saved whole in one transaction: each cell's battery
  // went into it (state 已组包 unless scrapped), and the cells of the session's previous pack
  // that it leaves out left that one.
  virtual LogResult<RowId> savePack(RowId sortSession, const PackRecord& pack) = 0;
  // The session's packs, newest first, each with its cells by group and position.
  virtual LogResult<std::vector<PackRow>> packs(RowId sortSession) = 0;

  // In one transaction: the session's profile replaced, each named capture's grade set,
  // and the old profile and grades kept as a regrade row. A capture of another session is
  // refused and nothing changes. The batteries it grades are graded again.
  virtual LogResult<RowId> regradeSortSession(RowId sortSession, const Regrade& regrade) = 0;
  // The session's regrades, oldest first, each with its changes.
  virtual LogResult<std::vector<RegradeRow>> regrades(RowId sortSession) = 0;
};

}  // namespace varnodek::log
