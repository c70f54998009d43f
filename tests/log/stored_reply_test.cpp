// A row read back is checked against its raw reply: an intact reply and its values pass; a
// flipped byte in the raw bytes (its CRC), a changed value, date, threshold or verdict, and
// a reply cut short do not.
#include "log/stored_reply.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/reply.h"

namespace varnodek::log {
namespace {

// Both builders encode known fields into a reply, pass it through the receive buffer and decode
// it, so every starting row agrees with its own raw bytes. Each table case then alters one thing
// in a fresh row and says whether matchesRawReply must still accept it. The host time is handed in
// beside the buffer, not taken from the reply, so a row stays valid when only that changes.
LiveReading liveReading() {
  LiveFields f;
  f.resistance = 20858;  // 20.858 mΩ
  f.voltage = 3712;
  f.temperature = 251;
  f.verdict = 1;
  const auto raw = encodeLiveReply(1, f);
  RxBuffer buf{};
  EXPECT_TRUE(takeIn(buf, raw.data(), raw.size()));
  return liveReadingOf(buf, raw.size(), 1709600523000);
}

// No host time goes in here, so the anotherHostTime case sets one itself. Verdict 2 and day 31
// leave room for the table to swap in other plausible values.
StoredRecord record() {
  RecordFields f;
  f.number = 17;
  f.year = 26, f.month = 12, f.day = 31, f.hour = 13, f.minute = 17, f.second = 25;
  f.resistance = 20858;
  f.voltage = 3712;
  f.temperature = 251;
  f.rFw = 300, f.rWp = 250, f.vWp = 3500;
  f.verdict = 2;
  const auto raw = encodeRecordReply(1, f);
  RxBuffer buf{};
  EXPECT_TRUE(takeIn(buf, raw.data(), raw.size()));
  return storedRecordOf(buf, raw.size());
}

TEST(StoredReply, ALiveReadingMatchesItsRawReplyUntilEitherChanges) {
  struct Case {
    const char* name;
    std::function<void(LiveReading&)> change;
    bool matches;
  };
  // Raw edits leave the rest of the reply alone, so one flipped bit already breaks the CRC. Value
  // edits keep the CRC good and show only as a disagreement with the bytes, such as 17.530 against
  // the encoded 20.858. An empty or four-byte reply must give false.
  const Case cases[] = {
      {"asStored", [](LiveReading&) {}, true},
      {"anotherHostTime", [](LiveReading& r) { r.hostTimeMs += 1000; }, true},
      {"flipInTheRawValue", [](LiveReading& r) { r.raw[layout::live::kResistance + 1] ^= 0x01; }, false},
      {"flipInTheCrc", [](LiveReading& r) { r.raw.back() ^= 0x80; }, false},
      {"storedValueChanged", [](LiveReading& r) { r.values.resistanceMilliohm.value = 17.530; }, false},
      {"sentinelChanged", [](LiveReading& r) { r.values.voltageVolt.sentinel = Sentinel::kOverload; }, false},
      {"verdictChanged", [](LiveReading& r) { r.verdict = 3; }, false},
      {"cutShort", [](LiveReading& r) { r.raw.resize(4); }, false},
      {"noRawBytes", [](LiveReading& r) { r.raw.clear(); }, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one change can't hide or cause the next result.
    LiveReading r = liveReading();
    c.change(r);
    EXPECT_EQ(matchesRawReply(r), c.matches) << c.name;
  }
}

TEST(StoredReply, ARecordMatchesItsRawReplyUntilEitherChanges) {
  struct Case {
    const char* name;
    std::function<void(StoredRecord&)> change;
    bool matches;
  };
  // Day 30 and verdict 1 are as plausible as the encoded 31 and 2, so only comparison with the
  // reply can reject them. The threshold moves by one, 250 to 251, and a temperature that has gone
  // missing counts as a change too. The CRC flip hits the byte before the last, where the live
  // table flips the last.
  const Case cases[] = {
      {"asStored", [](StoredRecord&) {}, true},
      {"anotherHostTime", [](StoredRecord& r) { r.hostTimeMs = 5; }, true},
      {"flipInTheRawValue", [](StoredRecord& r) { r.raw[layout::record::kResistance] ^= 0x10; }, false},
      {"flipInTheCrc", [](StoredRecord& r) { r.raw[r.raw.size() - 2] ^= 0x01; }, false},
      {"numberChanged", [](StoredRecord& r) { r.number = 18; }, false},
      {"dayChanged", [](StoredRecord& r) { r.day = 30; }, false},
      {"resistanceChanged", [](StoredRecord& r) { r.values.resistanceMilliohm.value = 175.30; }, false},
      {"temperatureChanged", [](StoredRecord& r) { r.values.temperatureCelsius.value.reset(); }, false},
      {"thresholdChanged", [](StoredRecord& r) { r.rWp = 251; }, false},
      {"verdictChanged", [](StoredRecord& r) { r.verdict = 1; }, false},
      {"cutShort", [](StoredRecord& r) { r.raw.resize(20); }, false},
  };
  for (const Case& c : cases) {
    StoredRecord r = record();
    c.change(r);
    EXPECT_EQ(matchesRawReply(r), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace varnodek::log
