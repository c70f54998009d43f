// The sorting workbench's logic: turns live readings into captured cells by the stability
// rule, names them, grades them, commits each to the measurement log before it is shown,
// keeps the session's statistics, and exports the session. Knows no widget.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/file_publish.h"
#include "log/measurement_log.h"
#include "protocol/reply.h"
#include "sorting/grading.h"
#include "sorting/pack_builder.h"
#include "sorting/stability_detector.h"
#include "workbench/workbench_view.h"

namespace varnodek {

inline constexpr int kMinPollIntervalMs = 250;
inline constexpr int kMaxPollIntervalMs = 2000;
inline constexpr const char* kDefaultIdPrefix = "B01-";

class WorkbenchController {
 public:
  using Clock = std::function<log::TimeMs()>;

  // Not owned; the view must outlive the controller. The log may be null (no log).
  explicit WorkbenchController(WorkbenchView& view);

  void setClock(Clock clock);
  // The log the captures are committed to; null: captured in memory only, and the status
  // says so. A session already running is not moved to another log.
  void setLog(log::MeasurementLog* log);
  log::MeasurementLog* log() const { return log_; }

  // --- sessions ---

  // Finishes the running session (if any) and starts a new one named by its start time,
  // grading by this profile.
  void newSession(const sorting::GradeProfile& profile);
  // Looks for an unfinished session in the log and offers it to the operator.
  void offerResume();
  // Takes up that session with all its cells (the profile it was started with).
  bool resume(log::RowId sortSession);
  // Ends the session: it is no longer offered for resuming.
  void finishSession();
  bool hasSession() const { return session_.has_value() || inMemory_; }
  std::optional<log::RowId> sessionId() const { return session_; }
  const QString& sessionName() const { return name_; }
  const sorting::GradeProfile& profile() const { return profile_; }

  // --- capture ---

  // Every accepted live reply (RxBuf holds it).
  void liveReply(const RxBuffer& RxBuf, log::TimeMs hostMs);
  // Space: the reading on the probes now, by hand.
  bool captureNow();
  // Ctrl+Z: the last capture is taken back (kept in the log as removed); a retest it was
  // brings the reading it replaced back. The ID is offered again for the next capture.
  bool undoLast();
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  void setDetectorSettings(const sorting::DetectorSettings& settings) { detector_.setSettings(settings); }
  const sorting::DetectorSettings& detectorSettings() const { return detector_.settings(); }

  // --- cell IDs ---

  // The counter's prefix and next number: the next capture is prefix + counter padded.
  void setIdCounter(const std::string& prefix, long long counter, int width);
  // What the operator or a barcode scanner typed: the next capture takes exactly it (an ID
  // the session holds already makes that capture a retest).
  void setTypedId(const std::string& text);
  std::string currentId() const;

  // --- the session's cells ---

  const std::vector<WorkbenchCell>& cells() const { return cells_; }
  const WorkbenchStatistics& statistics() const { return statistics_; }

  // --- packs ---

  // The outcome of building a pack from the session's current cells of the chosen grades.
  struct PackOutcome {
    sorting::PackResult result;       // result.problem is set when no pack could be made
    std::vector<int> rows;            // the session's rows the builder was given, by its index
    std::optional<log::PackRecord> record;  // the pack as kept, when one was made
  };
  // Builds the pack, keeps it as the session's pack (for the export) and saves it in the
  // log with the session.
  PackOutcome buildPack(const std::vector<std::string>& grades, const sorting::PackRequest& request);
  const std::optional<log::PackRecord>& pack() const { return pack_; }

  // --- export ---

  // The session as SortN.xlsx (cells and summary sheets, and the groups of its pack when it
  // has one) or SortN.csv (the cells) in folder; the pack's groups alone as PackN.csv.
  ExportResult exportWorkbook(const std::filesystem::path& folder) const;
  ExportResult exportCsv(const std::filesystem::path& folder) const;
  ExportResult exportPackCsv(const std::filesystem::path& folder) const;

 private:
  struct Undo {
    log::RowId captureId = 0;
    int row = 0;                         // the row it took or replaced
    std::optional<WorkbenchCell> before;  // what it replaced, for a retest
    std::string cellId;
  };

  void take(const sorting::CapturedValues& values);
  void refreshStatistics();
  void showId();
  void startIn(log::MeasurementLog* log, const QString& name);
  int rowOf(const std::string& cellId) const;
  void advanceAutoId();

  WorkbenchView& view_;
  log::MeasurementLog* log_ = nullptr;
  Clock clock_;
  sorting::StabilityDetector detector_;
  sorting::GradeProfile profile_;
  std::optional<log::RowId> session_;
  bool inMemory_ = false;  // a session the log could not take
  QString name_;
  bool paused_ = false;
  std::vector<WorkbenchCell> cells_;
  std::vector<Undo> undo_;
  WorkbenchStatistics statistics_;
  std::optional<log::PackRecord> pack_;
  std::string autoId_;
  std::optional<std::string> typedId_;
  std::string prefix_ = kDefaultIdPrefix;
  int width_ = 4;
};

}  // namespace varnodek
