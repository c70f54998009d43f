// Open, report and reopen. The texts say what happened to the file, so an operator knows
// the old log is safe and where it is.
#include "ui/log_keeper.h"

#include <QDateTime>

namespace varnodek {

namespace {

QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Said after every reason: the operator learns the host goes on.
QString carryOn() { return LogKeeper::tr("测量照常进行，但不写入测量记录。"); }

// What the operator can do about a log this user may not write.
QString remedyText(const log::OpenedLog& opened) {
  const QString path = fromUtf8(opened.remedyPath);
  switch (opened.remedy) {
    case log::OpenRemedy::kNone: break;
    case log::OpenRemedy::kMakeFolderWritable:
      return LogKeeper::tr("请让当前用户可以写入文件夹 %1（例如 chmod u+w），然后重新打开测量记录。").arg(path);
    case log::OpenRemedy::kMakeFileWritable:
      return LogKeeper::tr("文件 %1 对当前用户只读：请让它可写（例如 chmod u+w），然后重新打开测量记录。").arg(path);
  }
  return {};
}

}  // namespace

LogKeeper::LogKeeper(std::filesystem::path path) : path_(std::move(path)) {}

LogKeeper::~LogKeeper() = default;

void LogKeeper::report(const QString& text, bool mustBeSeen) {
  problem_ = text;
  if (shown_) shown_(text, mustBeSeen);
}

log::MeasurementLog* LogKeeper::open() {
  if (log_ && !failed_ && !log_->gone()) return log_.get();
  if (log_ && !failed_) return replaceGone();
  retired_.reset();
  log_.reset();
  return openFile(false);
}

log::MeasurementLog* LogKeeper::replaceGone() {
  retired_ = std::move(log_);
  failed_ = false;
  const QString where = pathText(path_);
  log::MeasurementLog* log = openFile(true);
  // Said after what the open found, so a working new log is what the operator reads.
  if (log != nullptr) {
    report(tr("测量记录文件 %1 已被删除或替换：已在原处新建测量记录，此后的数据写入新文件。").arg(where), true);
  }
  return log;
}

log::MeasurementLog* LogKeeper::openFile(bool mustBeSeen) {
  failed_ = false;
  log::OpenedLog opened = log::openSqliteLog(path_.string(), QDateTime::currentMSecsSinceEpoch());
  const QString where = pathText(path_);
  const QString detail = fromUtf8(opened.detail);
  switch (opened.problem) {
    case log::OpenProblem::kNone: problem_.clear(); break;
    case log::OpenProblem::kCorruptMovedAside:
      // Not a failure: the log works again, and the operator learns where the old one is.
      report(tr("测量记录已损坏，已移至 %1，并新建了测量记录。").arg(fromUtf8(opened.movedAside)), mustBeSeen);
      break;
    case log::OpenProblem::kNotALog:
      report(tr("测量记录文件 %1 不是测量记录，未作改动。").arg(where) + carryOn(), mustBeSeen);
      break;
    case log::OpenProblem::kNewerSchema:
      report(tr("测量记录 %1 由更新版本的程序建立，未作改动。").arg(where) + carryOn(), mustBeSeen);
      break;
    case log::OpenProblem::kCannotOpen:
    case log::OpenProblem::kDamaged:
      // The detail names the file and the system's reason.
      report(tr("无法打开测量记录 %1。").arg(detail) + remedyText(opened) + carryOn(), mustBeSeen);
      break;
  }
  log_ = std::move(opened.log);
  return log_.get();
}

void LogKeeper::writeFailed(const log::LogError& error) {
  failed_ = true;
  report(tr("写入测量记录失败: %1。").arg(fromUtf8(error.message)) + carryOn(), true);
}

}  // namespace varnodek
