// Every write goes through one queue in the host's order. Session and download rows are made
// lazily, the first time something belongs in them, so a log that comes back (or a new one
// after the file was deleted) picks up where the host is.
#include "control/measurement_recorder.h"

#include <QDateTime>

#include "log/stored_reply.h"

namespace varnodek {

namespace {

// Inherits every lambda given and brings their call operators into one overload set, so std::visit
// picks the handler by the entry's type. note() ends with a catch-all lambda and skips the other
// kinds. apply() has none, so a kind added to Entry does not compile until it is handled there.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The log's wait for a lock shortened for a scope.
class ShortBusyWait {
 public:
  // The old wait is read before the body shortens it, and the destructor puts it back. The log
  // must therefore outlive this object.
  ShortBusyWait(log::MeasurementLog& log, int ms) : log_(log), before_(log.busyWaitMs()) { log_.setBusyWaitMs(ms); }
  ~ShortBusyWait() { log_.setBusyWaitMs(before_); }
  ShortBusyWait(const ShortBusyWait&) = delete;
  ShortBusyWait& operator=(const ShortBusyWait&) = delete;

 private:
  log::MeasurementLog& log_;
  int before_;
};

}  // namespace

MeasurementRecorder::MeasurementRecorder() : clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

// Waiting entries stay queued when a new log is given and go into it from the front. With null
// they are only noted, so currentSession_ and currentDownload_ still match what the host has done
// when a log comes later.
void MeasurementRecorder::setLog(log::MeasurementLog* log) {
  log_ = log;
  // Rows of an earlier log mean nothing in this one.
  session_.reset();
  download_.reset();
  retryAtMs_.reset();
  if (log_ == nullptr) {
    for (const Entry& e : waiting_) note(e);
    waiting_.clear();
  }
}

// An empty function is ignored, so clock_ can be called without a check.
void MeasurementRecorder::setClock(Clock clock) {
  if (clock) clock_ = std::move(clock);
}

void MeasurementRecorder::setProblemHandler(ProblemHandler handler) { problem_ = std::move(handler); }

// Touches only the host-side picture, not the row ids. A new session also ends the current
// download, so later records cannot be tied to a download of the session before.
void MeasurementRecorder::note(const Entry& entry) {
  std::visit(Overloaded{
                 [&](const log::SessionStart& s) {
                   currentSession_ = s;
                   currentDownload_.reset();
                 },
                 [&](const log::DownloadStart& d) { currentDownload_ = d; },
                 [&](const DownloadEnding&) { currentDownload_.reset(); },
                 [](const auto&) {},
             },
             entry);
}

// The queue is noted and emptied and log_ is cleared before the handler runs, so a log the handler
// sets from inside the call is not wiped out afterwards.
void MeasurementRecorder::giveUp(log::LogError error) {
  // From here on the host measures without the log; the report is made once.
  if (!waiting_.empty()) {
    error.message +=
        "; " + std::to_string(waiting_.size()) + " readings or records that waited for it are not in the log";
  }
  for (const Entry& e : waiting_) note(e);
  waiting_.clear();
  log_ = nullptr;
  session_.reset();
  download_.reset();
  retryAtMs_.reset();
  if (problem_) problem_(error);
}

// An empty result means no error, not that a row exists: with no session noted yet there is
// nothing to begin. Callers look at session_ again for that reason.
std::optional<log::LogError> MeasurementRecorder::ensureSession() {
  if (session_ || !currentSession_) return std::nullopt;
  const auto started = log_->beginSession(*currentSession_);
  if (!started.ok()) return started.error;
  session_ = started.value;
  return std::nullopt;
}

// The session row comes first because the download row needs its id. For a log set in
// mid-download, the next record makes both rows here and is then appended.
std::optional<log::LogError> MeasurementRecorder::ensureDownload() {
  if (download_ || !currentDownload_) return std::nullopt;
  if (auto failed = ensureSession()) return failed;
  if (!session_) return std::nullopt;
  // A log that came in the middle gets the rest of the download under a row of its own.
  const auto begun = log_->beginDownload(*session_, *currentDownload_);
  if (!begun.ok()) return begun.error;
  download_ = begun.value;
  return std::nullopt;
}

// An entry that met a busy log is applied again from the start, so each branch must bear
// repetition. The start branches note first because the ensure functions read what note() stores.
// A reading without a session, or a record without a download, counts as done and is dropped.
std::optional<log::LogError> MeasurementRecorder::apply(const Entry& entry) {
  return std::visit(Overloaded{
                        [&](const log::SessionStart&) -> std::optional<log::LogError> {
                          note(entry);
                          session_.reset();
                          download_.reset();
                          return ensureSession();
                        },
                        [&](const log::LiveReading& r) -> std::optional<log::LogError> {
                          if (auto failed = ensureSession()) return failed;
                          if (!session_) return std::nullopt;
                          return log_->appendReading(*session_, r).error;
                        },
                        [&](const log::DownloadStart&) -> std::optional<log::LogError> {
                          note(entry);
                          download_.reset();
                          return ensureDownload();
                        },
                        [&](const log::StoredRecord& r) -> std::optional<log::LogError> {
                          if (auto failed = ensureDownload()) return failed;
                          if (!download_) return std::nullopt;
                          return log_->appendRecord(*download_, r).error;
                        },
                        [&](const DownloadEnding& e) -> std::optional<log::LogError> {
                          // The row id is let go only after the ending is written, so a retry
                          // still finds it. A download that never got a row in this log ends
                          // without a write.
                          if (download_) {
                            if (auto failed = log_->endDownload(*download_, e.endedMs, e.end).error) return failed;
                          }
                          note(entry);
                          download_.reset();
                          return std::nullopt;
                        },
                    },
                    entry);
}

// Without a log the entry is only noted. Otherwise it joins the back of the queue even when the
// log is free, so it cannot overtake earlier writes.
void MeasurementRecorder::submit(Entry entry) {
  if (log_ == nullptr) {
    note(entry);
    return;
  }
  if (waiting_.size() >= kMaxWaiting) {
    giveUp(log::LogError{"keep the writes for a busy log",
                         "the log stayed busy too long (" + std::to_string(kMaxWaiting) + " writes waiting)"});
    note(entry);
    return;
  }
  waiting_.push_back(std::move(entry));
  retryWaiting();
}

void MeasurementRecorder::retryWaiting() {
  if (log_ == nullptr || waiting_.empty()) return;
  // A set retry time means the last try met a busy log. Found busy at 5000 ms, it is left alone
  // until 6000 ms and then tried with the short wait.
  const bool retrying = retryAtMs_.has_value();
  if (retrying && clock_() < *retryAtMs_) return;
  drain(retrying);
}

// An entry leaves the queue only after apply() succeeded, so a busy log loses nothing. With 1200
// entries waiting and a free log, three calls write 500, 500 and 200.
void MeasurementRecorder::drain(bool retrying) {
  std::optional<ShortBusyWait> shortWait;
  if (retrying) shortWait.emplace(*log_, kRetryWaitMs);
  std::size_t written = 0;
  while (log_ != nullptr && !waiting_.empty() && written < kWritesPerCall) {
    const std::optional<log::LogError> error = apply(waiting_.front());
    if (!error) {
      waiting_.pop_front();
      ++written;
      retryAtMs_.reset();
      continue;
    }
    switch (error->kind) {
      case log::LogErrorKind::kBusy: retryAtMs_ = clock_() + kRetryAfterMs; return;
      case log::LogErrorKind::kGone: {
        // The handler may replace the log (and end the old one): the old one is left first.
        shortWait.reset();
        log::MeasurementLog* const before = log_;
        if (problem_) problem_(*error);
        // The same pointer means the handler gave no replacement; null means setLog() has already
        // emptied the queue.
        if (log_ == before || log_ == nullptr) {
          // Said already: given up without a second report.
          const ProblemHandler said = std::exchange(problem_, nullptr);
          giveUp(*error);
          problem_ = said;
          return;
        }
        continue;  // into the new log, from the same entry
      }
      case log::LogErrorKind::kFailed: giveUp(*error); return;
    }
  }
}

// Clearing the retry time skips the pause, and drain(false) keeps the log's full wait. The loop is
// needed because one drain stops after kWritesPerCall entries.
void MeasurementRecorder::finish() {
  if (log_ == nullptr || waiting_.empty()) return;
  retryAtMs_.reset();
  while (log_ != nullptr && !waiting_.empty()) {
    const std::size_t before = waiting_.size();
    drain(false);
    // Every successful write clears this, so if it is set the latest write met a busy log.
    if (retryAtMs_) {
      giveUp(log::LogError{"write what waited for a busy log", "the log is still busy at the end"});
      return;
    }
    // Ends the loop when a pass took nothing off the queue, which would otherwise repeat forever.
    if (waiting_.size() == before) return;
  }
}

// The session changes only when this entry reaches the front, so writes queued earlier still go to
// the session before.
void MeasurementRecorder::linked(const std::string& port, const std::string& devicePath) {
  submit(log::SessionStart{clock_(), port, devicePath});
}

// The time is kept even with logging off, and the call then still serves as a tick for older
// waiting writes.
void MeasurementRecorder::liveReply(const RxBuffer& RxBuf, std::size_t length) {
  const log::TimeMs at = clock_();
  lastLiveMs_ = at;
  if (!liveLogging_) {
    retryWaiting();
    return;
  }
  submit(log::liveReadingOf(RxBuf, length, at));
}

void MeasurementRecorder::downloadStarted(int memory, int count) {
  // The ending is queued ahead of the new start, so it closes the old download's row and not the
  // new one's.
  if (running_) downloadEnded(log::DownloadEnd::kAbandoned);
  running_ = true;
  submit(log::DownloadStart{clock_(), memory, count});
}

void MeasurementRecorder::recordReply(const RxBuffer& RxBuf, std::size_t length) {
  log::StoredRecord record = log::storedRecordOf(RxBuf, length);
  // Stamped on arrival, so a record that waits for a busy log keeps the time it was received.
  record.hostTimeMs = clock_();
  submit(std::move(record));
}

void MeasurementRecorder::downloadEnded(log::DownloadEnd end) {
  // Makes a second ending, or one without a start, do nothing.
  if (!running_) return;
  running_ = false;
  submit(DownloadEnding{clock_(), end});
}

}  // namespace varnodek
