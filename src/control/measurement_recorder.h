// Hands every accepted live reading and downloaded record to the measurement log the
// moment it is accepted. Without a log, or after a write failed, it records nothing and
// says so once; the window may hand it a reopened log later.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "log/measurement_log.h"
#include "protocol/reply.h"

namespace varnodek {

class MeasurementRecorder {
 public:
  using Clock = std::function<log::TimeMs()>;
  // Called once when a write fails: the step and the database's reason.
  using ProblemHandler = std::function<void(const log::LogError& error)>;

  MeasurementRecorder();

  // Not owned; null means no log. A new log starts a new session row when the host is
  // already linked, so readings from now on have a session to belong to.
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

  bool downloadRunning() const { return running_.has_value(); }
  std::optional<log::RowId> sessionId() const { return session_; }
  std::optional<log::RowId> downloadId() const { return download_; }

 private:
  bool ensureSession();
  bool ensureDownload();
  void failed(const log::LogError& error);

  // The download the host is running, whether or not the log has its row yet.
  struct RunningDownload {
    int memory = 0;
    int count = 0;
    log::TimeMs startedMs = 0;
  };

  log::MeasurementLog* log_ = nullptr;
  Clock clock_;
  ProblemHandler problem_;
  bool liveLogging_ = true;
  std::optional<std::string> port_, devicePath_;
  std::optional<log::RowId> session_;
  std::optional<RunningDownload> running_;
  std::optional<log::RowId> download_;
};

// The numbers and raw bytes of an accepted reply, as the log keeps them.
log::LiveReading liveReadingOf(const RxBuffer& RxBuf, std::size_t length, log::TimeMs hostTimeMs);
log::StoredRecord storedRecordOf(const RxBuffer& RxBuf, std::size_t length);

}  // namespace varnodek
