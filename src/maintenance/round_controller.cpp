// The round's flow: stable reading -> the block offered -> committed to the log -> judged
// and shown -> the next block offered. A take is shown only once the log has it: what the
// operator saw taken survives a crash, and a resumed round shows exactly what was kept.
#include "maintenance/round_controller.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

#include "rounds/round_overview.h"

namespace varnodek::maintenance {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The round not yet in the log: an id no stored round has.
constexpr std::int64_t kUnloggedRoundId = -1;

// The caller passes the host clock's time because captureNow measures against that same clock. The
// optional values go through as they are, so a missing one stays missing.
sorting::DetectorReading detectorReading(const LiveSample& sample, log::TimeMs hostMs) {
  sorting::DetectorReading r;
  r.timeMs = hostMs;
  r.resistanceMilliohm = sample.values.resistanceMilliohm.value;
  r.voltageVolt = sample.values.voltageVolt.value;
  r.temperatureCelsius = sample.values.temperatureCelsius.value;
  // A sentinel on resistance or voltage marks the reading. One on temperature alone does not, so a
  // failed temperature does not hold up a take here.
  r.sentinel = sample.values.resistanceMilliohm.sentinel != Sentinel::kNone ||
               sample.values.voltageVolt.sentinel != Sentinel::kNone;
  r.verdict = sample.verdict;
  return r;
}

}  // namespace

QString RoundController::noRoundsText() { return tr("测量记录不可用：无法进行巡检。"); }

RoundController::RoundController(RoundView& view)
    : view_(view), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }), dayOf_(localCalendarDay) {
  detector_.setMaxGapMs(kRoundFreshReadingMs);
  // Single shot, and started again by each live reading, so it fires once when the readings have
  // stopped for the whole interval. The timer is a member, so the captured this lives as long as
  // it does.
  readingWatch_.setSingleShot(true);
  readingWatch_.setInterval(kRoundNoReadingAfterMs);
  QObject::connect(&readingWatch_, &QTimer::timeout, [this] { readingWatchTimer(); });
}

// An empty function is ignored and the clock set before stays, so clock_ can be called without a
// check. setDayOf keeps the same rule for dayOf_.
void RoundController::setClock(Clock clock) {
  if (clock) clock_ = std::move(clock);
}

void RoundController::setDayOf(DayOf dayOf) {
  if (dayOf) dayOf_ = std::move(dayOf);
}

// store_ is null without a log, which load, offerResume, resume, ensureRound and replaceBlock test
// before they use it.
void RoundController::setLog(log::MeasurementLog* log) {
  log_ = log;
  store_ = log != nullptr ? log->maintenanceRounds() : nullptr;
}

void RoundController::setDetectorSettings(const sorting::DetectorSettings& settings) {
  detector_.setSettings(settings);
  // Set again after the settings, so the round's own gap limit holds whatever they brought with
  // them.
  detector_.setMaxGapMs(kRoundFreshReadingMs);
}

// Shows the log's message and hands it back as an outcome, so callers can return it directly.
// ensureRound and moveTo use it for the status text alone.
RoundController::Outcome RoundController::logFailure(const std::optional<log::LogError>& error) {
  const QString message = error ? fromUtf8(error->message) : QString();
  view_.setStatusText(tr("无法写入测量记录: %1").arg(message));
  return {Outcome::kLogFailed, message};
}

// --- the string and the round ---

RoundController::Outcome RoundController::load(log::RowId string) {
  // The early returns all come before windowClosing, so a string that cannot be loaded leaves the
  // round shown so far untouched. The caller still has to judge and show the new one.
  if (store_ == nullptr) {
    view_.setStatusText(noRoundsText());
    return {Outcome::kNoLog, {}};
  }
  auto loaded = loadString(*store_, string, dayOf_);
  if (!loaded.ok()) {
    const QString message = fromUtf8(loaded.error->message);
    view_.setStatusText(tr("无法读取测量记录: %1").arg(message));
    return {Outcome::kLogFailed, message};
  }
  if (!loaded.value) return {Outcome::kNotFound, {}};
  const int count = loaded.value->row.string.blockCount;
  // The later code relies on at least one block: position_ - 1 is used as an index, and std::clamp
  // from 1 to the block count is undefined when the count is 0.
  if (count < 1 || count > log::kMaxStringBlocks) {
    const QString why = tr("该电池组的节数 %1 无效（测量记录已损坏）。").arg(count);
    view_.setStatusText(why);
    return {Outcome::kRefused, why};
  }
  // The round shown so far is kept for later before another takes its place.
  windowClosing();
  string_ = std::move(*loaded.value);
  const auto blocks = static_cast<std::size_t>(string_->row.string.blockCount);
  // One empty slot for each position. From here on takes_.size() serves as the string's block
  // count in the walking code.
  takes_.assign(blocks, std::nullopt);
  // No id means the round is not in the log yet. ensureRound gives it one, so a string chosen and
  // left without takes or figures adds no round.
  roundId_.reset();
  lastTaken_.reset();
  figures_ = {};
  state_ = log::RoundState::kRunning;
  position_ = 1;
  // The start is when the string was chosen, not the first take: chosen at 09:00 and first taken
  // at 09:10, the round begins in the log at 09:00.
  startedMs_ = clock_();
  detector_.reset();
  return {};
}

RoundController::Outcome RoundController::chooseString(log::RowId string) {
  auto loaded = load(string);
  if (!loaded) return loaded;
  // Judged first even with no takes, because offer reads the history made here to find the block's
  // last values and its baseline.
  rejudge();
  view_.stringChanged(string_->row);
  view_.resumeOffered({});
  offer();
  showProgress();
  view_.setStatusText(tr("巡检 %1 / %2：从第 1 节开始").arg(fromUtf8(string_->row.siteName), fromUtf8(string_->row.string.name)));
  return {};
}

RoundController::Outcome RoundController::chooseString(const std::string& site, const std::string& name) {
  if (store_ == nullptr) {
    view_.setStatusText(noRoundsText());
    return {Outcome::kNoLog, {}};
  }
  const auto found = store_->stringByName(site, name);
  // A failed lookup is only returned, with no status text, so the caller has to show it. The same
  // holds for a name that is not found.
  if (!found.ok()) return {Outcome::kLogFailed, fromUtf8(found.error->message)};
  if (!found.value) return {Outcome::kNotFound, {}};
  return chooseString(found.value->id);
}

void RoundController::offerResume() {
  if (store_ == nullptr) return;
  const auto unfinished = store_->unfinishedRounds();
  if (!unfinished.ok()) {
    view_.setStatusText(tr("无法读取测量记录: %1").arg(fromUtf8(unfinished.error->message)));
    return;
  }
  std::vector<log::RoundRow> offered;
  // The round shown is still unfinished in the log, so it is left out here and not offered against
  // itself.
  for (const auto& r : unfinished.value)
    if (!roundId_ || r.id != *roundId_) offered.push_back(r);
  view_.resumeOffered(offered);
}

RoundController::Outcome RoundController::resume(log::RowId round) {
  if (store_ == nullptr) return {Outcome::kNoLog, {}};
  const auto row = store_->round(round);
  if (!row.ok()) return {Outcome::kLogFailed, fromUtf8(row.error->message)};
  if (!row.value) return {Outcome::kNotFound, {}};
  if (row.value->state == log::RoundState::kFinished) return {Outcome::kRefused, tr("该巡检已结束。")};
  // The takes are read before the state is written or the string loaded, so a failed read changes
  // neither the log nor the round shown.
  const auto taken = store_->takes(round);
  if (!taken.ok()) return {Outcome::kLogFailed, fromUtf8(taken.error->message)};
  // A round left running, as after a crash, needs no write. A paused one is set running in the log
  // before it is shown.
  if (row.value->state == log::RoundState::kPaused) {
    if (const auto set = store_->setRoundState(round, log::RoundState::kRunning, clock_()); !set.ok())
      return logFailure(set.error);
  }
  // load has to come before the fields below: it pauses the round shown by its old id, then clears
  // the id, start, figures and takes that are filled in here from the log.
  auto loaded = load(row.value->string);
  if (!loaded) return loaded;
  roundId_ = round;
  startedMs_ = row.value->startedMs;
  figures_ = row.value->figures;
  for (const auto& t : taken.value) {
    // Takes replaced by a later measurement are skipped, as are positions outside the string,
    // which would index past takes_.
    if (!t.current || t.take.position < 1 || t.take.position > static_cast<int>(takes_.size())) continue;
    TakenBlock block;
    block.takeId = t.id;
    block.position = t.take.position;
    // The battery comes from the stored take, not from the string as it is now, so a take made
    // before a replacement stays with the old battery.
    block.batteryId = t.batteryId;
    block.take = t.take;
    takes_[static_cast<std::size_t>(t.take.position - 1)] = block;
    // Ends as the last kept take in the store's order, which is the block measureAgain goes back
    // to.
    lastTaken_ = t.take.position;
  }
  // The stored position is held inside the string: with 24 blocks, 0 becomes 1 and 25 becomes 24.
  position_ = std::clamp(row.value->nextPosition, 1, static_cast<int>(takes_.size()));
  rejudge();
  view_.stringChanged(string_->row);
  view_.resumeOffered({});
  offer();
  showProgress();
  int count = 0;
  for (const auto& t : takes_) count += t ? 1 : 0;
  view_.setStatusText(tr("已恢复巡检：%1 节已测，从第 %2 节继续").arg(count).arg(position_));
  return {};
}

// Begins the round in the log the first time something has to be kept, and does nothing once it
// has an id. A failed begin has already been shown when this returns false, so callers need not
// report it again.
bool RoundController::ensureRound() {
  if (roundId_) return true;
  if (store_ == nullptr || !string_) return false;
  const auto begun = store_->beginRound({string_->row.id, startedMs_, operatorName_});
  if (!begun.ok()) {
    logFailure(begun.error);
    return false;
  }
  roundId_ = begun.value;
  return true;
}

RoundController::Outcome RoundController::pause() {
  if (!string_ || state_ != log::RoundState::kRunning) return {Outcome::kRefused, {}};
  // The log is written first and state_ changed only if that worked, so the two do not part on an
  // error. A round without an id is paused in memory alone.
  if (roundId_) {
    if (const auto set = store_->setRoundState(*roundId_, log::RoundState::kPaused, clock_()); !set.ok())
      return logFailure(set.error);
  }
  state_ = log::RoundState::kPaused;
  showProgress();
  view_.setStatusText(tr("巡检已暂停"));
  return {};
}

RoundController::Outcome RoundController::resumePaused() {
  if (!string_ || state_ != log::RoundState::kPaused) return {Outcome::kRefused, {}};
  if (roundId_) {
    if (const auto set = store_->setRoundState(*roundId_, log::RoundState::kRunning, clock_()); !set.ok())
      return logFailure(set.error);
  }
  // The detector followed the probes meanwhile: a block held through the pause and the
  // resume is not taken by itself (by hand it is).
  state_ = log::RoundState::kRunning;
  showProgress();
  offer();
  return {};
}

RoundController::Outcome RoundController::finish() {
  // A paused round may be finished too. Once finished, pause and resumePaused both refuse and no
  // reading is taken; loading a string again is what sets the state back to running.
  if (!string_ || state_ == log::RoundState::kFinished) return {Outcome::kRefused, {}};
  if (roundId_) {
    if (const auto set = store_->setRoundState(*roundId_, log::RoundState::kFinished, clock_()); !set.ok())
      return logFailure(set.error);
  }
  state_ = log::RoundState::kFinished;
  showProgress();
  view_.setStatusText(tr("巡检已结束"));
  return {};
}

// Also called by load before another round takes over. A failed write is not reported and leaves
// state_ as it was; a second call after a successful one finds the round paused and does nothing.
void RoundController::windowClosing() {
  if (string_ && roundId_ && state_ == log::RoundState::kRunning) {
    if (store_->setRoundState(*roundId_, log::RoundState::kPaused, clock_()).ok()) state_ = log::RoundState::kPaused;
  }
}

// --- walking ---

void RoundController::setComing(bool coming) {
  // The view hears of changes only, not of each reading.
  if (coming == readingsComing_) return;
  readingsComing_ = coming;
  view_.readingsComingChanged(coming);
}

void RoundController::readingWatchTimer() { setComing(false); }

void RoundController::liveReading(const LiveSample& sample) {
  const log::TimeMs now = clock_();
  lastReadingMs_ = now;
  // Starting a running timer begins its interval anew, which puts off the moment the readings
  // count as stopped.
  readingWatch_.start();
  setComing(true);
  const auto& r = sample.values.resistanceMilliohm.value;
  const auto& v = sample.values.voltageVolt.value;
  std::optional<LiveJudgement> judgement;
  // Judged against the block offered now, so it has to come before take, which moves position_ on.
  // Without both values, or with a resistance of zero or less, the reading is shown unjudged.
  if (r && v && *r > 0) judgement = judgeLive(*r, *v);
  view_.liveReading(sample, judgement);
  // Paused: the detector still follows the probes, so a resume mid-block takes nothing.
  const auto values = detector_.add(detectorReading(sample, now));
  // The state is tested after the detector was fed, not before: a running round is needed for the
  // take, not for following the probes.
  if (values && string_ && state_ == log::RoundState::kRunning) take(*values);
}

RoundController::ManualTake RoundController::captureNow() {
  if (!string_) return ManualTake::kNoRound;
  if (state_ != log::RoundState::kRunning) return ManualTake::kNotRunning;
  // By hand the values need not be stable, but the detector gives none without a fresh enough
  // reading. From there the take runs the same way as an automatic one.
  const auto values = detector_.captureNow(clock_());
  if (!values) return ManualTake::kNoFreshReading;
  return take(*values) ? ManualTake::kTaken : ManualTake::kLogFailed;
}

// Before the end this is simply the next position, even if it is taken already. With 4 blocks and
// block 2 left out, 4 leads to 2; with none left out it stays at 4.
int RoundController::nextAfter(int position) const {
  const int count = static_cast<int>(takes_.size());
  if (position < count) return position + 1;
  // At the string's end: back to the first block left out, if any.
  for (int p = 1; p <= count; ++p)
    if (p != position && !takes_[static_cast<std::size_t>(p - 1)]) return p;
  return position;
}

// Writes the take to the log and only then changes takes_, lastTaken_ and position_. A false
// return means nothing was kept and the same block is still offered.
bool RoundController::take(const sorting::CapturedValues& values) {
  if (!ensureRound()) {
    detector_.reset();
    return false;
  }
  log::BlockTake t;
  t.position = position_;
  t.takenMs = values.timeMs;
  t.resistanceMilliohm = values.resistanceMilliohm;
  t.voltageVolt = values.voltageVolt;
  t.temperatureCelsius = values.temperatureCelsius;
  t.manual = values.manual;
  const int next = nextAfter(position_);
  // The next position goes to the log together with the take, so a resumed round continues after
  // this block and does not offer it a second time.
  const auto id = store_->addTake(*roundId_, t, next);
  if (!id.ok()) {
    logFailure(id.error);
    view_.setStatusText(tr("无法写入测量记录: %1。第 %2 节未记录，请重测。")
                            .arg(id.error ? fromUtf8(id.error->message) : QString())
                            .arg(position_));
    // Armed again: the same block is taken once the log takes it.
    detector_.reset();
    return false;
  }
  TakenBlock block;
  block.takeId = id.value;
  block.position = position_;
  block.batteryId = string_->batteryAt[static_cast<std::size_t>(position_ - 1)];
  block.take = t;
  // Read before the slot is overwritten, since it decides whether the message says measured again
  // or recorded.
  const bool again = takes_[static_cast<std::size_t>(position_ - 1)].has_value();
  takes_[static_cast<std::size_t>(position_ - 1)] = block;
  lastTaken_ = position_;
  const int taken = position_;
  // The level has to be worked out before the view hears of the take, and position_ moves only
  // after that, so the next offer already sees this take in the history.
  rejudge();
  view_.taken(taken);
  view_.setStatusText(again ? tr("第 %1 节已重测").arg(taken) : tr("第 %1 节已记录").arg(taken));
  position_ = next;
  offer();
  showProgress();
  return true;
}

void RoundController::moveTo(int position, bool remember) {
  if (!string_) return;
  // The clamp makes back stay on block 1 and skip stay on the last block. goTo refuses a position
  // outside the string instead.
  position_ = std::clamp(position, 1, static_cast<int>(takes_.size()));
  // Before the round has an id the position lives in memory alone. If the log refuses it, the
  // error is shown and the block is offered all the same.
  if (remember && roundId_) {
    if (const auto set = store_->setNextPosition(*roundId_, position_); !set.ok()) logFailure(set.error);
  }
  offer();
}

void RoundController::back() { moveTo(position_ - 1, true); }
void RoundController::skip() { moveTo(position_ + 1, true); }

bool RoundController::goTo(int position) {
  if (!string_ || position < 1 || position > static_cast<int>(takes_.size())) return false;
  moveTo(position, true);
  return true;
}

void RoundController::measureAgain() {
  if (!string_ || !lastTaken_) return;
  // The probes may still be on it: the detector is armed again so it is taken anew.
  detector_.reset();
  // The earlier take stays in its slot and in the judging until the new one replaces it.
  moveTo(*lastTaken_, true);
}

RoundController::Outcome RoundController::setFigures(const log::RoundFigures& figures) {
  if (!string_) return {Outcome::kRefused, {}};
  const auto problem = rounds::figuresProblem(
      rounds::StringFigures{figures.floatVoltageVolt, figures.floatCurrentAmpere, figures.roomTemperatureCelsius});
  // The problem carries its own translation context, so the controller's tr would not find its
  // text.
  if (!problem.empty()) return {Outcome::kRefused, QCoreApplication::translate(problem.context, problem.source)};
  // Figures may come before the first take and then begin the round. The detail is empty because
  // ensureRound has shown the error itself.
  if (!ensureRound()) return {Outcome::kLogFailed, {}};
  if (const auto set = store_->setFigures(*roundId_, figures); !set.ok()) return logFailure(set.error);
  figures_ = figures;
  showProgress();
  return {};
}

// --- the string's blocks ---

std::string RoundController::batteryAt(int position) const {
  if (!string_ || position < 1 || position > static_cast<int>(string_->batteryAt.size())) return {};
  return string_->batteryAt[static_cast<std::size_t>(position - 1)];
}

RoundController::Outcome RoundController::replaceBlock(int position, const std::string& newBatteryId) {
  if (store_ == nullptr) return {Outcome::kNoLog, {}};
  if (!string_ || position < 1 || position > static_cast<int>(takes_.size())) return {Outcome::kRefused, {}};
  const std::string oldId = batteryAt(position);
  std::optional<std::string> wanted;
  // Left empty, the store picks the ID. The one really put in comes back in replaced.value, which
  // the messages use.
  if (!newBatteryId.empty()) wanted = newBatteryId;
  const auto replaced = store_->replaceBlock(string_->row.id, position, wanted, clock_());
  if (!replaced.ok()) {
    const QString message = fromUtf8(replaced.error->message);
    view_.setStatusText(tr("第 %1 节未更换: %2").arg(position).arg(message));
    return {Outcome::kLogFailed, message};
  }
  // The string read again: the new battery at the position, the rounds as they were.
  auto loaded = loadString(*store_, string_->row.id, dayOf_);
  // The replacement is in the log by now, so the text says it was made and that only reading it
  // back failed. string_ still holds the string as read before.
  if (!loaded.ok() || !loaded.value) {
    const QString message = loaded.ok() ? QString() : fromUtf8(loaded.error->message);
    view_.setStatusText(tr("第 %1 节已更换为 %2，但无法读取测量记录: %3")
                            .arg(position)
                            .arg(fromUtf8(replaced.value), message));
    return {Outcome::kLogFailed, message};
  }
  // takes_ is left alone: a take made earlier in this round keeps the old battery's ID and is
  // judged as that battery's.
  string_ = std::move(*loaded.value);
  // The probes may be on the old battery still: nothing is taken for the new one unseen.
  detector_.reset();
  rejudge();
  moveTo(position, true);
  view_.setStatusText(tr("第 %1 节已更换：%2 → %3").arg(position).arg(fromUtf8(oldId), fromUtf8(replaced.value)));
  return {};
}

// --- judging and showing ---

void RoundController::rejudge() {
  // Builds the history anew from the stored rounds and the takes in memory, then copies the
  // baselines and levels back into takes_. It has to run after any change to the takes, the string
  // or the round's id, since judgeLive and offer read its results.
  if (!string_) return;
  const std::int64_t currentId = roundId_.value_or(kUnloggedRoundId);
  std::vector<rounds::Round> all;
  all.reserve(string_->rounds.size() + 1);
  for (const auto& r : string_->rounds)
    if (r.id != currentId) all.push_back(r);
  rounds::Round now;
  now.id = currentId;
  // Dated by its start, so a round that runs past midnight stays on one day.
  now.dateDays = dayOf_(startedMs_);
  for (const auto& t : takes_)
    if (t) now.readings.push_back({t->position, t->batteryId, t->take.resistanceMilliohm, t->take.voltageVolt,
                                   t->take.temperatureCelsius});
  all.push_back(std::move(now));
  history_ = historyOf(string_->row.string.blockCount, std::move(all));
  // Cleared before the history is tested, so an index into the old history cannot outlast it.
  current_.reset();
  baselines_ = string_->baselines;
  if (!history_) return;
  current_ = history_->roundIndexOf(currentId);
  // A chosen round no longer readable: the first complete round stands in.
  if (!rounds::baselineSettingsProblem(*history_, baselines_).empty()) baselines_.baselineRoundId.reset();
  if (!current_) return;
  const auto overview = rounds::roundOverview(*history_, *current_, baselines_, string_->alarms);
  // If the rules refuse, the takes are still sent to the view, with the baselines and levels they
  // had before.
  if (overview.ok()) {
    for (const auto& row : overview.rows) {
      auto& t = takes_[static_cast<std::size_t>(row.position - 1)];
      if (!t) continue;
      t->baseline = row.baseline;
      t->percentAboveBaseline = row.percentAboveBaseline;
      t->judgement = row.judgement;
    }
  }
  view_.takesChanged(takes_);
}

std::optional<LiveJudgement> RoundController::judgeLive(double resistanceMilliohm, double voltageVolt) const {
  if (!string_ || !history_ || !current_) return std::nullopt;
  const std::string& battery = string_->batteryAt[static_cast<std::size_t>(position_ - 1)];
  const auto median = rounds::roundMedian(*history_, *current_);
  std::optional<rounds::Baseline> baseline = rounds::fixedBaseline(*history_, baselines_, position_, battery);
  // Without a fixed baseline one is sought in this round, which needs its median. With neither
  // there is no judgement, and the reading is shown bare.
  if (!baseline && median) baseline = rounds::baselineIn(*history_, baselines_, position_, battery, *median);
  // Written as not greater than zero so that a NaN baseline is turned away too.
  if (!baseline || !(baseline->resistanceMilliohm > 0)) return std::nullopt;
  LiveJudgement j;
  j.baseline = *baseline;
  j.percentAboveBaseline = rounds::percentAbove(resistanceMilliohm, baseline->resistanceMilliohm);
  // Without a usable median the rise above it counts as 0, which leaves the rise above the
  // baseline and the voltage to decide.
  const double aboveMedian = median && *median > 0 ? rounds::percentAbove(resistanceMilliohm, *median) : 0;
  j.level = rounds::judgeBlock(string_->alarms, j.percentAboveBaseline, aboveMedian, voltageVolt).level;
  return j;
}

void RoundController::offer() {
  if (!string_) return;
  BlockOffer o;
  o.position = position_;
  o.blockCount = static_cast<int>(takes_.size());
  o.batteryId = string_->batteryAt[static_cast<std::size_t>(position_ - 1)];
  o.take = takes_[static_cast<std::size_t>(position_ - 1)];
  if (history_) {
    // Counts down from the last round: with 3 rounds it visits 2, 1 and 0, and with none it does
    // not start, so the unsigned index cannot wrap.
    for (std::size_t i = history_->roundCount(); i-- > 0;) {
      if (current_ && i == *current_) continue;
      const auto* reading = history_->reading(i, position_);
      // Only readings of the same battery count as last values. Just after a replacement the
      // search therefore passes over the old battery's rounds.
      if (reading == nullptr || reading->batteryId != o.batteryId) continue;
      o.lastResistanceMilliohm = reading->resistanceMilliohm;
      o.lastVoltageVolt = reading->voltageVolt;
      o.lastRoundDays = history_->round(i).dateDays;
      break;
    }
    o.baseline = rounds::fixedBaseline(*history_, baselines_, position_, o.batteryId);
  }
  view_.blockOffered(o);
}

void RoundController::showProgress() {
  RoundProgress p;
  p.roundId = roundId_;
  p.state = state_;
  p.blockCount = static_cast<int>(takes_.size());
  // Counts filled slots, so a block measured twice counts once.
  for (const auto& t : takes_) p.taken += t ? 1 : 0;
  p.figures = figures_;
  view_.progressChanged(p);
}

}  // namespace varnodek::maintenance
