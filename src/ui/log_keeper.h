// The window's hold on the measurement log: opens it at start, says once why it cannot
// (the host then measures without it), and tries again when the operator asks for it.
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
  // Called with the text for the operator whenever the log becomes unavailable.
  using ProblemShown = std::function<void(const QString& text)>;

  explicit LogKeeper(std::filesystem::path path);
  ~LogKeeper();

  void setProblemShown(ProblemShown shown) { shown_ = std::move(shown); }

  // Opens the log if it is not open or a write failed; the log, or null.
  log::MeasurementLog* open();
  // The open log, null when there is none.
  log::MeasurementLog* current() const { return log_.get(); }
  // Why there is no log (empty when there is one), or what happened at the last open.
  const QString& problem() const { return problem_; }
  const std::filesystem::path& path() const { return path_; }

  // A write failed: the log is given up until the next open().
  void writeFailed(const log::LogError& error);
  bool failed() const { return failed_; }

 private:
  void report(const QString& text);

  std::filesystem::path path_;
  std::unique_ptr<log::MeasurementLog> log_;
  QString problem_;
  bool failed_ = false;
  ProblemShown shown_;
};

}  // namespace varnodek
