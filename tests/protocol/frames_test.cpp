// Request frames: every kind as golden bytes, the record-number split, and the
// instrument-side parser.
#include <gtest/gtest.h>

#include "hex.h"
#include "protocol/frames.h"

using namespace varnodek;

// Checks requests in both directions. The builder functions return RequestFields, frame() turns
// those into eight wire bytes with the CRC in the last two, and parseRequest turns such bytes back
// into fields. The golden strings hold the builders to fixed bytes, while the parser tests feed it
// frames made by frame(), so they show that the two agree rather than what the bytes are.
struct FrameCase {
  const char* name;
  RequestFields fields;
  const char* hex;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class RequestFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RequestFrameTest, BuildsGoldenBytes) {
  EXPECT_EQ(hexText(GetParam().fields.frame()), GetParam().hex);
}

// In record300C the number 300 is 0x012C and travels as 01 2C; in clock2 the values 29 and 42
// travel as 1D 2A.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, RequestFrameTest,
    ::testing::Values(FrameCase{"link", linkRequest(1), "01 01 00 00 A5 5A C7 61"},
                      FrameCase{"counts", countsRequest(1), "01 02 00 02 00 00 D9 CA"},
                      FrameCase{"record300C", recordRequest(1, 2, 300), "01 03 00 02 01 2C E4 47"},
                      FrameCase{"live", liveRequest(1), "01 04 00 00 00 01 31 CA"},
                      FrameCase{"clock0", clockRequest(1, 0, 21, 1), "01 05 00 00 15 01 02 9A"},
                      FrameCase{"clock1", clockRequest(1, 1, 30, 3), "01 05 00 01 1E 03 D5 AB"},
                      FrameCase{"clock2", clockRequest(1, 2, 29, 42), "01 05 00 02 1D 2A E4 85"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestFrame, RecordNumberSplitsHighThenLow) {
  struct Case { int number; std::uint8_t dat1, dat0; };
  // 300 is 1 * 256 + 44, and 65535 is the largest number two bytes hold.
  for (const Case c : {Case{1, 0, 1}, Case{255, 0, 255}, Case{256, 1, 0}, Case{300, 1, 44}, Case{65535, 255, 255}}) {
    const auto f = recordRequest(1, 9, c.number);
    EXPECT_EQ(f.Addr0, 9);
    EXPECT_EQ(f.Dat1, c.dat1) << c.number;
    EXPECT_EQ(f.Dat0, c.dat0) << c.number;
  }
}

TEST(RequestFrame, ParseReadsBackWhatWasBuilt) {
  const auto fields = recordRequest(1, 2, 300);
  const auto frame = fields.frame();
  const auto parsed = parseRequest(frame);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, fields);
  // data() joins the two bytes again: 1 * 256 + 44.
  EXPECT_EQ(parsed->data(), 300);
}

TEST(RequestFrame, ParseRejectsBadCrcAndWrongLength) {
  auto frame = liveRequest(1).frame();
  // Flips one bit of the CRC (CA becomes CB) and leaves the payload intact, so the refusal can
  // come only from the CRC check.
  frame[7] ^= 0x01;
  EXPECT_FALSE(parseRequest(frame).has_value());
  const auto good = liveRequest(1).frame();
  EXPECT_FALSE(parseRequest(std::span<const std::uint8_t>(good.data(), 7)).has_value());
}
