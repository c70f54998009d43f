// Request frames: building the 8 bytes and reading them back (the simulator's side).
#include "protocol/frames.h"

#include "protocol/unit_crc16.h"

namespace varnodek {

// Builds the host's 8-byte requests and parses them back. The functions named for a request kind
// only fill RequestFields; its frame() calls buildRequest, which adds the CRC over the first six
// bytes, and parseRequest repeats that check before returning the fields.
RequestFrame buildRequest(std::uint8_t DevAddr, std::uint8_t FunCode, std::uint8_t Addr1, std::uint8_t Addr0,
                          std::uint8_t Dat1, std::uint8_t Dat0) {
  RequestFrame frame{DevAddr, FunCode, Addr1, Addr0, Dat1, Dat0, 0, 0};
  const std::uint16_t c = CRC16(frame.data(), 6);
  frame[request::kCrcLow] = static_cast<std::uint8_t>(c % 256);
  frame[request::kCrcHigh] = static_cast<std::uint8_t>(c / 256);
  return frame;
}

RequestFields linkRequest(std::uint8_t DevAddr) {
  return {DevAddr, FunLink, 0, 0, static_cast<std::uint8_t>(LinkPattern >> 8), static_cast<std::uint8_t>(LinkPattern & 0xFF)};
}

RequestFields countsRequest(std::uint8_t DevAddr) { return {DevAddr, FunCounts, 0, 2, 0, 0}; }

// The memory index travels in the low address byte. Record 300 goes out as Dat1 = 1 and Dat0 = 44;
// only the low 16 bits of the number fit.
RequestFields recordRequest(std::uint8_t DevAddr, std::uint8_t MemIndex, int recordNumber) {
  return {DevAddr, FunRecord, 0, MemIndex, static_cast<std::uint8_t>((recordNumber / 256) & 0xFF),
          static_cast<std::uint8_t>(recordNumber % 256)};
}

RequestFields liveRequest(std::uint8_t DevAddr) { return {DevAddr, FunLive, 0, 0, 0, 1}; }

RequestFields clockRequest(std::uint8_t DevAddr, std::uint8_t step, std::uint8_t first, std::uint8_t second) {
  return {DevAddr, FunClock, 0, step, first, second};
}

std::optional<RequestFields> parseRequest(std::span<const std::uint8_t> bytes) {
  // The exact size is tested first because the CRC check and the field reads index up to byte 7.
  if (bytes.size() != kRequestFrameSize) return std::nullopt;
  if (!CRC16Check(bytes.data(), 6, bytes[request::kCrcLow], bytes[request::kCrcHigh])) return std::nullopt;
  return RequestFields{bytes[request::kDevAddr], bytes[request::kFunCode], bytes[request::kAddr1],
                       bytes[request::kAddr0],   bytes[request::kDat1],    bytes[request::kDat0]};
}

}  // namespace varnodek
