// Protocol costs: table CRC against a plain bitwise CRC over the same bytes, and the
// take-in plus decode of one record reply, as the host does for every record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "protocol/reply.h"
#include "protocol/unit_crc16.h"
#include "protocol/value_text.h"

namespace {

std::uint16_t bitwiseCrc(const std::uint8_t* p, int n) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::vector<std::uint8_t> randomBytes(std::size_t n) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

void BM_Crc16Table(benchmark::State& state) {
  const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(varnodek::CRC16(bytes.data(), static_cast<int>(bytes.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc16Table)->Arg(8)->Arg(28)->Arg(4096);

void BM_Crc16Bitwise(benchmark::State& state) {
  const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bitwiseCrc(bytes.data(), static_cast<int>(bytes.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc16Bitwise)->Arg(8)->Arg(28)->Arg(4096);

void BM_RecordTakeInAndDecode(benchmark::State& state) {
  varnodek::RecordFields r;
  r.number = 300;
  r.year = 21, r.month = 1, r.day = 30, r.hour = 3, r.minute = 29, r.second = 42;
  r.resistance = 1234, r.rangeCode = 1, r.voltage = 3712, r.temperature = 251;
  r.rFw = 1000, r.rWp = 1500, r.vWp = 3000, r.verdict = 1;
  const auto reply = varnodek::encodeRecordReply(1, r);
  varnodek::RxBuffer RxBuf{};
  for (auto _ : state) {
    bool ok = varnodek::takeIn(RxBuf, reply.data(), reply.size());
    benchmark::DoNotOptimize(ok);
    auto texts = varnodek::recordCellTexts(RxBuf);
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_RecordTakeInAndDecode);

}  // namespace
