// What the log keeps of an accepted reply (its numbers and its raw bytes), and the check that
// a row read back still is what its raw bytes say: the CRC, then every stored field.
#pragma once

#include <cstddef>

#include "log/measurement_log.h"
#include "protocol/reply.h"

namespace varnodek::log {

// The numbers and raw bytes of an accepted reply of `length` bytes in RxBuf, as they are
// stored. A record's host time is the caller's to set.
LiveReading liveReadingOf(const RxBuffer& RxBuf, std::size_t length, TimeMs hostTimeMs);
StoredRecord storedRecordOf(const RxBuffer& RxBuf, std::size_t length);

// True when the raw reply is a whole reply of its kind whose CRC holds, and the stored
// values are exactly the ones it decodes to. A row changed on the disk (a flipped byte in
// a value or in the raw bytes) fails; the host time, which the reply does not carry, is not
// checked.
bool matchesRawReply(const LiveReading& reading);
bool matchesRawReply(const StoredRecord& record);

}  // namespace varnodek::log
