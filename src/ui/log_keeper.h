// The window's hold on the measurement log: opens it at start, says once why it cannot
// (the host then measures without it), tries again when the operator asks for it, and makes a
// new log at the path when the file was deleted or replaced under it.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "log/measurement_log.h"
#include "log/sqlite_log.h"

namespace varnodek {

class LogKeeper {
  Q_DECLARE_TR_FUNCTIONS(LogKeeper)

 public:
  // Called with the text for the operator whenever the log becomes unavailable or is
  // replaced; mustBeSeen for what happened while the host ran (a write failed for good, the
  // file went), which the window keeps in view until the operator has seen it.
  using ProblemShown = std::function<void(const QString& text, bool mustBeSeen)>;

  explicit LogKeeper(std::filesystem::path path);
  ~LogKeeper();

  void setProblemShown(ProblemShown shown) { shown_ = std::move(shown); }

  // Opens the log if it is not open, a write failed or its file is gone; the log, or null.
  log::MeasurementLog* open();
  // The file was deleted or replaced while open: a new log at the path, or null. The old
  // object lives on until the next open, for whoever still holds it.
  log::MeasurementLog* replaceGone();
  // The open log, null when there is none.
  log::MeasurementLog* current() const { return log_.get(); }
  // Why there is no log (empty when there is one), or what happened at the last open.
  const QString& problem() const { return problem_; }
  const std::filesystem::path& path() const { return path_; }

  // A write failed: the log is given up until the next open().
  void writeFailed(const log::LogError& error);
  bool failed() const { return failed_; }

 private:
  void report(const QString& text, bool mustBeSeen = false);
  // Opens the file at the path and says what that found; the new log, or null.
  log::MeasurementLog* openFile(bool mustBeSeen);

  std::filesystem::path path_;
  std::unique_ptr<log::MeasurementLog> log_;
  std::unique_ptr<log::MeasurementLog> retired_;
  QString problem_;
  bool failed_ = false;
  ProblemShown shown_;
};

}  // namespace varnodek
