// The store on a PostgreSQL server shared by several benches: the MeasurementLog and its
// BatteryRecords, every row written under this bench's ID, every list gathering all benches.
#pragma once

#include <memory>
#include <string>

#include "log/measurement_log.h"
#include "log/pg_problem.h"

namespace varnodek::log::pg {

// Who writes: a UUID made on the bench's first use, and the name its operator gave it.
struct BenchIdentity {
  std::string id;    // "6f1c..." in the canonical text form
  std::string name;  // shown beside its rows in every bench's lists
  // The machine it runs on and its host name; empty: this one's (thisMachine, thisHost).
  std::string machine{};
  std::string host{};
};

// What tells this machine from another: its systemd machine ID (/etc/machine-id, or D-Bus's
// copy), made once when the system was installed and kept across renames; the host name when
// there is none.
std::string thisMachine();
std::string thisHost();

class Connection;

// Records the bench, its name, when it was last seen and the machine it forwards from. A bench
// ID the server knows from another machine is refused (kBenchElsewhere, the other host named)
// and nothing of the bench's record changes: a settings folder copied to a second bench must
// not merge the two benches' rows silently.
ServerResult<bool> registerBench(Connection& db, const BenchIdentity& bench, TimeMs nowMs);

// Connects, brings the server's schema up to this program's (refused with kNewerSchema when
// the server's is newer, the server left as it is), records the bench and its name, and marks
// this bench's downloads left without an end interrupted (other benches' are theirs). One
// store is for one thread. After a lost connection the next call connects again.
ServerResult<std::unique_ptr<MeasurementLog>> openServerStore(const std::string& conninfo, const BenchIdentity& bench,
                                                              TimeMs nowMs);

// --- reading every bench's rows (the windows and the command line) ---

// Connects within timeoutMs and brings the server's schema up to this program's (a newer one is
// refused with kNewerSchema), and nothing else: no bench is recorded, no row is written or
// marked. The store lists every bench's rows with their bench's name; its writes fail as
// values, since what a bench writes goes to its own log first and the forwarder ships it.
ServerResult<std::unique_ptr<MeasurementLog>> openServerReader(const std::string& conninfo, int timeoutMs);

}  // namespace varnodek::log::pg
