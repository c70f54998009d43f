// Two benches' rows on one server, as their forwarders leave them, and a bench's own log beside
// them: a session with live readings, a download, and a sorting session whose captures include
// one battery both benches measured. For the tests of what the windows and the command line read.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "log/measurement_log.h"
#include "log/pg_store.h"
#include "log/stored_reply.h"
#include "support/sample_record.h"

namespace varnodek::testing {

inline const log::pg::BenchIdentity kBenchOne{"6f1c2a3e-0000-4000-8000-000000000001", "一号台"};
inline const log::pg::BenchIdentity kBenchTwo{"6f1c2a3e-0000-4000-8000-000000000002", "Bench 2"};
// Captured at both benches; each bench also captures one cell of its own.
inline constexpr const char* kSharedCell = "SHARED-7";

// The rows of one bench, starting at atMs, through the given store; "" or what failed.
inline std::string writeBenchRows(log::MeasurementLog& store, const std::string& port, const std::string& ownCell,
                                  log::TimeMs atMs, const std::string& profileJson = "{}") {
  const auto failed = [](const char* what, const std::optional<log::LogError>& e) {
    return std::string(what) + ": " + (e ? e->message : "");
  };
  const auto session = store.beginSession({atMs, port, "/dev/ttyUSB0"});
  if (!session.ok()) return failed("session", session.error);
  for (int i = 0; i < 3; ++i) {
    log::LiveReading r;
    r.hostTimeMs = atMs + 100 + i;
    r.verdict = 1;
    if (auto done = store.appendReading(session.value, r); !done.ok()) return failed("reading", done.error);
  }
  const auto download = store.beginDownload(session.value, {atMs + 200, 2, 2});
  if (!download.ok()) return failed("download", download.error);
  for (int n = 1; n <= 2; ++n) {
    // A whole reply, so the windows show it as the bench stored it.
    const std::vector<std::uint8_t> reply = encodeRecordReply(1, sampleRecord(n));
    RxBuffer buf{};
    std::copy(reply.begin(), reply.end(), buf.begin());
    log::StoredRecord record = log::storedRecordOf(buf, reply.size());
    record.hostTimeMs = atMs + 200 + n;
    if (auto done = store.appendRecord(download.value, record); !done.ok()) return failed("record", done.error);
  }
  if (auto done = store.endDownload(download.value, atMs + 300, log::DownloadEnd::kComplete); !done.ok())
    return failed("end", done.error);
  const auto sorting = store.beginSortSession({"分选 " + port, profileJson, atMs + 400});
  if (!sorting.ok()) return failed("sort session", sorting.error);
  int k = 0;
  for (const std::string& cell : std::vector<std::string>{kSharedCell, ownCell}) {
    log::Capture c;
    c.cellId = cell;
    c.capturedMs = atMs + 500 + ++k;
    c.resistanceMilliohm = 20 + k;
    c.voltageVolt = 3.6;
    c.grade = "A";
    if (auto done = store.appendCapture(sorting.value, c); !done.ok()) return failed("capture", done.error);
  }
  return {};
}

// The reading bench's own log beside the server's: a session on COM9 and its own capture of
// the shared battery (30 mΩ); "" or what failed.
inline std::string writeOwnBenchRows(log::MeasurementLog& local) {
  if (!local.beginSession({1'766'000'000'000, "COM9", ""}).ok()) return "own session";
  const auto sorting = local.beginSortSession({"本机分选", "{}", 1'766'000'000'100});
  if (!sorting.ok()) return "own sort session";
  log::Capture c;
  c.cellId = kSharedCell;
  c.capturedMs = 1'766'000'000'200;
  c.resistanceMilliohm = 30;
  c.voltageVolt = 3.5;
  if (!local.appendCapture(sorting.value, c).ok()) return "own capture";
  return {};
}

// Both benches' rows on the server at conninfo (bench two's later); "" or what failed.
inline std::string writeTwoBenches(const std::string& conninfo, const std::string& profileJson = "{}") {
  int n = 0;
  for (const auto* bench : {&kBenchOne, &kBenchTwo}) {
    auto opened = log::pg::openServerStore(conninfo, *bench, 1000);
    if (!opened.ok()) return "open: " + opened.error->message;
    ++n;
    const std::string problem = writeBenchRows(*opened.value, "COM" + std::to_string(n), "OWN-" + std::to_string(n),
                                               1'767'000'000'000 + n * 3'600'000, profileJson);
    if (!problem.empty()) return problem;
  }
  return {};
}

// The first block of the string a round measures.
inline constexpr const char* kRoundBlock = "站1-组1-001";

// Through the given store, a round on its string 站1/组1 of two blocks, each taken once (block
// n at firstMilliohm + (n - 1) / 10); "" or what failed.
inline std::string writeRound(log::MeasurementLog& store, log::TimeMs atMs, double firstMilliohm) {
  log::MaintenanceRounds* rounds = store.maintenanceRounds();
  if (rounds == nullptr) return "no rounds";
  const auto site = rounds->addSite({"站1", "路1", "", atMs});
  if (!site.ok()) return "site: " + site.error->message;
  log::StringRecord string;
  string.site = site.value;
  string.name = "组1";
  string.blockCount = 2;
  string.blockModel = "GFM-100";
  string.createdMs = atMs;
  const auto made = rounds->addString(string);
  if (!made.ok()) return "string: " + made.error->message;
  const auto round = rounds->beginRound({made.value, atMs + 100, "Li"});
  if (!round.ok()) return "round: " + round.error->message;
  for (int position = 1; position <= 2; ++position) {
    const log::BlockTake take{position, atMs + 100 + position, firstMilliohm + (position - 1) / 10.0, 2.2, 25.0, false};
    if (auto done = rounds->addTake(round.value, take, 2); !done.ok()) return "take: " + done.error->message;
  }
  return {};
}

// Bench two's round (its first block at 3.3 mΩ) on the server at conninfo; "" or what failed.
inline std::string writeBenchTwoRound(const std::string& conninfo) {
  auto opened = log::pg::openServerStore(conninfo, kBenchTwo, 1000);
  if (!opened.ok()) return "open: " + opened.error->message;
  return writeRound(*opened.value, 1'767'100'000'000, 3.3);
}

}  // namespace varnodek::testing
