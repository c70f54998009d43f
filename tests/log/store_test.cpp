// What the log stores comes back as it went in: readings and records with every kind of
// value, a record number stored once a download, the lists newest first with their counts,
// paging, the filters (bound, never SQL), and errors for rows that do not exist.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "store_fixture.h"

namespace varnodek::log::testing {

namespace {

constexpr auto kNoValue = std::nullopt;

// Quantity holds an optional value next to a sentinel. These two helpers build the usual forms, a
// value with kNone or a sentinel with no value; the cases spell out the unusual combinations by
// hand.
Quantity number(double v) { return Quantity{v, Sentinel::kNone}; }
Quantity sentinel(Sentinel s) { return Quantity{std::nullopt, s}; }

// Holds each byte from 0x00 to 0xFF once, so a blob that is cut at a zero byte or treated as text
// shows up as a difference.
std::vector<std::uint8_t> allByteValues() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(256);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

struct ReadingCase {
  const char* name;
  LiveReading reading;
};

// Non-fatal checks, so one bad case reports all of its differing fields, and the name says which
// row of the table it was.
void expectSame(const LiveReading& got, const LiveReading& want, const char* name) {
  EXPECT_EQ(got.hostTimeMs, want.hostTimeMs) << name;
  EXPECT_EQ(got.values, want.values) << name;
  EXPECT_EQ(got.verdict, want.verdict) << name;
  EXPECT_EQ(got.raw, want.raw) << name;
}

void expectSame(const StoredRecord& got, const StoredRecord& want, const char* name) {
  EXPECT_EQ(got.hostTimeMs, want.hostTimeMs) << name;
  EXPECT_EQ(got.number, want.number) << name;
  // Compared as one vector so that a failure prints the whole date and time together instead of
  // one lone number.
  EXPECT_EQ(std::vector<int>({got.year, got.month, got.day, got.hour, got.minute, got.second}),
            std::vector<int>({want.year, want.month, want.day, want.hour, want.minute, want.second}))
      << name;
  EXPECT_EQ(got.values, want.values) << name;
  EXPECT_EQ(std::vector<int>({got.rFw, got.rWp, got.vWp, got.verdict}),
            std::vector<int>({want.rFw, want.rWp, want.vWp, want.verdict}))
      << name;
  EXPECT_EQ(got.raw, want.raw) << name;
}

}  // namespace

class LogValues : public StoreTest {};

// Rows are matched to cases by position, so this also checks that readings come back in the order
// they were appended. The host times could not give that order: 1709600523123 comes first, and the
// int64 maximum stands just before the minimum.
TEST_P(LogValues, ReadingsComeBackAsTheyWentIn) {
  constexpr double kHuge = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  // The cases cover a value, a sentinel, neither and both at once, because a store that derived
  // one from the other would lose the last two. The raw bytes run from none to 4096 zeros. The
  // literal 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so it is already rounded
  // to 9007199254740992 before it is stored.
  const ReadingCase cases[] = {
      {"numbers", {1709600523123, {number(0.123), number(4.0), number(25.0)}, 1, {0x01, 0x04, 0x0A, 0x00, 0x7B}}},
      {"overloads", {2, {sentinel(Sentinel::kOverload), number(3.7), sentinel(Sentinel::kOverload)}, 3, {0xFF}}},
      {"noReadings",
       {3, {sentinel(Sentinel::kNoReading), sentinel(Sentinel::kNoReading), sentinel(Sentinel::kNoReading)}, 0, {}}},
      {"blankVoltage", {4, {number(1.5), Quantity{kNoValue, Sentinel::kNone}, number(-0.1)}, 2, {0x00}}},
      {"negatives", {5, {number(-0.2), number(-1.0), number(-20.0)}, 1, {0x80}}},
      {"valueAndSentinelTogether", {6, {Quantity{7.5, Sentinel::kOverload}, number(0), number(0)}, 1, {1}}},
      {"extremes",
       {std::numeric_limits<std::int64_t>::max(),
        {number(kHuge), number(-kHuge), number(kTiny)},
        INT_MAX,
        allByteValues()}},
      {"extremesBelow",
       {std::numeric_limits<std::int64_t>::min(),
        {number(-32768000.0), number(32767.0), number(1e-300)},
        INT_MIN,
        std::vector<std::uint8_t>(4096, 0x00)}},
      {"integralValues", {-1, {number(65535.0), number(9007199254740993.0), number(-0.0)}, -1, {2, 3}}},
  };
  const RowId s = session();
  for (const ReadingCase& c : cases) ASSERT_TRUE(log_->appendReading(s, c.reading).ok()) << c.name;
  // The first pass reads through the log object that did the writing, the second through a freshly
  // opened one.
  for (int pass = 0; pass < 2; ++pass) {
    const auto rows = log_->readings(s, 0, 1000);
    ASSERT_TRUE(rows.ok());
    // Fatal, because the loop below indexes rows.value by case number and would run past the end
    // of a short result.
    ASSERT_EQ(rows.value.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
      expectSame(rows.value[i].reading, cases[i].reading, cases[i].name);
    reopen();  // and again from the file, not a cache
  }
}

TEST_P(LogValues, RecordsComeBackAsTheyWentIn) {
  struct RecordCase {
    const char* name;
    StoredRecord record;
  };
  // Fills a whole record from a few arguments, so that each case states only what is special about
  // it.
  auto record = [](int number, TimeMs at, MeasuredValues values, int threshold, int verdict,
                   std::vector<std::uint8_t> raw) {
    StoredRecord r;
    r.hostTimeMs = at;
    r.number = number;
    // The remainder keeps the seconds within 0 to 59 for the record numbers used here: 65535 % 60
    // gives 15.
    r.year = 21, r.month = 1, r.day = 30, r.hour = 9, r.minute = 5, r.second = number % 60;
    r.values = values;
    // One threshold yields three different fields, so swapped columns are noticed: 1000 becomes
    // 1000, 500 and -1000. The argument must not be INT_MIN, whose negation overflows an int,
    // which is why the extreme case passes INT_MIN + 1.
    r.rFw = threshold, r.rWp = threshold / 2, r.vWp = -threshold;
    r.verdict = verdict;
    r.raw = std::move(raw);
    return r;
  };
  const RecordCase cases[] = {
      {"first",
       record(0, 5000, {number(1.234), number(3.712), number(25.1)}, 1000, 1, std::vector<std::uint8_t>(28, 7))},
      {"noTemperature", record(1, 5001, {number(12.34), number(37.12), sentinel(Sentinel::kNoReading)}, 0, 2, {})},
      {"negatives", record(2, 5002, {number(-0.001), number(-0.01), number(-0.1)}, 65535, 3, {0xFF, 0x00})},
      {"lastNumber", record(65535, 5003, {number(1234), number(0), number(0)}, INT_MAX, 0, allByteValues())},
      {"extremeInts", record(3, std::numeric_limits<std::int64_t>::min(), {number(0), number(0), number(0)},
                             INT_MIN + 1, INT_MIN, {1})},
  };
  const RowId d = log_->beginDownload(session(), {1000, 0, 5}).value;
  for (const RecordCase& c : cases) {
    const auto id = log_->appendRecord(d, c.record);
    ASSERT_TRUE(id.ok()) << c.name;
    // Zero is reserved for a repeated record number, so a newly stored record must have a positive
    // id.
    EXPECT_GT(id.value, 0) << c.name;
  }
  const auto rows = log_->records(d);
  ASSERT_TRUE(rows.ok());
  // In record-number order, whatever the order of arrival.
  const std::size_t order[] = {0, 1, 2, 4, 3};
  // The numbers arrive as 0, 1, 2, 65535, 3, so the last two cases change places on the way back.
  // Sorting by host time would fail here too, since the last case carries the smallest time there
  // is and would come first.
  ASSERT_EQ(rows.value.size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i)
    expectSame(rows.value[i], cases[order[i]].record, cases[order[i]].name);
}

// The result of appendRecord has three outcomes: an error, ok with a positive id for a new row,
// and ok with 0 when the download already has that number. The number is unique within one
// download, not across the log.
TEST_P(LogValues, ARecordNumberIsStoredOnceADownload) {
  const RowId s = session();
  const RowId first = log_->beginDownload(s, {1000, 2, 3}).value;
  const RowId second = log_->beginDownload(s, {2000, 2, 3}).value;
  StoredRecord r;
  r.number = 5;
  r.values.resistanceMilliohm = number(1.0);
  const auto stored = log_->appendRecord(first, r);
  ASSERT_TRUE(stored.ok());
  EXPECT_GT(stored.value, 0);

  r.values.resistanceMilliohm = number(2.0);  // a repeated reply that differs
  const auto again = log_->appendRecord(first, r);
  ASSERT_TRUE(again.ok()) << "a repeat is not an error";
  EXPECT_EQ(again.value, 0);
  const auto other = log_->appendRecord(second, r);
  ASSERT_TRUE(other.ok());
  // Ids keep growing across downloads; they do not restart for each one.
  EXPECT_GT(other.value, stored.value) << "the same number in another download is another record";

  const auto rows = log_->records(first);
  ASSERT_EQ(rows.value.size(), 1u);
  EXPECT_EQ(rows.value[0].values.resistanceMilliohm.value, 1.0) << "the first one stays";
  // The ignored repeat is not counted either: two appends to the first download leave a count of
  // 1.
  EXPECT_EQ(log_->download(first).value->recordCount, 1);
  EXPECT_EQ(log_->download(second).value->recordCount, 1);
}

class LogLists : public StoreTest {};

TEST_P(LogLists, SessionsAndDownloadsNewestFirstWithTheirCounts) {
  const RowId older = session(1000, "COM1", "/dev/ttyS0");
  const RowId newer = session(5000, "COM2", "/dev/ttyUSB0");
  // Starts at the same 5000 ms as the one before, so only the order of creation can decide between
  // them.
  const RowId sameTime = session(5000, "COM3", "");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(log_->appendReading(older, {1000 + i, {}, 0, {}}).ok());
  ASSERT_TRUE(log_->appendReading(newer, {5001, {}, 0, {}}).ok());
  const RowId d1 = log_->beginDownload(older, {1500, 3, 10}).value;
  const RowId d2 = log_->beginDownload(newer, {6000, 9, 65535}).value;
  // Only d1 gets a record and an end; d2 is left open so that the list shows both states.
  ASSERT_TRUE(log_->appendRecord(d1, StoredRecord{}).ok());
  ASSERT_TRUE(log_->endDownload(d1, 1600, DownloadEnd::kCleared).ok());

  const auto sessions = log_->sessions({});
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions.value.size(), 3u);
  EXPECT_EQ(sessions.value[0].id, sameTime) << "ties: the later one first";
  EXPECT_EQ(sessions.value[1].id, newer);
  EXPECT_EQ(sessions.value[2].id, older);
  EXPECT_EQ(sessions.value[2].port, "COM1");
  EXPECT_EQ(sessions.value[2].devicePath, "/dev/ttyS0");
  EXPECT_EQ(sessions.value[2].startedMs, 1000);
  // Three readings and one download on the same session keep the two counts apart: joining both
  // tables at once gives three rows, and a plain count would then report three downloads.
  EXPECT_EQ(sessions.value[2].readingCount, 3);
  EXPECT_EQ(sessions.value[2].downloadCount, 1);
  EXPECT_EQ(sessions.value[1].readingCount, 1);
  EXPECT_EQ(sessions.value[0].readingCount, 0);
  EXPECT_EQ(log_->readingCount(older).value, 3);
  EXPECT_EQ(log_->readingCount(12345).value, 0) << "no session, no readings";

  const auto downloads = log_->downloads({});
  ASSERT_TRUE(downloads.ok());
  ASSERT_EQ(downloads.value.size(), 2u);
  const DownloadRow& last = downloads.value[0];
  EXPECT_EQ(last.id, d2);
  EXPECT_EQ(last.sessionId, newer);
  // The port belongs to the session; a download row repeats it from the session it was started in.
  EXPECT_EQ(last.port, "COM2");
  EXPECT_EQ(last.memory, 9);
  EXPECT_EQ(last.countAsked, 65535);
  EXPECT_FALSE(last.end.has_value()) << "still running";
  EXPECT_FALSE(last.endedMs.has_value());
  const DownloadRow& first = downloads.value[1];
  EXPECT_EQ(first.id, d1);
  EXPECT_EQ(first.end, DownloadEnd::kCleared);
  EXPECT_EQ(first.endedMs, 1600);
  EXPECT_EQ(first.recordCount, 1);
  // Looking up an unknown download gives an empty optional, and its records an empty list.
  EXPECT_FALSE(log_->download(d2 + 100).value.has_value());
  EXPECT_TRUE(log_->records(d2 + 100).value.empty());
}

// A page starts after a row id, not at an offset. Appending to two sessions in turn leaves gaps in
// the ids of each, so a store that counted rows or forgot to filter by session would return the
// wrong times.
TEST_P(LogLists, ReadingsComeAPageAtATimeInTimeOrder) {
  const RowId s = session();
  const RowId other = session(2000, "COM4");
  std::vector<RowId> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(log_->appendReading(s, {100 + i, {}, 0, {}}).value);
    ASSERT_TRUE(log_->appendReading(other, {900 + i, {}, 0, {}}).ok());
  }
  struct Case {
    RowId after;
    int limit;
    std::vector<TimeMs> times;
  };
  // ids[3] belongs to time 103, so the page after it starts at 104. Near the end a page is shorter
  // than its limit, and after the last id it is empty. A limit of 0 or -1 must give nothing,
  // although SQLite itself takes a negative LIMIT to mean no limit.
  for (const Case& c : {Case{0, 4, {100, 101, 102, 103}}, Case{ids[3], 4, {104, 105, 106, 107}},
                        Case{ids[7], 4, {108, 109}}, Case{ids[9], 4, {}}, Case{0, 0, {}}, Case{0, -1, {}}}) {
    const auto page = log_->readings(s, c.after, c.limit);
    ASSERT_TRUE(page.ok());
    std::vector<TimeMs> times;
    for (const auto& row : page.value) times.push_back(row.reading.hostTimeMs);
    EXPECT_EQ(times, c.times) << "after " << c.after << " limit " << c.limit;
  }
}

// Each write that names a parent or row that does not exist must return an error with both
// operation and message filled in, and must leave the log usable for the next call.
TEST_P(LogLists, RowsThatDoNotExistAreErrorsAndTheLogCarriesOn) {
  const RowId s = session();
  const RowId sort = log_->beginSortSession({"bench", "{}", 1}).value;
  struct Case {
    const char* name;
    std::function<std::optional<LogError>()> call;
  };
  // The calls are wrapped in lambdas so that each runs in the loop below, right before its own
  // checks.
  const Case cases[] = {
      {"reading", [&] { return log_->appendReading(s + 99, {}).error; }},
      {"download", [&] { return log_->beginDownload(s + 99, {}).error; }},
      {"record", [&] { return log_->appendRecord(404, {}).error; }},
      {"end", [&] { return log_->endDownload(404, 1, DownloadEnd::kComplete).error; }},
      {"capture", [&] { return log_->appendCapture(sort + 99, {}).error; }},
      {"remove", [&] { return log_->removeCapture(404).error; }},
      {"finish", [&] { return log_->finishSortSession(sort + 99, 1).error; }},
  };
  for (const Case& c : cases) {
    const auto error = c.call();
    ASSERT_TRUE(error.has_value()) << c.name;
    EXPECT_FALSE(error->operation.empty()) << c.name;
    EXPECT_FALSE(error->message.empty()) << c.name;
  }
  EXPECT_TRUE(log_->appendReading(s, {}).ok()) << "a failed append leaves no transaction open";
  // Exactly 1: the good append counts, and the refused one left nothing behind.
  EXPECT_EQ(log_->readingCount(s).value, 1);
  EXPECT_EQ(log_->downloads({}).value.size(), 0u);
  EXPECT_EQ(store_->integrity(), "ok");
}

class LogFilters : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function. Without this check the
    // lines below would use a null log_.
    if (HasFatalFailure()) return;
    com3_ = session(1000, "COM3", "/dev/ttyUSB0");
    com12_ = session(2000, "COM12", "/dev/ttyACM1");
    // The port holds both LIKE wildcards, both kinds of quote and a backslash, each of which could
    // change the meaning of a query if it were not taken literally.
    odd_ = session(3000, R"(50%_off'"\)", "/dev/odd");
    // A decoy: as LIKE patterns, both 50_ and 50%_off would match this port, so it appears in the
    // results if wildcards are not escaped.
    plain_ = session(4000, "50 off", "/dev/plain");
    // A download's memory is stored as a number and searched for as a letter, counted from A = 0:
    // 2 is C, 3 is D and 9 is J.
    c1_ = log_->beginDownload(com3_, {1100, 2, 1}).value;   // C
    d1_ = log_->beginDownload(com3_, {1200, 3, 1}).value;   // D
    c2_ = log_->beginDownload(com12_, {2100, 2, 1}).value;  // C
    j4_ = log_->beginDownload(plain_, {4100, 9, 1}).value;  // J
  }

  std::vector<RowId> sessionIds(const LogFilter& filter) {
    std::vector<RowId> ids;
    const auto rows = log_->sessions(filter);
    // Non-fatal, since ASSERT needs a function returning void. The streamed message is evaluated
    // only on failure, so error is not dereferenced when the query succeeded.
    EXPECT_TRUE(rows.ok()) << rows.error->message;
    for (const auto& row : rows.value) ids.push_back(row.id);
    return ids;
  }

  std::vector<RowId> downloadIds(const LogFilter& filter) {
    std::vector<RowId> ids;
    const auto rows = log_->downloads(filter);
    EXPECT_TRUE(rows.ok()) << rows.error->message;
    for (const auto& row : rows.value) ids.push_back(row.id);
    return ids;
  }

  RowId com3_ = 0, com12_ = 0, odd_ = 0, plain_ = 0;
  RowId c1_ = 0, d1_ = 0, c2_ = 0, j4_ = 0;
};

TEST_P(LogFilters, SessionsByTimeAndText) {
  struct Case {
    const char* name;
    LogFilter filter;
    std::vector<RowId> ids;
  };
  // A filter is a start, an end and a text. The start is included and the end is not: 2000 to 3001
  // finds the sessions at 2000 and 3000, while 3000 to 3000 finds none. The text may stand
  // anywhere in the port or device path, in either case, so com1 finds COM12. Given together, time
  // and text must both match.
  const Case cases[] = {
      {"all", {}, {plain_, odd_, com12_, com3_}},
      {"fromInclusive", {2000, std::nullopt, ""}, {plain_, odd_, com12_}},
      {"toExclusive", {std::nullopt, 3000, ""}, {com12_, com3_}},
      {"range", {2000, 3001, ""}, {odd_, com12_}},
      {"emptyRange", {3000, 3000, ""}, {}},
      {"port", {{}, {}, "COM3"}, {com3_}},
      {"portAnyCase", {{}, {}, "com1"}, {com12_}},
      {"devicePath", {{}, {}, "ttyACM"}, {com12_}},
      {"percentIsLiteral", {{}, {}, "%"}, {odd_}},
      {"underscoreIsLiteral", {{}, {}, "50_"}, {}},
      {"percentUnderscore", {{}, {}, "50%_off"}, {odd_}},
      {"apostrophe", {{}, {}, "'"}, {odd_}},
      {"quote", {{}, {}, "\""}, {odd_}},
      {"backslash", {{}, {}, "\\"}, {odd_}},
      {"sqlLookingText", {{}, {}, "' OR 1=1 --"}, {}},
      {"textAndTime", {{}, 2000, "COM"}, {com3_}},
      {"nothing", {{}, {}, "COM99"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sessionIds(c.filter), c.ids) << c.name;
  EXPECT_EQ(log_->sessions({}).value.size(), 4u) << "the odd texts harmed nothing";
}

TEST_P(LogFilters, DownloadsByTimeMemoryLetterAndText) {
  struct Case {
    const char* name;
    LogFilter filter;
    std::vector<RowId> ids;
  };
  // A single letter from A to J selects the memory and is not searched for as text: C would
  // otherwise also find d1_, whose port is COM3, and d would match each /dev path. K is past the
  // last memory, so it is plain text, found in no port or path here. Longer texts are matched
  // against the port and path of the download's session.
  const Case cases[] = {
      {"all", {}, {j4_, c2_, d1_, c1_}},
      {"memoryLetter", {{}, {}, "C"}, {c2_, c1_}},
      {"memoryLetterAnyCase", {{}, {}, "d"}, {d1_}},
      {"lastMemory", {{}, {}, "J"}, {j4_}},
      {"letterPastJIsText", {{}, {}, "K"}, {}},
      {"letterWithTime", {1150, {}, "c"}, {c2_}},
      {"port", {{}, {}, "COM12"}, {c2_}},
      {"devicePath", {{}, {}, "/dev/plain"}, {j4_}},
      {"time", {1200, 2100, ""}, {d1_}},
      {"likeCharacters", {{}, {}, "%_\\"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(downloadIds(c.filter), c.ids) << c.name;
}

// A TEST_P suite does not run until it is instantiated, so a new suite in this file needs its own
// line here.
VARNODEK_STORE_SUITE(LogValues);
VARNODEK_STORE_SUITE(LogLists);
VARNODEK_STORE_SUITE(LogFilters);

}  // namespace varnodek::log::testing
