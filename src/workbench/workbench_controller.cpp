// The capture flow: stable reading -> grade -> ID -> committed to the log -> shown. A cell
// is shown only once the log has it (or the log is known to be unavailable), so what the
// operator saw captured survives a crash; a take-back, a retest, a regrade and a finished
// session change the log first, so window, export and log never disagree.
#include "workbench/workbench_controller.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "records/self_discharge_check.h"
#include "sorting/cell_id.h"
#include "util/translated_text.h"
#include "workbench/profile_json.h"

namespace varnodek {

namespace {

// Passes the byte length explicitly, so the text need not end at a null byte.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Stamps the sample with the host's clock, the same clock captureNow passes to the detector, so
// the ages compare.
sorting::DetectorReading detectorReading(const LiveSample& sample, log::TimeMs hostMs) {
  sorting::DetectorReading r;
  r.timeMs = hostMs;
  r.resistanceMilliohm = sample.values.resistanceMilliohm.value;
  r.voltageVolt = sample.values.voltageVolt.value;
  r.temperatureCelsius = sample.values.temperatureCelsius.value;
  // A sentinel in resistance or voltage marks the whole reading. The temperature's sentinel is not
  // looked at, so a missing temperature alone does not mark it.
  r.sentinel = sample.values.resistanceMilliohm.sentinel != Sentinel::kNone ||
               sample.values.voltageVolt.sentinel != Sentinel::kNone;
  r.verdict = sample.verdict;
  return r;
}

// Replies come once a poll, a little late at times: a reading is current for a poll and a
// half, no longer.
log::TimeMs freshFor(int pollMs) { return pollMs + pollMs / 2; }

}  // namespace

QString WorkbenchController::notLoggedText() { return tr("测量记录不可用：电池数据只保存在本窗口中，请及时导出。"); }

WorkbenchController::WorkbenchController(WorkbenchView& view)
    : view_(view), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  // The prefix and width come from the member defaults, so the first ID offered is B01-0001.
  autoId_ = sorting::formatCellId(prefix_, 1, width_);
  detector_.setMaxGapMs(freshFor(pollMs_));
  // Single shot: the tick comes once per silence, and liveReading or setLiveMode has to start the
  // watch again.
  readingWatch_.setSingleShot(true);
  readingWatch_.setInterval(kNoReadingAfterMs);
  QObject::connect(&readingWatch_, &QTimer::timeout, [this] { readingWatchTimer(); });
  // From the start: a window opened with no instrument answering says so too.
  quietSinceMs_ = clock_();
  readingWatch_.start();
}

void WorkbenchController::setClock(Clock clock) {
  if (!clock) return;
  clock_ = std::move(clock);
  // The quiet time is a difference of two clock values, so its start is taken again from the new
  // clock. Otherwise setLiveMode would subtract a time of one clock from a time of another.
  quietSinceMs_ = clock_();
}

void WorkbenchController::setLog(log::MeasurementLog* log) { log_ = log; }

void WorkbenchController::setDetectorSettings(const sorting::DetectorSettings& settings) {
  detector_.setSettings(settings);
  // The gap limit comes from the poll interval, not from the settings, so it is put in again after
  // every change of settings.
  detector_.setMaxGapMs(freshFor(pollMs_));
}

// --- sessions ---

void WorkbenchController::clearSession() {
  // Drops all that belongs to one session. The profile, the ID prefix and width, the mode and the
  // pause outlive it. finishSession has to run before this, since it needs session_ to end the
  // session in the log.
  cells_.clear();
  undo_.clear();
  pack_.reset();
  detector_.reset();
  typedId_.reset();
  session_.reset();
  inMemory_ = false;
  finished_ = false;
}

void WorkbenchController::showSession() {
  // The cells go to the view before the statistics: refreshStatistics reports outlier changes by
  // row number, and those rows must mean the table just handed over.
  view_.sessionChanged(name_, fromUtf8(profile_.name));
  view_.cellsReset(cells_);
  refreshStatistics();
  refreshPack();
  showLast();
  showId();
}

void WorkbenchController::newSession(const sorting::GradeProfile& profile) {
  // Ends the old session while session_ still names it; the other way round its log row would stay
  // unfinished and be offered for resuming.
  finishSession();
  clearSession();
  profile_ = profile;
  autoId_ = sorting::formatCellId(prefix_, 1, width_);
  startedMs_ = clock_();
  // The name is the start time to the second, in local time. It is kept in name_ because the log
  // row is written only later, by ensureLogged.
  name_ = QDateTime::fromMSecsSinceEpoch(startedMs_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  running_ = true;
  if (log_ == nullptr) {
    // Without a log the session is settled as memory-only at once, so the operator is told before
    // the first cell and not after it.
    inMemory_ = true;
    view_.setStatusText(notLoggedText());
  }
  showSession();
}

bool WorkbenchController::ensureLogged() {
  // Three states: session_ set means the session has its log row, inMemory_ means it will get
  // none, and neither means this call has to create one. inMemory_ lasts until clearSession, so
  // after one failure the log is not tried again for each cell and the warning is not repeated.
  if (session_) return true;
  if (inMemory_) return false;
  if (log_ == nullptr) {
    inMemory_ = true;
    view_.setStatusText(notLoggedText());
    return false;
  }
  // The profile is stored as it is now, and resume reads it back from there. Hence chooseProfile
  // may simply replace profile_ before this row exists, but has to go through regrade afterwards.
  const auto begun = log_->beginSortSession({name_.toStdString(), profileToJson(profile_), startedMs_});
  if (!begun.ok()) {
    inMemory_ = true;
    view_.setStatusText(tr("无法写入测量记录: %1。").arg(fromUtf8(begun.error->message)) + notLoggedText());
    return false;
  }
  // From here on captures, take-backs, regrades and packs are written under this ID.
  session_ = begun.value;
  return true;
}

void WorkbenchController::offerResume() {
  if (log_ == nullptr) return;
  const auto open = log_->unfinishedSortSessions();
  if (!open.ok()) {
    view_.setStatusText(tr("读取测量记录失败: %1").arg(fromUtf8(open.error->message)));
    return;
  }
  std::vector<log::SortSessionRow> offer;
  for (const auto& s : open.value)
    if (!session_ || s.id != *session_) offer.push_back(s);
  // Sent even when the list is empty, which clears an earlier offer just as declineResume does.
  view_.resumeOffered(offer);
}

void WorkbenchController::declineResume() { view_.resumeOffered({}); }

WorkbenchController::ResumeOutcome WorkbenchController::resume(log::RowId sortSession) {
  ResumeOutcome out;
  if (log_ == nullptr) {
    out.kind = ResumeOutcome::kNoLog;
    return out;
  }
  // Everything that can fail is read and checked before the running session is touched: each early
  // return below leaves it going with its cells.
  const auto loaded = loadSortSession(*log_, sortSession);
  if (!loaded.ok()) {
    out.kind = ResumeOutcome::kLogFailed;
    out.detail = fromUtf8(loaded.error->message);
    return out;
  }
  if (!loaded.value) {
    out.kind = ResumeOutcome::kNotFound;
    return out;
  }
  const StoredSortSession& stored = *loaded.value;
  out.name = fromUtf8(stored.row.name);
  if (!stored.profile) {
    // Its cells stay in the log as they are; they are not graded anew by a guess.
    out.kind = ResumeOutcome::kProfileUnreadable;
    out.detail = stored.profileProblem;
    return out;
  }
  if (!cells_.empty()) {
    // Noted before clearSession wipes the name and the cells.
    out.meanwhileName = name_;
    out.meanwhileCells = cells_.size();
  }
  // The session left behind is finished in the log, not left open, so the offer made at the end of
  // this method concerns other sessions.
  finishSession();
  clearSession();
  profile_ = *stored.profile;
  session_ = sortSession;
  running_ = true;
  startedMs_ = stored.row.startedMs;
  name_ = out.name;
  cells_ = stored.replayed.cells;
  undo_ = stored.replayed.taken;
  // The packs come newest first, so the front one is the session's pack. Whether it still fits the
  // replayed cells is decided by packState.
  if (!stored.packs.empty()) pack_ = stored.packs.front().pack;
  // Counting goes on from the last capture still standing, not from the current prefix: after
  // B01-0012 the next is B01-0013. advanceAutoId then skips IDs the session holds further on.
  autoId_ = undo_.empty() ? sorting::formatCellId(prefix_, 1, width_) : sorting::nextCellId(undo_.back().cellId);
  advanceAutoId();
  out.cells = cells_.size();
  showSession();
  offerResume();
  return out;
}

void WorkbenchController::finishSession() {
  // Makes a second call harmless, so newSession and resume can call it without asking whether a
  // session runs.
  if (!running_) return;
  if (session_ && log_ != nullptr) {
    if (auto done = log_->finishSortSession(*session_, clock_()); !done.ok())
      view_.setStatusText(tr("写入测量记录失败: %1").arg(fromUtf8(done.error->message)));
  }
  // Done even when the log refused the write: the operator sees the error, and the session still
  // ends here. session_ and the cells stay, so the finished session can still be shown and
  // exported.
  running_ = false;
  finished_ = true;
}

void WorkbenchController::windowClosing() {
  // Without session_ there is no log row to end. With cells the row is left unfinished on purpose,
  // which is what offerResume finds next time.
  if (running_ && session_ && cells_.empty()) finishSession();
}

// --- profiles ---

WorkbenchController::ProfileChoice WorkbenchController::chooseProfile(const sorting::GradeProfile& profile) {
  // Compares the whole profile, not just its name, so an edited profile under the same name counts
  // as a change.
  if (profile == profile_) return ProfileChoice::kUnchanged;
  if (!running_ || !cells_.empty()) return ProfileChoice::kNextSession;
  // Nothing graded yet. A session already in the log (its captures all taken back) keeps
  // the record of its old profile.
  if (session_ && !regrade(profile).ok) return ProfileChoice::kNextSession;
  profile_ = profile;
  showSession();
  return ProfileChoice::kApplied;
}

WorkbenchController::ProfileEdit WorkbenchController::profilesEdited(const std::vector<sorting::GradeProfile>& saved) {
  ProfileEdit out;
  if (!running_) return out;
  // The name is the only link between a session and the saved profiles, so a renamed profile looks
  // the same as a removed one.
  const auto same = std::find_if(saved.begin(), saved.end(),
                                 [&](const sorting::GradeProfile& p) { return p.name == profile_.name; });
  if (same == saved.end()) {
    out.kind = ProfileEdit::kProfileGone;
    return out;
  }
  if (*same == profile_) return out;
  out.edited = *same;
  // When the session has no cell but the log refuses the change, this falls through and the
  // regrade is offered instead.
  if (cells_.empty() && chooseProfile(*same) == ProfileChoice::kApplied) {
    out.kind = ProfileEdit::kApplied;
    return out;
  }
  out.kind = ProfileEdit::kRegradeOffered;
  return out;
}

WorkbenchController::RegradeOutcome WorkbenchController::regrade(const sorting::GradeProfile& profile) {
  RegradeOutcome out;
  const auto gradeOf = [&](double r, double v) { return sorting::gradeOf(profile, r, v); };
  if (session_ && log_ != nullptr) {
    // Grades are worked out from the log's own captures, not from cells_, so the record also
    // covers captures the table no longer shows.
    const auto captures = log_->captures(*session_);
    if (!captures.ok()) {
      out.error = fromUtf8(captures.error->message);
      return out;
    }
    log::Regrade change{clock_(), profileToJson(profile), {}};
    for (const log::CaptureRow& c : captures.value) {
      const std::string grade = gradeOf(c.capture.resistanceMilliohm, c.capture.voltageVolt);
      // Only captures whose grade differs are listed, each with its old grade. The regrade is sent
      // even with an empty list, because the session's profile changes all the same.
      if (grade != c.capture.grade) change.changes.push_back({c.id, grade, c.capture.grade});
    }
    if (auto done = log_->regradeSortSession(*session_, change); !done.ok()) {
      // Returning here leaves profile_, the cells and the undo list as they were, so the screen
      // keeps agreeing with the log.
      out.error = fromUtf8(done.error->message);
      return out;
    }
  }
  profile_ = profile;
  for (auto& c : cells_) {
    const std::string grade = gradeOf(c.resistanceMilliohm, c.voltageVolt);
    // Counts current cells, not log captures: a cell measured twice counts once at most.
    if (grade != c.grade) ++out.changed;
    c.grade = grade;
  }
  // Ctrl+Z after the regrade brings back a reading graded the new way.
  for (auto& u : undo_)
    if (u.before) u.before->grade = gradeOf(u.before->resistanceMilliohm, u.before->voltageVolt);
  out.ok = true;
  showSession();
  return out;
}

// --- live readings ---

void WorkbenchController::liveReading(const LiveSample& sample) {
  const log::TimeMs now = clock_();
  // Both times are set in history mode too. lastReadingMs_ stays empty until a first reading,
  // which captureNow treats as stale, while quietSinceMs_ has a value from the start.
  lastReadingMs_ = now;
  quietSinceMs_ = now;
  readingWatch_.start();
  view_.liveReading(sample, now);
  // A late reply after the switch to history mode captures nothing.
  if (!liveMode_) return;
  setFeed(Feed::kReadings);
  // Paused: the detector still follows the probes, so resuming mid-cell takes nothing.
  const auto values = detector_.add(detectorReading(sample, now));
  if (!values || paused_) return;
  if (mode_ == WorkbenchMode::kSelfDischarge) {
    // Needs no running session: a re-measure goes to the battery records, not to a session's
    // cells.
    remeasure(*values);
  } else if (running_) {
    take(*values);
  }
}

void WorkbenchController::setLiveMode(bool live) {
  liveMode_ = live;
  if (!live) {
    setFeed(Feed::kNotLive);
    return;
  }
  // The watch counts from the last reading (or from the start): after a long spell in
  // history mode there is no reading until the next poll answers, and that is said.
  const log::TimeMs quiet = clock_() - quietSinceMs_;
  // Starts the watch with the time that is left: quiet for 1000 ms gives 2000 ms more, quiet for
  // 5000 ms gives 0 and the tick comes at once. The clamp also covers a clock set back, where
  // quiet is negative and the wait would exceed 3000 ms.
  readingWatch_.start(static_cast<int>(std::clamp<log::TimeMs>(kNoReadingAfterMs - quiet, 0, kNoReadingAfterMs)));
  if (feed_ == Feed::kNotLive) setFeed(quiet < kNoReadingAfterMs ? Feed::kReadings : Feed::kNoReading);
}

void WorkbenchController::readingWatchTimer() {
  // In history mode the tick is dropped and not remembered; setLiveMode works the state out again
  // from quietSinceMs_.
  if (liveMode_) setFeed(Feed::kNoReading);
}

void WorkbenchController::setFeed(Feed feed) {
  // The view hears changes only. feed_ starts as kReadings, so the first reading of a new window
  // causes no call.
  if (feed == feed_) return;
  feed_ = feed;
  view_.feedChanged(feed);
}

void WorkbenchController::setPollInterval(int ms) {
  // A request for 100 ms is kept as 250 ms, and the detector's gap limit follows as 375 ms.
  pollMs_ = std::clamp(ms, kMinPollIntervalMs, kMaxPollIntervalMs);
  detector_.setMaxGapMs(freshFor(pollMs_));
}

// --- capture ---

WorkbenchController::ManualCapture WorkbenchController::captureNow() {
  // Only sorting needs a running session. The pause is not asked about here: it holds back
  // automatic captures, not the key.
  const bool sorting = mode_ == WorkbenchMode::kSorting;
  if (!running_ && sorting) return ManualCapture::kNoSession;
  if (feed_ != Feed::kReadings) return ManualCapture::kNoFreshReading;
  const auto values = detector_.captureNow(clock_());
  if (!values) {
    // The detector gives no reason for refusing, so it is worked out here. At a 1000 ms poll, a
    // last reading 1600 ms old is stale; one 400 ms old means the instrument answers but nothing
    // is on the probes.
    const bool stale = !lastReadingMs_ || clock_() - *lastReadingMs_ > freshFor(pollMs_);
    return stale ? ManualCapture::kNoFreshReading : ManualCapture::kNothingOnProbes;
  }
  if (sorting) {
    take(*values);
  } else {
    remeasure(*values);
  }
  return ManualCapture::kTaken;
}

// Exact match on the ID; -1 when the session does not hold it. IDs are unique in cells_ because
// take replaces the row of an ID it finds here.
int WorkbenchController::rowOf(const std::string& cellId) const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].cellId == cellId) return static_cast<int>(i);
  return -1;
}

void WorkbenchController::advanceAutoId() {
  // The counter never lands on an ID the session holds: that would be a retest by accident.
  while (rowOf(autoId_) >= 0) autoId_ = sorting::nextCellId(autoId_);
}

void WorkbenchController::take(const sorting::CapturedValues& values) {
  WorkbenchCell cell;
  // Read before the typed ID is cleared and the counter moves on below.
  cell.cellId = currentId();
  cell.capturedMs = values.timeMs;
  cell.resistanceMilliohm = values.resistanceMilliohm;
  cell.voltageVolt = values.voltageVolt;
  cell.temperatureCelsius = values.temperatureCelsius;
  cell.instrumentVerdict = values.verdict;
  cell.grade = sorting::gradeOf(profile_, values.resistanceMilliohm, values.voltageVolt);
  cell.manual = values.manual;

  // Committed before it is shown.
  if (ensureLogged()) {
    // Read before the capture changes the record: what the battery was known as until now.
    cell.onRecord = onRecord(cell.cellId);
    log::Capture c;
    c.cellId = cell.cellId;
    c.capturedMs = cell.capturedMs;
    c.resistanceMilliohm = cell.resistanceMilliohm;
    c.voltageVolt = cell.voltageVolt;
    c.temperatureCelsius = cell.temperatureCelsius;
    c.instrumentVerdict = cell.instrumentVerdict;
    c.grade = cell.grade;
    c.manual = cell.manual;
    const auto appended = log_->appendCapture(*session_, c);
    if (appended.ok()) {
      // Stays unset for a cell the log did not take; undoLast and openRecord read 0 as exactly
      // that.
      cell.captureId = appended.value;
    } else {
      // Shown anyway (the cell is on the probes now), and the operator told to export.
      session_.reset();
      // Dropping session_ and setting this together keeps ensureLogged from starting a second log
      // session for the rest of the cells. It also turns off the battery records for this session.
      inMemory_ = true;
      view_.setStatusText(tr("写入测量记录失败: %1。").arg(fromUtf8(appended.error->message)) + notLoggedText());
    }
  }

  // Row 0 and the empty reading are placeholders until it is known whether the cell is new or a
  // retest.
  TakenCapture u{cell.captureId, 0, std::nullopt, cell.cellId};
  const int existing = rowOf(cell.cellId);
  if (existing >= 0) {
    auto& old = cells_[static_cast<std::size_t>(existing)];
    // Copied before the row is overwritten: this is the reading Ctrl+Z brings back.
    u.before = old;
    u.row = existing;
    cell.retests = old.retests + 1;
    old = cell;
    view_.cellReplaced(existing, cell);
  } else {
    u.row = static_cast<int>(cells_.size());
    cells_.push_back(cell);
    view_.cellAdded(u.row, cell);
  }
  undo_.push_back(u);

  if (typedId_) {
    // A typed ID serves one capture and leaves the counter where it was. If it happened to equal
    // the counter, say both B01-0005, advanceAutoId below moves the counter to B01-0006.
    typedId_.reset();
  } else {
    autoId_ = sorting::nextCellId(autoId_);
  }
  advanceAutoId();
  // These run after the row and the undo entry are in place: a new cell can shift the outlier
  // marks of others, and a retest can put the pack out of date.
  refreshStatistics();
  refreshPack();
  showId();
  showLast();
  view_.captured(u.row);
}

WorkbenchController::UndoOutcome WorkbenchController::undoLast() {
  UndoOutcome out;
  if (finished_) {
    out.kind = UndoOutcome::kFinished;
    return out;
  }
  if (mode_ != WorkbenchMode::kSorting) {
    out.kind = UndoOutcome::kOtherMode;
    return out;
  }
  if (undo_.empty() || !running_) {
    out.kind = UndoOutcome::kNothing;
    return out;
  }
  // A copy, since pop_back below destroys the entry while it is still needed.
  const TakenCapture u = undo_.back();
  out.cellId = fromUtf8(u.cellId);
  // The log first: a take-back it refused is no take-back on screen either.
  if (u.captureId != 0 && log_ != nullptr && session_) {
    if (auto removed = log_->removeCapture(u.captureId); !removed.ok()) {
      out.kind = UndoOutcome::kLogFailed;
      out.error = fromUtf8(removed.error->message);
      return out;
    }
  }
  undo_.pop_back();
  if (u.before) {
    cells_[static_cast<std::size_t>(u.row)] = *u.before;
    view_.cellReplaced(u.row, *u.before);
  } else {
    // Captures are undone in reverse order, so a row that was newly added is the last one by now
    // and no other entry's row number shifts.
    cells_.erase(cells_.begin() + u.row);
    view_.cellRemoved(u.row);
  }
  // The cell taken back is measured again under the same ID.
  typedId_ = u.cellId;
  refreshStatistics();
  refreshPack();
  showLast();
  showId();
  return out;
}

// --- packs ---

WorkbenchController::PackOutcome WorkbenchController::buildPack(const std::vector<std::string>& grades,
                                                                const sorting::PackRequest& request) {
  PackOutcome out;
  std::vector<sorting::PackCell> cells;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (std::find(grades.begin(), grades.end(), cells_[i].grade) == grades.end()) continue;
    // The builder numbers the cells it was given, not the session's rows, and this list maps back.
    // With grades A, B, A and only A asked for, rows is {0, 2}, so the builder's cell 1 is session
    // row 2.
    out.rows.push_back(static_cast<int>(i));
    cells.push_back({cells_[i].resistanceMilliohm, cells_[i].voltageVolt});
  }
  out.result = sorting::buildPack(cells, request);
  // A failed build returns before pack_ is touched, so an earlier pack stays the session's pack.
  if (!out.result.ok()) return out;
  log::PackRecord record;
  record.madeMs = clock_();
  record.series = request.series;
  record.parallel = request.parallel;
  record.matchVoltage = request.matchVoltage;
  record.voltageLimitVolt = request.voltageLimitVolt;
  record.spreadMilliohm = out.result.spreadMilliohm;
  record.spreadPercent = out.result.spreadPercent;
  for (std::size_t g = 0; g < out.result.groups.size(); ++g) {
    int position = 0;
    for (std::size_t member : out.result.groups[g].cells) {
      const WorkbenchCell& c = cells_[static_cast<std::size_t>(out.rows[member])];
      // Group and position count from 1 in the record. The reading and grade are copied in, so
      // packMatches can later tell whether the cell has changed since.
      record.cells.push_back({static_cast<int>(g) + 1, ++position, c.captureId, c.cellId, c.resistanceMilliohm,
                              c.voltageVolt, c.grade});
    }
  }
  // Kept whether or not the log takes it: a failed save is reported in the outcome, and the pack
  // can still be exported.
  pack_ = record;
  out.record = record;
  if (ensureLogged()) {
    if (auto saved = log_->savePack(*session_, record); saved.ok()) {
      out.saved = PackOutcome::Saved::kSaved;
    } else {
      out.saved = PackOutcome::Saved::kFailed;
      out.saveError = fromUtf8(saved.error->message);
    }
  }
  refreshPack();
  return out;
}

PackState WorkbenchController::packState() const {
  // Worked out anew at each call, so no change to the cells has to remember to mark the pack.
  if (!pack_) return PackState::kNone;
  return packMatches(*pack_, cells_) ? PackState::kCurrent : PackState::kOutOfDate;
}

void WorkbenchController::refreshPack() {
  const PackState state = packState();
  // A retest of a packed cell makes the pack out of date, and taking that retest back makes it
  // current again, because the old capture returns. A new pack replacing a current one changes no
  // state; buildPack's caller learns of it from the outcome.
  if (state == shownPack_) return;
  shownPack_ = state;
  view_.packChanged(state);
}

// --- IDs ---

WorkbenchController::IdOutcome WorkbenchController::setIdCounter(const std::string& prefix, long long counter,
                                                                 int width) {
  const sorting::CellIdCheck check = sorting::checkCellIdPrefix(prefix);
  // Returned before anything is assigned, so a refused prefix leaves the counter, width and typed
  // ID alone.
  if (check.refused()) return {IdOutcome::kRefused, tr("前缀未采用：%1").arg(translated(check.problem))};
  prefix_ = check.id;
  width_ = std::clamp(width, 1, 12);
  // The counter is held to 0 to 99999999 and the width to 1 to 12. The number shown may end up
  // higher than asked for, since advanceAutoId skips IDs in use.
  autoId_ = sorting::formatCellId(prefix_, std::clamp(counter, 0LL, kMaxIdCounter), width_);
  typedId_.reset();
  advanceAutoId();
  showId();
  return {};
}

WorkbenchController::IdOutcome WorkbenchController::setTypedId(const std::string& text) {
  const sorting::CellIdCheck check = sorting::checkCellId(text);
  if (check.refused()) {
    // Shows the ID in force again, in place of the refused text. An earlier accepted typed ID
    // stays valid.
    showId();
    return {IdOutcome::kRefused, tr("编号未采用：%1").arg(translated(check.problem))};
  }
  if (check.id.empty()) {
    // Typing nothing gives up the typed ID: sorting falls back to the counter, a re-measure to no
    // ID.
    typedId_.reset();
    showId();
    return {IdOutcome::kNothingTyped, {}};
  }
  typedId_ = check.id;
  showId();
  // What a reading now would give: an unknown battery, or one measured too recently, is
  // said at the scan, before the probes touch it.
  if (mode_ == WorkbenchMode::kSelfDischarge) {
    sorting::CapturedValues now;
    // Only the time is filled in, because the probes have measured nothing yet; the preview flag
    // keeps this check from storing a result.
    now.timeMs = clock_();
    view_.selfDischargeMeasured(selfDischarge(*typedId_, now, true));
  }
  return {};
}

std::string WorkbenchController::currentId() const {
  if (typedId_) return *typedId_;
  // A re-measure belongs to the battery scanned, never to a counter's guess.
  return mode_ == WorkbenchMode::kSorting ? autoId_ : std::string();
}

void WorkbenchController::showId() {
  // The number always comes from the counter, even while a typed ID is the one shown.
  view_.currentIdChanged(fromUtf8(currentId()), sorting::counterOf(autoId_, prefix_, kMaxIdCounter));
}

void WorkbenchController::showLast() {
  // The newest capture still standing: everything after it was taken back.
  if (undo_.empty() || undo_.back().row >= static_cast<int>(cells_.size())) {
    view_.lastCaptureChanged(nullptr);
    return;
  }
  // The pointer leads into cells_, so it holds only until the cells next change.
  view_.lastCaptureChanged(&cells_[static_cast<std::size_t>(undo_.back().row)]);
}

// --- the battery records ---

log::BatteryRecords* WorkbenchController::records() const {
  // A session kept in memory gets no battery records either, even while a log is set.
  if (log_ == nullptr || inMemory_) return nullptr;
  return log_->batteryRecords();
}

std::optional<BatteryOnRecord> WorkbenchController::onRecord(const std::string& cellId) const {
  log::BatteryRecords* records = this->records();
  if (records == nullptr) return std::nullopt;
  // One indexed row; a failed read only leaves the cell without its earlier record.
  const auto found = records->battery(cellId);
  if (!found.ok() || !found.value) return std::nullopt;
  const log::BatterySummary& b = *found.value;
  // An entry with no grade, capacity or measurement time has nothing to tell and counts as no
  // record.
  if (!b.grade && !b.capacityMilliampHour && !b.lastMeasuredMs) return std::nullopt;
  return BatteryOnRecord{b.grade, b.capacityMilliampHour, b.lastMeasuredMs};
}

WorkbenchController::OpenRecord WorkbenchController::openRecord(int row) {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return OpenRecord::kNoRow;
  // The row was checked just above; a view may ask with -1 when nothing is selected.
  const WorkbenchCell& cell = cells_[static_cast<std::size_t>(row)];
  // A cell the log never took has no record to open, unless it had one before.
  if (cell.captureId == 0 && !cell.onRecord) return OpenRecord::kNotRecorded;
  if (opener_ == nullptr) return OpenRecord::kNoOpener;
  opener_->openBatteryRecord(fromUtf8(cell.cellId));
  return OpenRecord::kOpened;
}

// --- 自放电复测 ---

void WorkbenchController::setMode(WorkbenchMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // An ID scanned for one mode is not the other's: a sorting ID must not be re-measured.
  typedId_.reset();
  view_.modeChanged(mode);
  showId();
}

log::TimeMs WorkbenchController::selfDischargeRestMs() const {
  return records::selfDischargeRuleOf(profile_).minimumRestMs;
}

SelfDischargeOutcome WorkbenchController::selfDischarge(const std::string& cellId,
                                                        const sorting::CapturedValues& values, bool preview) {
  using Kind = SelfDischargeOutcome::Kind;
  const records::SelfDischargeRule rule = records::selfDischargeRuleOf(profile_);
  SelfDischargeOutcome out;
  out.preview = preview;
  out.cellId = cellId;
  // The time, voltage and rule are filled in before the checks, so refusals carry them to the view
  // as well.
  out.measuredMs = values.timeMs;
  out.voltageVolt = values.voltageVolt;
  out.minimumRestMs = rule.minimumRestMs;
  out.limitMillivoltPerDay = rule.limitMillivoltPerDay;
  if (cellId.empty()) {
    out.kind = Kind::kNoId;
    return out;
  }
  log::BatteryRecords* records = this->records();
  if (records == nullptr) {
    out.kind = Kind::kNoRecords;
    return out;
  }
  const auto checked = records::checkSelfDischarge(
      *records, {cellId, values.timeMs, values.voltageVolt, values.resistanceMilliohm, values.temperatureCelsius}, rule,
      preview ? records::SelfDischargeWrite::kPreview : records::SelfDischargeWrite::kStore);
  if (!checked.ok()) {
    out.kind = Kind::kLogFailed;
    out.error = checked.error->message;
    return out;
  }
  const records::SelfDischargeCheck& check = checked.value;
  out.measured = check.measured;
  switch (check.outcome) {
    case records::SelfDischargeOutcome::kRecorded:
      out.kind = Kind::kRecorded;
      out.verdict = check.record.verdict;
      out.grade = check.gradeAfter;
      break;
    // At the scan, kRecorded says the battery can be measured now.
    case records::SelfDischargeOutcome::kMeasurable: out.kind = Kind::kRecorded; break;
    case records::SelfDischargeOutcome::kUnknownBattery: out.kind = Kind::kUnknownId; break;
    case records::SelfDischargeOutcome::kTooSoon: out.kind = Kind::kTooSoon; break;
    case records::SelfDischargeOutcome::kNoEarlierVoltage:
    case records::SelfDischargeOutcome::kNoVoltageNow: out.kind = Kind::kNoEarlierVoltage; break;
  }
  return out;
}

void WorkbenchController::remeasure(const sorting::CapturedValues& values) {
  // Uses the typed ID directly: without a scan the ID is empty, and the outcome is kNoId with
  // nothing written.
  const SelfDischargeOutcome outcome = selfDischarge(typedId_.value_or(std::string()), values, false);
  // Each battery is scanned before its reading: the next reading belongs to no battery yet.
  if (outcome.kind != SelfDischargeOutcome::kNoId) typedId_.reset();
  showId();
  view_.selfDischargeMeasured(outcome);
}

// --- statistics ---

void WorkbenchController::refreshStatistics() {
  std::vector<int> changed;
  // Also writes the outlier marks into cells_. One new cell can change the marks of rows far from
  // it, hence the list of changed rows.
  statistics_ = sessionStatistics(profile_, cells_, &changed);
  if (!changed.empty()) view_.outliersChanged(changed);
  view_.statisticsChanged(statistics_);
}

// --- export ---

SessionExport WorkbenchController::exported() const {
  SessionExport e{name_, profile_, cells_, statistics_, std::nullopt};
  // An out-of-date pack is left out, so an export never lists groups beside cells they were not
  // built from.
  if (packState() == PackState::kCurrent) e.pack = pack_;
  return e;
}

ExportResult WorkbenchController::exportWorkbook(const std::filesystem::path& folder) const {
  return saveSessionWorkbook(exported(), folder);
}

ExportResult WorkbenchController::exportCsv(const std::filesystem::path& folder) const {
  return saveSessionCsv(exported(), folder);
}

ExportResult WorkbenchController::exportPackCsv(const std::filesystem::path& folder) const {
  if (packState() != PackState::kCurrent) return {false, folder, pack_ ? "the pack is out of date" : "no pack"};
  return savePackCsv(*pack_, folder);
}

}  // namespace varnodek
