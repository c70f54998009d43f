// The sorting workbench's logic: turns live readings into captured cells by the stability
// rule, names them, grades them, commits each to the measurement log before it is shown,
// keeps the session's statistics and pack, watches that readings keep coming, and exports
// the session. Every session rule lives here; the window only shows and forwards.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/file_publish.h"
#include "log/measurement_log.h"
#include "protocol/live_sample.h"
#include "sorting/grading.h"
#include "sorting/pack_builder.h"
#include "sorting/stability_detector.h"
#include "workbench/session_tables.h"
#include "workbench/sort_session.h"
#include "workbench/workbench_view.h"

namespace varnodek {

inline constexpr int kMinPollIntervalMs = 250;
inline constexpr int kMaxPollIntervalMs = 2000;
inline constexpr int kDefaultWorkbenchPollMs = 1000;
inline constexpr const char* kDefaultIdPrefix = "B01-";
inline constexpr long long kMaxIdCounter = 99999999;
// No live reading for this long (in live mode): the workbench says it is sorting blind.
inline constexpr int kNoReadingAfterMs = 3000;

class WorkbenchController {
  Q_DECLARE_TR_FUNCTIONS(WorkbenchController)

 public:
  using Clock = std::function<log::TimeMs()>;

  // Not owned; the view must outlive the controller. The log may be null (no log).
  explicit WorkbenchController(WorkbenchView& view);

  void setClock(Clock clock);
  // The log the captures are committed to; null: captured in memory only, and the status
  // says so. A session already in a log is not moved to another one.
  void setLog(log::MeasurementLog* log);
  log::MeasurementLog* log() const { return log_; }

  // --- sessions ---

  // Finishes the running session (if any) and starts a new one named by its start time,
  // grading by this profile. It enters the log with its first capture: a session nobody
  // measured in leaves no row behind.
  void newSession(const sorting::GradeProfile& profile);
  // Offers every unfinished session of the log that holds cells, newest first (not the
  // running one). Capturing goes on meanwhile.
  void offerResume();
  // Hides the offer; sorting goes on in the session shown.
  void declineResume();

  struct ResumeOutcome {
    enum Kind { kResumed, kNoLog, kNotFound, kLogFailed, kProfileUnreadable };
    Kind kind = kResumed;
    QString detail;  // the log's message, or what is wrong with the stored profile
    QString name;    // the session's name
    std::size_t cells = 0;
    // The session running before, when it held cells: they stay in the log under it.
    QString meanwhileName;
    std::size_t meanwhileCells = 0;
  };
  // Takes up that session with all its cells (the profile it was started with).
  ResumeOutcome resume(log::RowId sortSession);
  // 结束分选: the session is no longer offered for resuming; its cells stay shown for export
  // and nothing more is captured or taken back until a new session starts.
  void finishSession();
  // The window closes: a session with cells stays open for resuming; one in the log whose
  // cells were all taken back has nothing to resume and is ended.
  void windowClosing();
  bool hasSession() const { return running_; }
  bool finished() const { return finished_; }
  std::optional<log::RowId> sessionId() const { return session_; }
  const QString& sessionName() const { return name_; }
  const sorting::GradeProfile& profile() const { return profile_; }

  // --- profiles ---

  enum class ProfileChoice { kApplied, kNextSession, kUnchanged };
  // The chooser: a session without cells takes the profile at once; one with cells keeps
  // its own and the next session takes the choice.
  ProfileChoice chooseProfile(const sorting::GradeProfile& profile);

  struct ProfileEdit {
    enum Kind {
      kNotThisSession,   // the session's profile was not changed (or no session runs)
      kApplied,          // changed, and the session had no cell yet: it grades by it now
      kRegradeOffered,   // changed, and the session has cells graded the old way
      kProfileGone,      // the session's profile was renamed or removed: it keeps its own
    };
    Kind kind = kNotThisSession;
    sorting::GradeProfile edited;  // kApplied, kRegradeOffered: the new version
  };
  // The profiles were edited and saved: says what that means for the running session.
  ProfileEdit profilesEdited(const std::vector<sorting::GradeProfile>& saved);

  struct RegradeOutcome {
    bool ok = false;
    int changed = 0;  // cells whose grade changed
    QString error;    // the log's message
  };
  // Grades the session's captures by this profile, which the session takes: in the log in
  // one transaction (the old profile and grades kept for the record), then on screen.
  RegradeOutcome regrade(const sorting::GradeProfile& profile);

  // --- live readings ---

  // Every accepted live reply, decoded by the host controller.
  void liveReading(const LiveSample& sample);
  // The host's live mode (实时测量) or history mode (历史数据).
  void setLiveMode(bool live);
  // The watch's tick: no reading for kNoReadingAfterMs.
  void readingWatchTimer();
  QTimer& readingWatch() { return readingWatch_; }
  Feed feed() const { return feed_; }
  // The poll interval the host asks at: a reading older than it (and a margin) is stale.
  void setPollInterval(int ms);

  // --- capture ---

  enum class ManualCapture { kTaken, kNoSession, kNoFreshReading, kNothingOnProbes };
  // The capture key: the reading on the probes now, by hand.
  ManualCapture captureNow();

  struct UndoOutcome {
    enum Kind { kUndone, kNothing, kFinished, kLogFailed };
    Kind kind = kUndone;
    QString cellId;  // the cell taken back
    QString error;
  };
  // Ctrl+Z: the last capture is taken back, in the log first (kept there as removed); a
  // retest it was brings the reading it replaced back. The ID is offered again for the
  // next capture. Refused once the session is finished, and when the log refuses.
  UndoOutcome undoLast();
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  void setDetectorSettings(const sorting::DetectorSettings& settings);
  const sorting::DetectorSettings& detectorSettings() const { return detector_.settings(); }

  // --- cell IDs ---

  // The counter's prefix and next number: the next capture is prefix + counter padded.
  void setIdCounter(const std::string& prefix, long long counter, int width);
  // What the operator or a barcode scanner typed: the next capture takes exactly it (an ID
  // the session holds already makes that capture a retest). False when nothing usable
  // was typed (the shown ID stays).
  bool setTypedId(const std::string& text);
  std::string currentId() const;

  // --- the session's cells ---

  const std::vector<WorkbenchCell>& cells() const { return cells_; }
  const WorkbenchStatistics& statistics() const { return statistics_; }

  // --- packs ---

  struct PackOutcome {
    sorting::PackResult result;       // result.problem is set when no pack could be made
    std::vector<int> rows;            // the session's rows the builder was given, by its index
    std::optional<log::PackRecord> record;  // the pack as kept, when one was made
    enum class Saved { kSaved, kNotLogged, kFailed };
    Saved saved = Saved::kNotLogged;
    QString saveError;  // kFailed: the log's message
  };
  // Builds the pack, keeps it as the session's pack (for the export) and saves it in the
  // log with the session.
  PackOutcome buildPack(const std::vector<std::string>& grades, const sorting::PackRequest& request);
  const std::optional<log::PackRecord>& pack() const { return pack_; }
  PackState packState() const;

  // --- export ---

  // The session as its exports show it (a pack only while it matches the cells).
  SessionExport exported() const;
  // SortN.xlsx (cells, statistics, and the groups of a current pack) or SortN.csv (the
  // cells) in folder; the pack's groups alone as PackN.csv, refused while out of date.
  ExportResult exportWorkbook(const std::filesystem::path& folder) const;
  ExportResult exportCsv(const std::filesystem::path& folder) const;
  ExportResult exportPackCsv(const std::filesystem::path& folder) const;

 private:
  // Said whenever captures can only be kept in memory.
  static QString notLoggedText();

  void take(const sorting::CapturedValues& values);
  bool ensureLogged();
  void showSession();
  void refreshStatistics();
  void refreshPack();
  void showLast();
  void showId();
  void setFeed(Feed feed);
  int rowOf(const std::string& cellId) const;
  void advanceAutoId();
  void clearSession();

  WorkbenchView& view_;
  log::MeasurementLog* log_ = nullptr;
  Clock clock_;
  sorting::StabilityDetector detector_;
  sorting::GradeProfile profile_;
  // The running session: in the log (session_), waiting for its first capture to enter it,
  // or kept in memory because the log could not take it.
  bool running_ = false;
  bool finished_ = false;
  std::optional<log::RowId> session_;
  bool inMemory_ = false;
  log::TimeMs startedMs_ = 0;
  QString name_;
  bool paused_ = false;
  std::vector<WorkbenchCell> cells_;
  std::vector<TakenCapture> undo_;
  WorkbenchStatistics statistics_;
  std::optional<log::PackRecord> pack_;
  PackState shownPack_ = PackState::kNone;
  std::string autoId_;
  std::optional<std::string> typedId_;
  std::string prefix_ = kDefaultIdPrefix;
  int width_ = 4;
  bool liveMode_ = true;
  Feed feed_ = Feed::kReadings;
  std::optional<log::TimeMs> lastReadingMs_;
  log::TimeMs quietSinceMs_ = 0;  // the last reading, or when the watch began
  int pollMs_ = kDefaultWorkbenchPollMs;
  QTimer readingWatch_;
};

}  // namespace varnodek
