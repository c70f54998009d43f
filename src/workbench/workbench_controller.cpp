// The capture flow: stable reading -> grade -> ID -> committed to the log -> shown. A cell
// is shown only once the log has it (or the log is known to be unavailable), so what the
// operator saw captured survives a crash.
#include "workbench/workbench_controller.h"

#include <QDateTime>
#include <algorithm>

#include "protocol/measured_values.h"
#include "sorting/cell_id.h"
#include "workbench/profile_json.h"

namespace varnodek {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

sorting::DetectorReading detectorReading(const RxBuffer& RxBuf, log::TimeMs hostMs) {
  const MeasuredValues v = liveValues(RxBuf);
  sorting::DetectorReading r;
  r.timeMs = hostMs;
  r.resistanceMilliohm = v.resistanceMilliohm.value;
  r.voltageVolt = v.voltageVolt.value;
  r.temperatureCelsius = v.temperatureCelsius.value;
  r.sentinel = v.resistanceMilliohm.sentinel != Sentinel::kNone || v.voltageVolt.sentinel != Sentinel::kNone;
  r.verdict = RxBuf[layout::live::kVerdict];
  return r;
}

const QString kNotLogged = QStringLiteral("测量记录不可用：电池数据只保存在本窗口中，请及时导出。");

}  // namespace

WorkbenchController::WorkbenchController(WorkbenchView& view)
    : view_(view), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  autoId_ = sorting::formatCellId(prefix_, 1, width_);
}

void WorkbenchController::setClock(Clock clock) {
  if (clock) clock_ = std::move(clock);
}

void WorkbenchController::setLog(log::MeasurementLog* log) { log_ = log; }

// --- sessions ---

void WorkbenchController::startIn(log::MeasurementLog* log, const QString& name) {
  name_ = name;
  session_.reset();
  inMemory_ = false;
  if (log != nullptr) {
    const auto begun = log->beginSortSession({name.toStdString(), profileToJson(profile_), clock_()});
    if (begun.ok()) {
      session_ = begun.value;
    } else {
      view_.setStatusText(QStringLiteral("无法写入测量记录: ") + fromUtf8(begun.error->message));
    }
  }
  if (!session_) {
    inMemory_ = true;
    view_.setStatusText(kNotLogged);
  }
}

void WorkbenchController::newSession(const sorting::GradeProfile& profile) {
  finishSession();
  profile_ = profile;
  cells_.clear();
  undo_.clear();
  pack_.reset();
  detector_.reset();
  typedId_.reset();
  autoId_ = sorting::formatCellId(prefix_, 1, width_);
  const QString name = QDateTime::fromMSecsSinceEpoch(clock_()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  startIn(log_, name);
  view_.resumeOffered(std::nullopt);
  view_.sessionChanged(name_, fromUtf8(profile_.name));
  view_.cellsReset(cells_);
  refreshStatistics();
  showId();
}

void WorkbenchController::offerResume() {
  if (log_ == nullptr) return;
  // An unfinished session without a cell (a program ended before its first capture) holds
  // nothing to resume: it is finished, so it never hides an earlier one with cells.
  for (int tries = 0; tries < 16; ++tries) {
    const auto last = log_->lastUnfinishedSortSession();
    if (!last.ok() || !last.value) return;
    // The running session is not offered to itself.
    if (session_ && last.value->id == *session_) return;
    if (last.value->captureCount > 0) {
      view_.resumeOffered(last.value);
      return;
    }
    if (!log_->finishSortSession(last.value->id, clock_()).ok()) return;
  }
}

bool WorkbenchController::resume(log::RowId sortSession) {
  if (log_ == nullptr) return false;
  const auto sessions = log_->sortSessions({});
  const auto captures = log_->captures(sortSession);
  if (!sessions.ok() || !captures.ok()) return false;
  const auto it = std::find_if(sessions.value.begin(), sessions.value.end(),
                               [&](const log::SortSessionRow& s) { return s.id == sortSession; });
  if (it == sessions.value.end()) return false;
  auto profile = profileFromJson(it->profileJson);
  if (!profile) return false;

  finishSession();
  profile_ = *profile;
  session_ = sortSession;
  inMemory_ = false;
  name_ = fromUtf8(it->name);
  cells_.clear();
  undo_.clear();
  detector_.reset();
  typedId_.reset();
  // Replayed in the order taken, so retest counts and Ctrl+Z work as if never interrupted.
  for (const log::CaptureRow& c : captures.value) {
    if (c.removed) continue;
    WorkbenchCell cell;
    cell.captureId = c.id;
    cell.cellId = c.capture.cellId;
    cell.capturedMs = c.capture.capturedMs;
    cell.resistanceMilliohm = c.capture.resistanceMilliohm;
    cell.voltageVolt = c.capture.voltageVolt;
    cell.temperatureCelsius = c.capture.temperatureCelsius;
    cell.instrumentVerdict = c.capture.instrumentVerdict;
    cell.grade = c.capture.grade;
    cell.manual = c.capture.manual;
    Undo u{c.id, 0, std::nullopt, cell.cellId};
    if (const int row = rowOf(cell.cellId); row >= 0) {
      cell.retests = cells_[static_cast<std::size_t>(row)].retests + 1;
      u.before = cells_[static_cast<std::size_t>(row)];
      u.row = row;
      cells_[static_cast<std::size_t>(row)] = cell;
    } else {
      u.row = static_cast<int>(cells_.size());
      cells_.push_back(cell);
    }
    undo_.push_back(u);
  }
  pack_.reset();
  if (const auto packs = log_->packs(sortSession); packs.ok() && !packs.value.empty()) pack_ = packs.value.front().pack;
  autoId_ = cells_.empty() ? sorting::formatCellId(prefix_, 1, width_) : sorting::nextCellId(undo_.back().cellId);
  advanceAutoId();
  view_.resumeOffered(std::nullopt);
  view_.sessionChanged(name_, fromUtf8(profile_.name));
  view_.cellsReset(cells_);
  refreshStatistics();
  showId();
  return true;
}

void WorkbenchController::finishSession() {
  if (session_ && log_ != nullptr) (void)log_->finishSortSession(*session_, clock_());
  session_.reset();
  inMemory_ = false;
}

// --- capture ---

void WorkbenchController::liveReply(const RxBuffer& RxBuf, log::TimeMs hostMs) {
  const sorting::DetectorReading reading = detectorReading(RxBuf, hostMs);
  // Paused: the detector still follows the probes, so resuming mid-cell takes nothing.
  const auto values = detector_.add(reading);
  if (values && !paused_ && hasSession()) take(*values);
}

bool WorkbenchController::captureNow() {
  if (!hasSession()) return false;
  const auto values = detector_.captureNow();
  if (!values) return false;
  take(*values);
  return true;
}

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
  cell.cellId = currentId();
  cell.capturedMs = values.timeMs;
  cell.resistanceMilliohm = values.resistanceMilliohm;
  cell.voltageVolt = values.voltageVolt;
  cell.temperatureCelsius = values.temperatureCelsius;
  cell.instrumentVerdict = values.verdict;
  cell.grade = sorting::gradeOf(profile_, values.resistanceMilliohm, values.voltageVolt);
  cell.manual = values.manual;

  // Committed before it is shown.
  if (session_ && log_ != nullptr) {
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
      cell.captureId = appended.value;
    } else {
      // Shown anyway (the cell is on the probes now), and the operator told to export.
      session_.reset();
      inMemory_ = true;
      view_.setStatusText(QStringLiteral("写入测量记录失败: ") + fromUtf8(appended.error->message) +
                          QStringLiteral("。") + kNotLogged);
    }
  }

  Undo u{cell.captureId, 0, std::nullopt, cell.cellId};
  const int existing = rowOf(cell.cellId);
  if (existing >= 0) {
    auto& old = cells_[static_cast<std::size_t>(existing)];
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
    typedId_.reset();
  } else {
    autoId_ = sorting::nextCellId(autoId_);
  }
  advanceAutoId();
  refreshStatistics();
  showId();
  view_.captured(u.row);
}

bool WorkbenchController::undoLast() {
  if (undo_.empty()) return false;
  const Undo u = undo_.back();
  undo_.pop_back();
  if (u.captureId != 0 && log_ != nullptr && session_) {
    if (auto removed = log_->removeCapture(u.captureId); !removed.ok())
      view_.setStatusText(QStringLiteral("写入测量记录失败: ") + fromUtf8(removed.error->message));
  }
  if (u.before) {
    cells_[static_cast<std::size_t>(u.row)] = *u.before;
    view_.cellReplaced(u.row, *u.before);
  } else {
    cells_.erase(cells_.begin() + u.row);
    view_.cellRemoved(u.row);
  }
  // The cell taken back is measured again under the same ID.
  typedId_ = u.cellId;
  refreshStatistics();
  showId();
  return true;
}

// --- packs ---

WorkbenchController::PackOutcome WorkbenchController::buildPack(const std::vector<std::string>& grades,
                                                                const sorting::PackRequest& request) {
  PackOutcome out;
  std::vector<sorting::PackCell> cells;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (std::find(grades.begin(), grades.end(), cells_[i].grade) == grades.end()) continue;
    out.rows.push_back(static_cast<int>(i));
    cells.push_back({cells_[i].resistanceMilliohm, cells_[i].voltageVolt});
  }
  out.result = sorting::buildPack(cells, request);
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
      record.cells.push_back(
          {static_cast<int>(g) + 1, ++position, c.captureId, c.cellId, c.resistanceMilliohm, c.voltageVolt});
    }
  }
  pack_ = record;
  out.record = record;
  if (session_ && log_ != nullptr) {
    if (auto saved = log_->savePack(*session_, record); !saved.ok())
      view_.setStatusText(QStringLiteral("写入测量记录失败: ") + fromUtf8(saved.error->message));
  }
  return out;
}

// --- IDs ---

void WorkbenchController::setIdCounter(const std::string& prefix, long long counter, int width) {
  prefix_ = prefix;
  width_ = std::clamp(width, 1, 12);
  autoId_ = sorting::formatCellId(prefix_, counter, width_);
  typedId_.reset();
  advanceAutoId();
  showId();
}

void WorkbenchController::setTypedId(const std::string& text) {
  const std::string id = sorting::cleanCellId(text);
  if (id.empty()) {
    typedId_.reset();
  } else {
    typedId_ = id;
  }
  showId();
}

std::string WorkbenchController::currentId() const { return typedId_ ? *typedId_ : autoId_; }

void WorkbenchController::showId() { view_.currentIdChanged(fromUtf8(currentId())); }

// --- statistics ---

void WorkbenchController::refreshStatistics() {
  std::vector<double> r, v;
  std::vector<std::string> grades;
  r.reserve(cells_.size());
  v.reserve(cells_.size());
  grades.reserve(cells_.size());
  for (const auto& c : cells_) {
    r.push_back(c.resistanceMilliohm);
    v.push_back(c.voltageVolt);
    grades.push_back(c.grade);
  }
  statistics_.resistance = sorting::summarize(r);
  statistics_.voltage = sorting::summarize(v);
  std::vector<std::string> order;
  for (const auto& b : profile_.bins) order.push_back(b.name);
  order.emplace_back(sorting::kRejectGrade);
  statistics_.grades = sorting::gradeCounts(order, grades);

  std::vector<bool> outlier(cells_.size(), false);
  for (std::size_t i : sorting::outliers(r)) outlier[i] = true;
  std::vector<int> changed;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i].outlier == outlier[i]) continue;
    cells_[i].outlier = outlier[i];
    changed.push_back(static_cast<int>(i));
  }
  if (!changed.empty()) view_.outliersChanged(changed);
  view_.statisticsChanged(statistics_);
}

}  // namespace varnodek
