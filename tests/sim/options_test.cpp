// Tests of the simulator's command line: the --records list, every flag in both spellings, the
// defaults, and a clear message for each kind of mistake.
#include "sim/options.h"

#include <gtest/gtest.h>

namespace varnodek::sim {
namespace {

// The result holds ten counts in the order A to J, so A=120 lands at index 0, C=300 at index 2 and
// J=65535, the largest count allowed, at index 9. The lower-case b names memory B, and its written
// 0 comes out the same as the unnamed D to I.
TEST(RecordCountsFlag, NamedMemoriesGetTheirCountsAndTheRestNone) {
  const auto parsed = parseRecordCounts("A=120,b=0,C=300,J=65535");
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_EQ(*parsed.value, (RecordCounts{120, 0, 300, 0, 0, 0, 0, 0, 0, 65535}));
}

// One list that must be refused. The name becomes the end of the test's name, so it may hold only
// letters, digits and underscores, and no two cases may share one.
struct BadList {
  const char* name;
  const char* text;
  const char* says;  // part of the message
};

class BadRecordLists : public ::testing::TestWithParam<BadList> {};

TEST_P(BadRecordLists, AreRejectedWithAReason) {
  const auto parsed = parseRecordCounts(GetParam().text);
  EXPECT_FALSE(parsed);
  EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
}

// A=65536 is one above the largest count. The blank in "A=1, B=2" belongs to the second entry and
// spoils its LETTER=COUNT form; a comma at either end leaves an empty entry, which gets the same
// message. K=1 has the right form, so it is told about the range A..J instead. A=1,a=2 is a repeat
// because case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadRecordLists,
    ::testing::Values(BadList{"Empty", "", "empty"}, BadList{"NoCount", "A", "LETTER=COUNT"},
                      BadList{"EmptyCount", "A=", "not a number"}, BadList{"Word", "A=many", "not a number"},
                      BadList{"Negative", "A=-1", "not a number"}, BadList{"TooMany", "A=65536", "0..65535"},
                      BadList{"Spaces", "A=1, B=2", "LETTER=COUNT"}, BadList{"TrailingComma", "A=1,", "LETTER=COUNT"},
                      BadList{"LeadingComma", ",A=1", "LETTER=COUNT"}, BadList{"MemoryK", "K=1", "A..J"},
                      BadList{"TwoLetters", "AB=1", "LETTER=COUNT"}, BadList{"Twice", "A=1,a=2", "twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, DefaultsArePublishedOnSlot3WithTheDefaultMemories) {
  const auto parsed = parseCommandLine({});
  ASSERT_TRUE(parsed) << parsed.error;
  const SimOptions& o = *parsed.value;
  EXPECT_EQ(o.slot, 3);
  EXPECT_TRUE(o.device.empty());
  EXPECT_EQ(o.instrument.seed, kDefaultSeed);
  EXPECT_EQ(o.instrument.counts, kDefaultRecordCounts);
  EXPECT_FALSE(o.instrument.refuseClockStep);
  // Compares with the struct's own defaults, so this alone would pass whatever they are; the next
  // line pins the reply delay to a number.
  EXPECT_EQ(o.faults, FaultOptions{});
  EXPECT_EQ(o.faults.replyDelayMs, 5);
  EXPECT_FALSE(o.verbose);
  EXPECT_FALSE(o.wire);
}

// The turnaround is given in milliseconds and kept in microseconds: 1000 when the flag is missing,
// 2500 for 2.5. With --wire the usual reply delay of 5 ms becomes 0.
TEST(CommandLine, WireTakesATurnaroundInsteadOfTheReplyDelay) {
  const auto plain = parseCommandLine({"--wire"});
  ASSERT_TRUE(plain) << plain.error;
  EXPECT_TRUE(plain.value->wire);
  EXPECT_EQ(plain.value->turnaroundUs, 1000);
  EXPECT_EQ(plain.value->faults.replyDelayMs, 0);

  // --turnaround comes before --wire here and is still accepted, so whether --wire is missing can
  // be judged only after all arguments are read.
  const auto set = parseCommandLine({"--turnaround=2.5", "--wire", "--drop", "0.1"});
  ASSERT_TRUE(set) << set.error;
  EXPECT_EQ(set.value->turnaroundUs, 2500);
  EXPECT_EQ(set.value->faults.drop, 0.1);
  EXPECT_EQ(parseCommandLine({"--wire", "--turnaround", "0"}).value->turnaroundUs, 0);
  // 0 stands for no --pieces at all; a typed 0 is refused, as the NoPieces case below shows.
  EXPECT_EQ(plain.value->pieces, 0);
  EXPECT_EQ(parseCommandLine({"--wire", "--pieces=4"}).value->pieces, 4);
}

TEST(CommandLine, EveryFlagInEitherSpelling) {
  // In --records=A=2,C=300 only the first = ends the flag's name; the rest belongs to the list.
  // The seed is the largest unsigned 64-bit value, which does not fit in a signed one.
  const auto parsed = parseCommandLine({"--slot",
                                        "12",
                                        "--records=A=2,C=300",
                                        "--seed",
                                        "18446744073709551615",
                                        "--reply-delay=0",
                                        "--drop",
                                        "0.2",
                                        "--corrupt=0.1",
                                        "--split",
                                        "0.05",
                                        "--duplicate=1",
                                        "--late",
                                        "1500",
                                        "--late-rate=0.25",
                                        "--refuse-clock-step",
                                        "1",
                                        "--silent",
                                        "--vanish-after=7",
                                        "--verbose"});
  ASSERT_TRUE(parsed) << parsed.error;
  const SimOptions& o = *parsed.value;
  EXPECT_EQ(o.slot, 12);
  EXPECT_EQ(o.instrument.counts, (RecordCounts{2, 0, 300, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(o.instrument.seed, 18446744073709551615ULL);
  EXPECT_EQ(o.instrument.refuseClockStep, 1);
  // Starts from the defaults and is compared whole, so a flag that also changes a wrong field
  // fails the test.
  FaultOptions f;
  f.replyDelayMs = 0;
  f.drop = 0.2;
  f.corrupt = 0.1;
  f.split = 0.05;
  f.duplicate = 1;
  f.lateMs = 1500;
  f.lateRate = 0.25;
  f.silent = true;
  f.vanishAfter = 7;
  EXPECT_EQ(o.faults, f);
  EXPECT_TRUE(o.verbose);

  // Parsed apart from the flags above because --device and --slot refuse each other.
  const auto device = parseCommandLine({"--device", "/dev/ttyUSB0"});
  ASSERT_TRUE(device) << device.error;
  EXPECT_EQ(device.value->device, "/dev/ttyUSB0");

  const auto help = parseCommandLine({"-h"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(help.value->help);
}

struct BadArgs {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

class BadCommandLines : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLines, AreRejectedNamingTheProblem) {
  const auto parsed = parseCommandLine(GetParam().args);
  EXPECT_FALSE(parsed);
  EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
}

// Slots 0 and 17 lie just outside 1..16. "nan" has its own case because NaN slips through a check
// for below 0 or above 1. "10%" shows that the number must fill the whole value. The -5 after
// --reply-delay is taken as its value, not as another flag, so the message speaks of milliseconds.
// --wire with --reply-delay 5 is refused although 5 is the usual delay: what counts is that the
// flag was given.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadCommandLines,
    ::testing::Values(BadArgs{"UnknownFlag", {"--fast"}, "unknown option '--fast'"},
                      BadArgs{"Positional", {"COM3"}, "unknown option 'COM3'"},
                      BadArgs{"MissingValue", {"--drop"}, "--drop needs a value"},
                      BadArgs{
                          "ProbabilityAboveOne", {"--drop", "1.5"}, "--drop: expects a probability 0..1 (got '1.5')"},
                      BadArgs{"NegativeProbability", {"--corrupt=-0.1"}, "--corrupt: expects a probability"},
                      BadArgs{"NotANumber", {"--split", "nan"}, "--split: expects a probability"},
                      BadArgs{"PercentSign", {"--duplicate", "10%"}, "--duplicate: expects a probability"},
                      BadArgs{"Slot0", {"--slot", "0"}, "--slot: expects a port number 1..16"},
                      BadArgs{"Slot17", {"--slot=17"}, "--slot: expects a port number 1..16"},
                      BadArgs{"SlotAndDevice", {"--slot", "4", "--device", "/dev/ttyS0"}, "cannot be used together"},
                      BadArgs{"EmptyDevice", {"--device="}, "--device: expects a device path"},
                      BadArgs{"ClockStep3", {"--refuse-clock-step", "3"}, "clock step 0, 1 or 2"},
                      BadArgs{"VanishAfter0", {"--vanish-after", "0"}, "at least 1"},
                      BadArgs{"NegativeDelay", {"--reply-delay", "-5"}, "--reply-delay: expects milliseconds"},
                      BadArgs{"HugeLate", {"--late", "600000"}, "--late: expects milliseconds 0..60000"},
                      BadArgs{"SeedWord", {"--seed", "abc"}, "--seed: expects a whole number"},
                      BadArgs{"BadRecords", {"--records", "Z=1"}, "--records: memory 'Z' is not one of A..J"},
                      BadArgs{"SwitchWithValue", {"--silent=1"}, "--silent takes no value"},
                      BadArgs{"TurnaroundAlone", {"--turnaround", "2"}, "--turnaround needs --wire"},
                      BadArgs{"WireAndReplyDelay", {"--wire", "--reply-delay", "5"}, "cannot be used together"},
                      BadArgs{"NegativeTurnaround", {"--wire", "--turnaround=-1"}, "--turnaround: expects milliseconds"},
                      BadArgs{"TurnaroundWord", {"--wire", "--turnaround", "soon"}, "--turnaround: expects"},
                      BadArgs{"PiecesAlone", {"--pieces", "4"}, "--pieces needs --wire"},
                      BadArgs{"NoPieces", {"--wire", "--pieces", "0"}, "--pieces: expects a number of pieces 1..256"},
                      BadArgs{"PiecesWord", {"--wire", "--pieces", "few"}, "--pieces: expects"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnodek::sim
