// Protocol costs: table CRC against a plain bitwise CRC over the same bytes, with their ratio
// printed after the run, and the take-in plus decode of one record reply, as for every record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "protocol/reply.h"
#include "protocol/unit_crc16.h"
#include "protocol/value_text.h"

namespace {

// Works from the low bit up: each step shifts right and, if the bit shifted out was 1, applies
// 0xA001. For a single zero byte, the first step turns 0xFFFF into 0xDFFE and the eighth leaves
// 0x40BF. With n = 0 the start value is returned.
std::uint16_t bitwiseCrc(const std::uint8_t* p, int n) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// The fixed seed gives both CRC benchmarks the same bytes at a given length, so their times can be
// compared.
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
// Keep these lengths the same as the bitwise benchmark's: the ratio table pairs the two by length
// and leaves out one without a partner.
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
  // Encoded once before the loop, so only taking in and decoding are timed.
  const auto reply = varnodek::encodeRecordReply(1, r);
  varnodek::RxBuffer RxBuf{};
  for (auto _ : state) {
    bool ok = varnodek::takeIn(RxBuf, reply.data(), reply.size());
    benchmark::DoNotOptimize(ok);
    // Reads what takeIn has just put into RxBuf, so the two calls must stay in this order.
    auto texts = varnodek::recordCellTexts(RxBuf);
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_RecordTakeInAndDecode);

// The console table, then the table CRC's time over the bitwise one's for each length, from
// the same run (the medians when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour is used only on a terminal, which keeps escape codes out of redirected output.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, both single runs and aggregates such as mean and median come through
      // here; of the aggregates only the median is kept.
      const bool plain = run.run_type == Run::RT_Iteration;
      if (!plain && run.aggregate_name != "median") continue;
      // A median replaces the single iterations' figure.
      const std::string name = run.run_name.str();
      // The run name carries no aggregate suffix, so a median and its single runs share one key.
      // Once the median is stored, a later single run must not overwrite it.
      if (plain && medians_.count(name) != 0) continue;
      if (!plain) medians_.insert({name, true});
      times_[name] = run.GetAdjustedRealTime();
    }
  }

  // The ratios wait until here because both benchmarks' times are known only after the last run.
  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    // Keyed by number so that the rows come out as 8, 28, 4096; as text, 8 would come last.
    std::map<int, double> tables;
    const std::string prefix = "BM_Crc16Table/";
    for (const auto& [name, time] : times_)
      if (name.rfind(prefix, 0) == 0) tables[std::stoi(name.substr(prefix.size()))] = time;
    for (const auto& [length, table] : tables) {
      const std::string bytes = std::to_string(length);
      const auto bitwise = times_.find("BM_Crc16Bitwise/" + bytes);
      // A filter on the command line may have left the bitwise partner out, and a time of zero
      // cannot be divided by.
      if (bitwise == times_.end() || bitwise->second <= 0) continue;
      char line[128];
      // Printed with the first complete pair, so a run without one shows no empty table.
      if (!header) {
        std::snprintf(line, sizeof line, "\n%-10s %14s %14s %16s %12s\n", "CRC bytes", "table", "bitwise",
                      "table/bitwise", "speed-up");
        GetOutputStream() << line;
        header = true;
      }
      // For example, 10 ns by table against 80 ns bitwise gives a ratio of 0.125 and a speed-up of
      // 8.0x.
      std::snprintf(line, sizeof line, "%-10s %11.1f ns %11.1f ns %16.3f %11.1fx\n", bytes.c_str(), table,
                    bitwise->second, table / bitwise->second, bitwise->second / table);
      GetOutputStream() << line;
    }
    GetOutputStream().flush();
  }

 private:
  std::map<std::string, double> times_;  // in the benchmarks' time unit (ns)
  // Serves as a set: a name in it means that its entry in times_ is a median.
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
