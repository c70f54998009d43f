// The command line and the server: which server (--server, VARNODEK_SERVER, the settings), the
// store the log and cells verbs read from, and what a verb wrote forwarded before the program ends.
#pragma once

#include <chrono>

#include "cli/cli_options.h"
#include "log/read_store.h"

namespace varnodek::cli {

// The forwarding after a verb that wrote gives up after this long and says what is left: a
// script must not hang on a server that is away.
inline constexpr std::chrono::milliseconds kForwardLimit{10000};

// A reading verb's store: every bench's rows from the chosen server, or, when there is none or
// it cannot be used, null (the bench's own log is read; a server that is away is said in one
// line on stderr). Kept for the verb's life.
class ServerReading {
 public:
  explicit ServerReading(const CliOptions& o);
  log::MeasurementLog* store() const { return store_; }

 private:
  log::ReadStore reads_;
  log::MeasurementLog* store_ = nullptr;
};

// The verb wrote to the bench's log, so its rows are forwarded before the program ends.
bool writesLog(const CliOptions& o);

// After a verb that wrote: what the server has not got yet is shipped (within kForwardLimit);
// what stays pending is said on stderr, and with --verbose the status bar's line.
void forwardWritten(const CliOptions& o);

}  // namespace varnodek::cli
