// A stored row is checked by decoding its raw reply again with the protocol's own decoders,
// the ones that made the row when the reply arrived.
#include "log/stored_reply.h"

#include <algorithm>

#include "protocol/frames.h"
#include "protocol/measured_values.h"

namespace varnodek::log {

namespace {

std::vector<std::uint8_t> rawOf(const RxBuffer& RxBuf, std::size_t length) {
  const std::size_t n = std::min(length, RxBuf.size());
  return {RxBuf.begin(), RxBuf.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The raw reply taken in again as the line's bytes were: accepted by its CRC and long enough
// for its layout. Empty when it is not.
std::optional<RxBuffer> acceptedAgain(const std::vector<std::uint8_t>& raw, std::uint8_t funCode) {
  RxBuffer buf{};
  if (!takeIn(buf, raw.data(), raw.size()) || !replyFits(raw.size(), funCode)) return std::nullopt;
  return buf;
}

}  // namespace

LiveReading liveReadingOf(const RxBuffer& RxBuf, std::size_t length, TimeMs hostTimeMs) {
  LiveReading r;
  r.hostTimeMs = hostTimeMs;
  r.values = liveValues(RxBuf);
  r.verdict = RxBuf[layout::live::kVerdict];
  r.raw = rawOf(RxBuf, length);
  return r;
}

StoredRecord storedRecordOf(const RxBuffer& RxBuf, std::size_t length) {
  const RecordFields f = decodeRecord(RxBuf);
  StoredRecord r;
  r.number = f.number;
  r.year = f.year;
  r.month = f.month;
  r.day = f.day;
  r.hour = f.hour;
  r.minute = f.minute;
  r.second = f.second;
  r.values = recordValues(RxBuf);
  r.rFw = f.rFw;
  r.rWp = f.rWp;
  r.vWp = f.vWp;
  r.verdict = f.verdict;
  r.raw = rawOf(RxBuf, length);
  return r;
}

// Field by field, without a row of its own: an export checks every row it reads.
bool matchesRawReply(const LiveReading& reading) {
  const auto buf = acceptedAgain(reading.raw, FunLive);
  if (!buf) return false;
  return liveValues(*buf) == reading.values && (*buf)[layout::live::kVerdict] == reading.verdict;
}

bool matchesRawReply(const StoredRecord& record) {
  const auto buf = acceptedAgain(record.raw, FunRecord);
  if (!buf) return false;
  const RecordFields f = decodeRecord(*buf);
  return f.number == record.number && f.year == record.year && f.month == record.month && f.day == record.day &&
         f.hour == record.hour && f.minute == record.minute && f.second == record.second && f.rFw == record.rFw &&
         f.rWp == record.rWp && f.vWp == record.vWp && f.verdict == record.verdict &&
         recordValues(*buf) == record.values;
}

}  // namespace varnodek::log
