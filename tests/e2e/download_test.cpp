// History downloads from the simulator into the window's table: whole memories, one past
// record 255, and the same on a line that loses, damages, splits and repeats replies.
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
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kFaultyLine = {"--records", "A=60,C=40", "--seed",      "7",   "--drop",  "0.2",
                                              "--corrupt", "0.1",       "--duplicate", "0.1", "--split", "0.05"};

class DownloadTest : public HostOnSimTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, EveryRecordLandsOnceInItsRow) {
  const DownloadCase& c = GetParam();
  startSim(c.flags);
  startHost();
  waitLinked();
  ASSERT_EQ(state().MemCount[static_cast<std::size_t>(c.memory)], c.count);

  startDownload(c.memory);
  if (c.faulty) controller().Readdata().setInterval(kFaultyResendMs);
  ASSERT_TRUE(waitDownloadDone());

  expectTableHolds(c.seed, c.memory, c.count);
  EXPECT_TRUE(shown("StringGrid1"));
  EXPECT_EQ(state().Reading, 0);
  EXPECT_FALSE(controller().Readdata().isActive());
  // A slow machine may resend on a clean line too; on the faulty one resends are certain.
  RecordProperty("record_requests", recordRequestsWritten());
  if (c.faulty) {
    EXPECT_GT(recordRequestsWritten(), c.count) << "no record needed a resend";
    // Which faults a run meets depends on the seed and on how many replies went before.
    for (const char* fault : {"drop", "corrupt", "split", "duplicate"})
      RecordProperty(fault, static_cast<int>(faultsLogged(fault)));
    // Each came in whole and valid, and none took a row (the table above is exact).
    RecordProperty("stale_record_replies", staleRecordReplies);
  }
}

INSTANTIATE_TEST_SUITE_P(Memories, DownloadTest,
                         ::testing::Values(DownloadCase{"MemoryA", {}, sim::kDefaultSeed, 0, 120, false},
                                           DownloadCase{"MemoryCPastRecord255", {}, sim::kDefaultSeed, 2, 300, false},
                                           DownloadCase{"MemoryAOnAFaultyLine", kFaultyLine, 7, 0, 60, true},
                                           DownloadCase{"MemoryCOnAFaultyLine", kFaultyLine, 7, 2, 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::e2e
