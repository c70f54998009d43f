// The server's classes and the forwarder's state in the operator's words.
#include "records/server_texts.h"

#include <QCoreApplication>

namespace varnodek {

namespace {

// Turns problem classes and forwarding states into translated sentences; this class holds no data
// and only lends tr() its translation context. serverProblemText gives the fixed words,
// serverProblemLine adds the detail to them, and the error status and the fallback notice are both
// built on that line.
class ServerTexts {
  Q_DECLARE_TR_FUNCTIONS(ServerTexts)
};

}  // namespace

using log::pg::ServerProblem;

QString serverProblemText(ServerProblem problem) {
  switch (problem) {
    case ServerProblem::kNone: return ServerTexts::tr("已连接");
    case ServerProblem::kHostNotFound: return ServerTexts::tr("找不到服务器主机");
    case ServerProblem::kRefused: return ServerTexts::tr("服务器拒绝连接（未运行或端口不对）");
    case ServerProblem::kNoAnswer: return ServerTexts::tr("服务器无应答");
    case ServerProblem::kAuthentication: return ServerTexts::tr("身份验证失败");
    case ServerProblem::kTls: return ServerTexts::tr("TLS 加密连接失败");
    case ServerProblem::kNewerSchema: return ServerTexts::tr("服务器的数据库版本比本程序新");
    case ServerProblem::kBenchElsewhere: return ServerTexts::tr("另一台电脑在用本工位的编号");
    // Leaves the switch for the general words below, which also answer a value outside the enum.
    case ServerProblem::kOther: break;
  }
  return ServerTexts::tr("无法使用服务器");
}

QString serverProblemLine(ServerProblem problem, const std::string& line) {
  // Line breaks and runs of blanks become single spaces, so a message of several lines fits on
  // one.
  const QString words = QString::fromStdString(log::pg::problemDetail(problem, line)).simplified();
  // Both arguments go in with one arg() call: chained calls would take a "%1" inside the server's
  // own text for a placeholder.
  return words.isEmpty() ? serverProblemText(problem)
                         : ServerTexts::tr("%1：%2").arg(serverProblemText(problem), words);
}

QString serverStatusText(const log::forward::ForwardStatus& status) {
  switch (status.state) {
    case log::forward::ForwardState::kSynced: return ServerTexts::tr("服务器：已同步");
    case log::forward::ForwardState::kOffline: return ServerTexts::tr("服务器离线，%1 条待上传").arg(status.pending);
    case log::forward::ForwardState::kOnline: return ServerTexts::tr("服务器：在线，%1 条待上传").arg(status.pending);
    case log::forward::ForwardState::kError: break;
  }
  return ServerTexts::tr("服务器：%1").arg(serverProblemLine(status.problem, status.line));
}

QString serverFallbackText(ServerProblem problem, const std::string& line) {
  return ServerTexts::tr("服务器不可用，显示的是本机数据（%1）").arg(serverProblemLine(problem, line));
}

}  // namespace varnodek
