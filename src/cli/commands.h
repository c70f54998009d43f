// The verbs of varnodek-cli; each returns its exit code and has said why on stderr.
#pragma once

#include "cli/cli_options.h"

namespace varnodek::cli {

int runPorts(const CliOptions& options);
int runCounts(const CliOptions& options);
int runDownload(const CliOptions& options);
int runLive(const CliOptions& options);
int runSetClock(const CliOptions& options);
int runLog(const CliOptions& options);
int runCells(const CliOptions& options);
int runRounds(const CliOptions& options);
int runLabels(const CliOptions& options);
int runReport(const CliOptions& options);

}  // namespace varnodek::cli
