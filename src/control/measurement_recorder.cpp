// Session and download rows are made lazily, the first time something belongs in them,
// so a log that comes back after a failure picks up where the host is.
#include "control/measurement_recorder.h"

#include <QDateTime>

#include "protocol/measured_values.h"

namespace varnodek {

namespace {

std::vector<std::uint8_t> rawOf(const RxBuffer& RxBuf, std::size_t length) {
  const std::size_t n = std::min(length, RxBuf.size());
  return {RxBuf.begin(), RxBuf.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace

log::LiveReading liveReadingOf(const RxBuffer& RxBuf, std::size_t length, log::TimeMs hostTimeMs) {
  log::LiveReading r;
  r.hostTimeMs = hostTimeMs;
  r.values = liveValues(RxBuf);
  r.verdict = RxBuf[layout::live::kVerdict];
  r.raw = rawOf(RxBuf, length);
  return r;
}

log::StoredRecord storedRecordOf(const RxBuffer& RxBuf, std::size_t length) {
  const RecordFields f = decodeRecord(RxBuf);
  log::StoredRecord r;
  r.number = f.number;
  r.year = f.year;
  r.month = f.month;
  r.day = f.day;
  r.hour = f.hour;
  r.minute = f.minute;
  r.second = f.second;
  r.values = recordValues(RxBuf);
  r.rFw = f.rFw;
  r.rWp = f.rWp;
  r.vWp = f.vWp;
  r.verdict = f.verdict;
  r.raw = rawOf(RxBuf, length);
  return r;
}

MeasurementRecorder::MeasurementRecorder() : clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void MeasurementRecorder::setLog(log::MeasurementLog* log) {
  log_ = log;
  // Rows of an earlier log mean nothing in this one.
  session_.reset();
  download_.reset();
}

void MeasurementRecorder::setClock(Clock clock) {
  if (clock) clock_ = std::move(clock);
}

void MeasurementRecorder::setProblemHandler(ProblemHandler handler) { problem_ = std::move(handler); }

void MeasurementRecorder::failed(const log::LogError& error) {
  // From here on the host measures without the log; the report is made once.
  log_ = nullptr;
  session_.reset();
  download_.reset();
  if (problem_) problem_(error);
}

bool MeasurementRecorder::ensureSession() {
  if (log_ == nullptr || !port_) return false;
  if (session_) return true;
  const auto started = log_->beginSession({clock_(), *port_, devicePath_.value_or(std::string())});
  if (!started.ok()) {
    failed(*started.error);
    return false;
  }
  session_ = started.value;
  return true;
}

void MeasurementRecorder::linked(const std::string& port, const std::string& devicePath) {
  port_ = port;
  devicePath_ = devicePath;
  session_.reset();
  ensureSession();
}

void MeasurementRecorder::liveReply(const RxBuffer& RxBuf, std::size_t length) {
  if (!liveLogging_ || !ensureSession()) return;
  const auto appended = log_->appendReading(*session_, liveReadingOf(RxBuf, length, clock_()));
  if (!appended.ok()) failed(*appended.error);
}

bool MeasurementRecorder::ensureDownload() {
  if (!running_ || !ensureSession()) return false;
  if (download_) return true;
  // A log that came back in the middle gets the rest of the download under a row of its own.
  const auto begun = log_->beginDownload(*session_, {running_->startedMs, running_->memory, running_->count});
  if (!begun.ok()) {
    failed(*begun.error);
    return false;
  }
  download_ = begun.value;
  return true;
}

void MeasurementRecorder::downloadStarted(int memory, int count) {
  if (running_) downloadEnded(log::DownloadEnd::kAbandoned);
  running_ = RunningDownload{memory, count, clock_()};
  ensureDownload();
}

void MeasurementRecorder::recordReply(const RxBuffer& RxBuf, std::size_t length) {
  if (!ensureDownload()) return;
  const auto appended = log_->appendRecord(*download_, storedRecordOf(RxBuf, length));
  if (!appended.ok()) failed(*appended.error);
}

void MeasurementRecorder::downloadEnded(log::DownloadEnd end) {
  running_.reset();
  if (log_ == nullptr || !download_) return;
  const log::RowId id = *download_;
  download_.reset();
  const auto ended = log_->endDownload(id, clock_(), end);
  if (!ended.ok()) failed(*ended.error);
}

}  // namespace varnodek
