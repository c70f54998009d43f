// History downloads from the simulator into the window's table: whole memories, one past
// record 255, and the same on a line that loses, damages, splits, repeats and delays replies.
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace varnodek::e2e {
namespace {

// Resends come sooner than the host's second, but only after a split reply's second half
// (200 ms later) has come in and gone quiet: each resend meets a line clear of that reply.
constexpr int kFaultyResendMs = 400;

struct DownloadCase {
  const char* name;
  std::vector<std::string> flags;
  std::uint64_t seed;
  int memory;
  int count;
  bool faulty;
  // One row written out as the operator reads it: the other rows are checked against the
  // simulator's texts, which go through the same decoders as the host's.
  int pinnedRow;
  RecordTexts pinnedTexts;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

// Late replies come after the resend of their request, so its answer and the late one
// both reach the host. Seed 29 puts every kind of fault among the first forty replies.
constexpr std::uint64_t kFaultySeed = 29;
const std::vector<std::string> kFaultyLine = {"--records", "A=60,C=40", "--seed",      "29",  "--drop",  "0.2",
                                              "--corrupt", "0.1",       "--duplicate", "0.1", "--split", "0.05",
                                              "--late",    "500",       "--late-rate", "0.1"};
const char* const kFaults[] = {"drop", "corrupt", "split", "duplicate", "late"};

class DownloadTest : public HostOnSimTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, EveryRecordLandsOnceInItsRow) {
  const DownloadCase& c = GetParam();
  startSim(c.flags);
  startHost();
  waitLinked();
  ASSERT_EQ(state().MemCount[static_cast<std::size_t>(c.memory)], c.count);

  const std::size_t logAtStart = sim->log().size();
  startDownload(c.memory);
  if (c.faulty) controller().Readdata().setInterval(kFaultyResendMs);
  ASSERT_TRUE(waitDownloadDone());

  expectTableHolds(c.seed, c.memory, c.count);
  std::array<std::string, kGridColumns> pinned, inTable;
  pinned[0] = std::to_string(c.pinnedRow);
  std::copy(c.pinnedTexts.begin(), c.pinnedTexts.end(), pinned.begin() + 1);
  for (int col = 0; col < kGridColumns; ++col)
    inTable[static_cast<std::size_t>(col)] = std::string(window->cells().cell(col, c.pinnedRow));
  EXPECT_EQ(inTable, pinned) << "row " << c.pinnedRow;
  // Each record went into the table once, in order: no reply, however it came, added a
  // row twice or wrote over one already there.
  std::vector<int> eachOnce(static_cast<std::size_t>(c.count));
  std::iota(eachOnce.begin(), eachOnce.end(), 1);
  EXPECT_EQ(window->rowsAdded, eachOnce);

  EXPECT_TRUE(shown("StringGrid1"));
  EXPECT_EQ(state().Reading, 0);
  EXPECT_FALSE(controller().Readdata().isActive());
  // A slow machine may resend on a clean line too; on the faulty one resends are certain.
  RecordProperty("record_requests", recordRequestsWritten());
  if (c.faulty) {
    EXPECT_GT(recordRequestsWritten(), c.count) << "no record needed a resend";
    // The download met every fault the line was given (the seed fixes which replies).
    for (const char* fault : kFaults) {
      const std::size_t n = faultsLogged(fault, logAtStart);
      RecordProperty(fault, static_cast<int>(n));
      EXPECT_GT(n, 0u) << "no reply was hit by " << fault;
    }
    // Each came in whole and valid, and none took a row (the table above is exact).
    RecordProperty("stale_record_replies", staleRecordReplies);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memories, DownloadTest,
    ::testing::Values(
        DownloadCase{"MemoryA",
                     {},
                     sim::kDefaultSeed,
                     0,
                     120,
                     false,
                     1,
                     {"1", "21-6-12", "8:3:1", " 161.86", " 8.52", " 0.6", "20000", "15000", "800", "Warning"}},
        DownloadCase{"MemoryCPastRecord255",
                     {},
                     sim::kDefaultSeed,
                     2,
                     300,
                     false,
                     256,
                     {"256", "23-7-15", "2:33:49", " 124.78", " 9.55", " 25.3", "20000", "15000", "800", "Pass"}},
        DownloadCase{"MemoryAOnAFaultyLine",
                     kFaultyLine,
                     kFaultySeed,
                     0,
                     60,
                     true,
                     60,
                     {"60", "21-9-1", "17:50:18", " 12.688", " 3.988", " 17.9", "27000", "22000", "3400", "Pass"}},
        // Range code 3: whole ohms.
        DownloadCase{"MemoryCOnAFaultyLine",
                     kFaultyLine,
                     kFaultySeed,
                     2,
                     40,
                     true,
                     1,
                     {"1", "22-10-5", "8:8:29", " 9", " 3.211", " 27.6", "25", "15", "2900", "Pass"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
