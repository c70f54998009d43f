// What the windows say about the server, translated: why it cannot be used, and how far the
// forwarding is ("服务器：已同步", "服务器离线，N 条待上传", "服务器：在线，N 条待上传", the error).
#pragma once

#include <QString>
#include <string>

#include "log/forward_engine.h"
#include "log/pg_problem.h"

namespace varnodek {

// The operator's words for each class.
QString serverProblemText(log::pg::ServerProblem problem);
// The class's words and libpq's or the server's line: "身份验证失败：password authentication ..."
QString serverProblemLine(log::pg::ServerProblem problem, const std::string& line);
// The status bar's words for the forwarder's state.
QString serverStatusText(const log::forward::ForwardStatus& status);
// A window that reads every bench's data shows the bench's own instead, and says why.
QString serverFallbackText(log::pg::ServerProblem problem, const std::string& line);

}  // namespace varnodek
