// Battery records' pure part: a 100,000-row capacity CSV read and typed (UTF-8 with commas,
// GB18030 with semicolons and decimal commas, with and without the machine's time zone for
// the dates), and the combined grade of 100,000 batteries.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "cells/capacity_file.h"
#include "cells/combined_grade.h"

namespace varnodek::bench {
namespace {

using namespace cells;

// A capacity analyser's export: ID, capacity, DC IR, end voltage, test time.
std::string capacityCsv(std::size_t rows, char separator, bool decimalComma) {
  std::mt19937_64 gen(23);
  std::normal_distribution<double> capacity(3000, 40), resistance(28, 1.5), voltage(2.75, 0.01);
  std::string out = "电池编号;容量(mAh);内阻(mΩ);终止电压(V);测试时间\r\n";
  for (char& c : out)
    if (c == ';') c = separator;
  char line[160];
  for (std::size_t i = 0; i < rows; ++i) {
    const int minute = static_cast<int>(i / 40);
    std::snprintf(line, sizeof line, "B%02zu-%06zu%c%.1f%c%.2f%c%.3f%c2026-%02d-%02d %02d:%02d:%02d\r\n", i / 100000,
                  i % 100000, separator, capacity(gen), separator, resistance(gen), separator, voltage(gen), separator,
                  6 + minute / 43200 % 6, 1 + minute / 1440 % 28, minute / 60 % 24, minute % 60,
                  static_cast<int>(i % 60));
    std::string l = line;
    if (decimalComma)
      for (char& c : l)
        if (c == '.') c = ',';
    out += l;
  }
  return out;
}

std::string toGb18030(const std::string& utf8) {
  iconv_t cd = iconv_open("GB18030", "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

CapacityMapping mapping() {
  CapacityMapping m;
  m.id.header = "电池编号";
  m.capacity.header = "容量(mAh)";
  m.dcResistance.header = "内阻(mΩ)";
  m.endVoltage.header = "终止电压(V)";
  m.testDate.header = "测试时间";
  return m;
}

// range(0): rows; range(1): 0 UTF-8 commas, 1 GB18030 semicolons and decimal commas;
// range(2): 1 the machine's time zone (mktime), 0 a fixed offset.
void BM_ReadCapacityFile(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const bool gb = state.range(1) != 0;
  const std::string utf8 = capacityCsv(rows, gb ? ';' : ',', gb);
  const std::string bytes = gb ? toGb18030(utf8) : utf8;
  const CapacityMapping m = mapping();
  TypingOptions options;
  if (state.range(2) == 0) options.localTime = fixedUtcOffset(480);
  std::size_t readable = 0;
  for (auto _ : state) {
    const CapacityFile f = readCapacityFile(bytes, m, {}, options);
    readable = 0;
    for (const auto& r : f.rows) readable += r.readable;
    benchmark::DoNotOptimize(readable);
  }
  if (readable != rows) state.SkipWithError("not every row was read");
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_ReadCapacityFile)
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 0})
    ->Unit(benchmark::kMillisecond);

// The table alone (decoding, separator detection, fields): the share of the reading above.
void BM_ReadTable(benchmark::State& state) {
  const std::string bytes = toGb18030(capacityCsv(static_cast<std::size_t>(state.range(0)), ';', true));
  for (auto _ : state) {
    const CsvTable t = readTable(bytes);
    benchmark::DoNotOptimize(t.rowCount());
  }
}
BENCHMARK(BM_ReadTable)->Arg(100000)->Unit(benchmark::kMillisecond);

// Three bins with every new limit; batteries with R, V, capacity, self-discharge and DC IR
// each known nine times in ten, so some grades are pending.
void BM_CombinedGrade(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  CombinedProfile profile{"bench", {}};
  const double maxR[] = {25, 32, 45}, minCap[] = {2950, 2850, 2700}, maxSd[] = {1, 2, 4}, maxDcir[] = {35, 45, 60};
  for (int i = 0; i < 3; ++i) {
    CombinedBin b;
    b.name = std::string(1, static_cast<char>('A' + i));
    b.colour = "#00FF00";
    b.maxResistanceMilliohm = maxR[i];
    b.minVoltageVolt = 3.6;
    b.maxVoltageVolt = 4.25;
    b.minCapacity = minCap[i];
    b.maxSelfDischargeMillivoltPerDay = maxSd[i];
    b.maxDcResistanceMilliohm = maxDcir[i];
    profile.bins.push_back(b);
  }
  std::mt19937_64 gen(5);
  std::normal_distribution<double> r(28, 4), v(4.15, 0.05), cap(2900, 80), sd(1.5, 1), dcir(40, 6);
  std::bernoulli_distribution known(0.9);
  std::vector<CellValues> cells(n);
  for (auto& c : cells) {
    if (known(gen)) c.resistanceMilliohm = r(gen);
    if (known(gen)) c.voltageVolt = v(gen);
    if (known(gen)) c.capacityMilliampHour = cap(gen);
    if (known(gen)) c.selfDischargeMillivoltPerDay = sd(gen);
    if (known(gen)) c.dcResistanceMilliohm = dcir(gen);
  }
  std::vector<CombinedGrade> grades(n);
  std::size_t pending = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) grades[i] = combinedGrade(profile, cells[i]);
    benchmark::DoNotOptimize(grades.data());
  }
  for (const auto& g : grades) pending += g.outcome == CombinedOutcome::Pending;
  state.counters["pending"] = static_cast<double>(pending);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CombinedGrade)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnodek::bench
