// Hands every accepted live reading and downloaded record to the measurement log the
// moment it is accepted. A log another program holds keeps what comes meanwhile waiting,
// in order, until it is free; a log that fails for good is given up and said once; the
// window may hand it a reopened log later.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "log/measurement_log.h"
#include "protocol/reply.h"

namespace varnodek {

class MeasurementRecorder {
 public:
  using Clock = std::function<log::TimeMs()>;
  // Called when a write failed for good (the log is given up: what was waiting is lost and
  // the message says how much), or with kGone when the file was deleted or replaced: the
  // handler may then give a new log with setLog, and what was waiting goes into that one.
  using ProblemHandler = std::function<void(const log::LogError& error)>;

  // Writes kept for a busy log; one more and the log is given up.
  static constexpr std::size_t kMaxWaiting = 100000;
  // A busy log is tried again this long after it was found busy ...
  static constexpr log::TimeMs kRetryAfterMs = 1000;
  // ... each try waiting this long for the lock, so a log still held does not hold up the line.
  static constexpr int kRetryWaitMs = 50;
  // Waiting writes that go in at one call at most; the rest at the next.
  static constexpr std::size_t kWritesPerCall = 500;

  MeasurementRecorder();

  // Not owned; null means no log. Rows of the log before are not this one's: the session and
  // download in progress get rows of their own in it with their next reading or record.
  void setLog(log::MeasurementLog* log);
  log::MeasurementLog* logInUse() const { return log_; }
  void setClock(Clock clock);
  void setProblemHandler(ProblemHandler handler);
  // Live readings are logged only while this is on; downloads always are.
  void setLiveLogging(bool on) { liveLogging_ = on; }
  bool liveLogging() const { return liveLogging_; }

  // The instrument answered on this port.
  void linked(const std::string& port, const std::string& devicePath);
  // An accepted live reply of `length` bytes in RxBuf.
  void liveReply(const RxBuffer& RxBuf, std::size_t length);
  // A download of `count` records of memory 0..9 began; one still running ends abandoned.
  void downloadStarted(int memory, int count);
  // An accepted record reply, as the table draws it.
  void recordReply(const RxBuffer& RxBuf, std::size_t length);
  // The running download, if any, ended this way.
  void downloadEnded(log::DownloadEnd end);

  // The tick of the waiting writes: tries them again once their time has come. Every other
  // call here does the same; the controller also calls it from its timers.
  void retryWaiting();
  // The way out: the waiting writes get one last try with the log's full wait; what is
  // still not written then is reported as a failure.
  void finish();

  // Writes kept for a busy log.
  std::size_t waiting() const { return waiting_.size(); }
  // The host time of the latest accepted live reply, whether or not the log took it.
  std::optional<log::TimeMs> lastLiveMs() const { return lastLiveMs_; }
  bool downloadRunning() const { return running_; }
  std::optional<log::RowId> sessionId() const { return session_; }
  std::optional<log::RowId> downloadId() const { return download_; }

 private:
  struct DownloadEnding {
    log::TimeMs endedMs = 0;
    log::DownloadEnd end = log::DownloadEnd::kComplete;
  };
  // One write, in the order the host did things.
  using Entry =
      std::variant<log::SessionStart, log::LiveReading, log::DownloadStart, log::StoredRecord, DownloadEnding>;

  void submit(Entry entry);
  // Writes waiting entries from the front: stops when the log is busy or the batch is done.
  void drain(bool retrying);
  // One entry into the log; the error when it failed, with its kind.
  std::optional<log::LogError> apply(const Entry& entry);
  // What an entry says about the host, for the entries that follow it.
  void note(const Entry& entry);
  std::optional<log::LogError> ensureSession();
  std::optional<log::LogError> ensureDownload();
  void giveUp(log::LogError error);

  log::MeasurementLog* log_ = nullptr;
  Clock clock_;
  ProblemHandler problem_;
  bool liveLogging_ = true;
  bool running_ = false;  // a download runs on the host, whatever the log has of it
  std::optional<log::TimeMs> lastLiveMs_;
  // The session and download the entries so far belong to (the latest written or noted) ...
  std::optional<log::SessionStart> currentSession_;
  std::optional<log::DownloadStart> currentDownload_;
  // ... and their rows in the log in use, once made.
  std::optional<log::RowId> session_;
  std::optional<log::RowId> download_;
  std::deque<Entry> waiting_;
  std::optional<log::TimeMs> retryAtMs_;  // set while the log is busy
};

}  // namespace varnodek
