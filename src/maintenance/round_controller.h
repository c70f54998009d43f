// A maintenance round's logic: a string chosen, each stable reading taken for the block
// offered and the next one offered, back, skip and measure again, the string's figures, pause
// and resume (after a crash too). Each take is committed to the log before it is shown; the
// baselines and levels come from the rounds' rules. The window only shows and forwards.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "log/measurement_log.h"
#include "maintenance/round_view.h"
#include "maintenance/string_rounds.h"
#include "protocol/live_sample.h"
#include "sorting/stability_detector.h"

namespace varnodek::maintenance {

// No live reading for this long: the reading on screen is not the block on the probes.
inline constexpr int kRoundNoReadingAfterMs = 3000;
// A reading by hand must be this fresh (a poll and a half at the slowest poll).
inline constexpr log::TimeMs kRoundFreshReadingMs = 3000;

class RoundController {
  Q_DECLARE_TR_FUNCTIONS(RoundController)

 public:
  using Clock = std::function<log::TimeMs()>;

  // Not owned; the view must outlive the controller.
  explicit RoundController(RoundView& view);

  void setClock(Clock clock);
  // The local calendar day of a time; by default the system's local time.
  void setDayOf(DayOf dayOf);
  // The log rounds are kept in; without one (or one without rounds) nothing can be walked.
  void setLog(log::MeasurementLog* log);
  void setOperatorName(const std::string& name) { operatorName_ = name; }
  void setDetectorSettings(const sorting::DetectorSettings& settings);

  struct Outcome {
    enum Kind { kDone, kNoLog, kNotFound, kLogFailed, kRefused };
    Kind kind = kDone;
    QString detail;  // the log's message, or why it was refused
    explicit operator bool() const { return kind == kDone; }
  };

  // --- the string and the round ---

  // A new round on the string, offered from block 1; the running round (if any) is paused
  // for later. The round enters the log with its first take or its figures.
  Outcome chooseString(log::RowId string);
  Outcome chooseString(const std::string& site, const std::string& name);
  // Offers the rounds left running or paused (not the one shown).
  void offerResume();
  // Takes up that round with all its takes, at the block it was left on.
  Outcome resume(log::RowId round);
  // Set aside: no take until resumed; kept as paused in the log.
  Outcome pause();
  Outcome resumePaused();
  // Done: no more takes; offered no more.
  Outcome finish();
  // The window closes: a round with takes is paused for later.
  void windowClosing();

  bool hasString() const { return string_.has_value(); }
  const std::optional<LoadedString>& string() const { return string_; }
  std::optional<log::RowId> roundId() const { return roundId_; }
  log::RoundState state() const { return state_; }
  int position() const { return position_; }
  const std::vector<std::optional<TakenBlock>>& takes() const { return takes_; }
  const log::RoundFigures& figures() const { return figures_; }

  // --- walking ---

  void liveReading(const LiveSample& sample);
  void readingWatchTimer();
  QTimer& readingWatch() { return readingWatch_; }
  bool readingsComing() const { return readingsComing_; }

  enum class ManualTake { kTaken, kNoRound, kNoFreshReading, kNotRunning, kLogFailed };
  // The reading on the probes now, by hand.
  ManualTake captureNow();
  // The block before, the block after (the string ends at both ends), or a given one; the
  // next stable reading is taken for it (measuring a taken block again replaces its take).
  void back();
  void skip();
  bool goTo(int position);
  // The block taken last offered again, to be measured again.
  void measureAgain();
  Outcome setFigures(const log::RoundFigures& figures);

  // --- the string's blocks ---

  // The block at the position taken out (its battery record kept, 报废) and a new one put
  // in: newBatteryId, or the store's next ID when empty. The block is offered next, its
  // baseline starting again from its next take; a take of the old battery in this round
  // stays its own until the block is measured again.
  Outcome replaceBlock(int position, const std::string& newBatteryId);
  // The battery at the position now; empty outside the string.
  std::string batteryAt(int position) const;

 private:
  static QString noRoundsText();
  Outcome load(log::RowId string);
  bool ensureRound();
  bool take(const sorting::CapturedValues& values);
  void rejudge();
  void offer();
  void showProgress();
  void moveTo(int position, bool remember);
  int nextAfter(int position) const;
  std::optional<LiveJudgement> judgeLive(double resistanceMilliohm, double voltageVolt) const;
  void setComing(bool coming);
  Outcome logFailure(const std::optional<log::LogError>& error);

  RoundView& view_;
  log::MeasurementLog* log_ = nullptr;
  log::MaintenanceRounds* store_ = nullptr;
  Clock clock_;
  DayOf dayOf_;
  std::string operatorName_;
  sorting::StabilityDetector detector_;

  std::optional<LoadedString> string_;
  std::optional<log::RowId> roundId_;
  log::TimeMs startedMs_ = 0;
  log::RoundState state_ = log::RoundState::kRunning;
  log::RoundFigures figures_;
  int position_ = 1;
  std::optional<int> lastTaken_;
  std::vector<std::optional<TakenBlock>> takes_;  // by position - 1
  // The string's history with this round in it, and this round's index there.
  std::optional<rounds::StringHistory> history_;
  std::optional<std::size_t> current_;
  rounds::BaselineSettings baselines_;

  std::optional<log::TimeMs> lastReadingMs_;
  bool readingsComing_ = false;
  QTimer readingWatch_;
};

}  // namespace varnodek::maintenance
