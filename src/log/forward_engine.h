// Shipping the bench's log to the server: what the server does not have yet is read from the
// bench's SQLite file in one snapshot and stored on the server in one transaction, every row
// under (bench, local id), so a batch sent twice stores nothing twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "log/battery_records.h"
#include "log/measurement_log.h"
#include "log/pg_problem.h"
#include "log/pg_store.h"

namespace varnodek::log::forward {

// Rows a batch may hold of each kind: big enough that a backlog drains in few transactions,
// small enough that a batch's rows sit in memory comfortably (a reading is under 100 bytes).
inline constexpr int kBatchRows = 5000;

// How far the forwarding is, as the status bar and the command line say it.
enum class ForwardState : std::uint8_t {
  kSynced = 0,   // the server holds everything the bench has logged
  kOffline,      // the server cannot be reached (or the last batch broke off); pending rows wait
  kError,        // the server answers but refuses (a newer schema, a rejected row): the line says why
  kOnline,       // the last step reached the server, and rows are still to go (a backlog, new commits)
};

struct ForwardStatus {
  ForwardState state = ForwardState::kOffline;
  std::int64_t pending = 0;  // rows and changes not yet on the server
  std::string line;          // the problem in one line, empty when synced
  pg::ServerProblem problem = pg::ServerProblem::kNone;
};

// With no server to forward to: drops the outbox's changes of rows the server has never taken
// (each such row goes whole, as it is then, when it is first sent), so a bench that never
// forwards does not keep a change for every download's end and capture taken back. Changes of
// rows a server already holds stay for when it is configured again.
LogStatus dropChangesOfUnsentRows(const std::string& logPath);

// One bench's log and one server, driven a step at a time by its caller (the forwarder's
// thread, or a test). Not for two threads at once.
class ForwardEngine {
 public:
  ForwardEngine(std::string logPath, std::string conninfo, pg::BenchIdentity bench);
  ~ForwardEngine();
  ForwardEngine(const ForwardEngine&) = delete;
  ForwardEngine& operator=(const ForwardEngine&) = delete;

  // Connects when not connected (bringing the server's schema up and recording the bench),
  // then ships one batch. The value is the rows and changes the batch held: 0 when there was
  // nothing to ship. An error leaves the bench's log as it was: the same rows go next time.
  pg::ServerResult<std::int64_t> step(TimeMs nowMs);
  // The rules for the combined grades of the summaries the server works out again (on this
  // engine's thread only); without them those grades are marked stale.
  void setGrader(std::shared_ptr<BatteryGrader> grader);
  // Steps until nothing is left or a step fails.
  pg::ServerResult<std::int64_t> drain(TimeMs nowMs);

  // Rows and changes of the bench's log the server has not acknowledged.
  LogResult<std::int64_t> pending();
  bool connected() const;
  // Drops the connection (after a failure, so the next step connects again).
  void disconnect();
  // The server process of the connection (for tests that end it), 0 when not connected.
  int backendPid() const;
  // From any thread: the engine is to stop. A connect in progress is abandoned, a statement
  // waiting on the server has its connection cut, and every step after it fails at once.
  void requestStop();
  // Runs before the batch's server transaction is committed (tests end the connection there).
  void setBeforeCommit(std::function<void()> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnodek::log::forward
