// The simulated tester: record and live data drawn from a seeded hash, so any record can be made
// on its own without storing a memory, and the three-step clock exchange.
#include "sim/instrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "util/calendar.h"
#include "util/splitmix64.h"

namespace varnodek::sim {

namespace {

std::uint64_t hashOf(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  return splitmix64(splitmix64(splitmix64(splitmix64(seed) ^ a) ^ b) ^ c);
}

// Uniform in lo..hi inclusive.
int between(std::uint64_t h, int lo, int hi) {
  return lo + static_cast<int>(h % static_cast<std::uint64_t>(hi - lo + 1));
}

// Field tags keep the draws of one record independent of each other.
enum Tag : std::uint64_t {
  kTagKind = 1,
  kTagStart,
  kTagJitter,
  kTagResistanceBand,
  kTagResistance,
  kTagVoltageBand,
  kTagVoltage,
  kTagTemperatureBase,
  kTagTemperature,
  kTagTemperatureMissing,
  kTagLiveKind,
  kTagLivePhase,
};

// One kind of battery per memory: the range its readings are taken in and the limits set for it.
struct BatteryKind {
  std::uint8_t rangeCode;
  int rLow, rHigh, rWp, rFw;
  std::uint8_t voltageFlag;  // 0: three voltage decimals, else two
  int vLow, vHigh, vWp;
};

constexpr std::array<BatteryKind, 5> kKinds = {{
    {0, 12000, 32000, 22000, 27000, 0, 3000, 4200, 3400},  // Li-ion cell: 12.000..32.000 mΩ, 3.000..4.200 V
    {0, 2500, 9000, 5000, 7000, 1, 1150, 1300, 1220},      // 12 V lead-acid: 2.500..9.000 mΩ, 11.50..13.00 V
    {1, 8000, 25000, 15000, 20000, 1, 720, 960, 800},      // NiMH pack: 80.00..250.00 mΩ, 7.20..9.60 V
    {2, 3000, 15000, 8000, 12000, 0, 1200, 1600, 1300},    // alkaline: 300.0..1500.0 mΩ, 1.200..1.600 V
    {3, 5, 40, 15, 25, 0, 2800, 3300, 2900},               // coin cell: whole ohms, 2.800..3.300 V
}};
// The live reading stays in the milliohm ranges: the live display reads other codes with three decimals.
constexpr std::size_t kLiveKinds = 4;

constexpr std::int64_t kRecordSpacingS = 600;  // records are taken about ten minutes apart
constexpr std::int64_t kSecondsPerDay = 86400;

std::uint16_t raw(int value) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(value)); }

double wave(std::int64_t nowMs, std::int64_t phaseMs, double periodMs) {
  return std::sin(2.0 * std::numbers::pi * static_cast<double>(nowMs + phaseMs) / periodMs);
}

const BatteryKind& kindOf(std::uint64_t seed, int memory) {
  return kKinds[hashOf(seed, kTagKind, static_cast<std::uint64_t>(memory)) % kKinds.size()];
}

const BatteryKind& liveKind(std::uint64_t seed) { return kKinds[hashOf(seed, kTagLiveKind) % kLiveKinds]; }

}  // namespace

std::int64_t secondsOf(const ClockTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + std::int64_t{t.hour} * 3600 +
         std::int64_t{t.minute} * 60 + t.second;
}

ClockTime clockOf(std::int64_t seconds) {
  ClockTime t;
  const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
  const std::int64_t rest = seconds - days * kSecondsPerDay;
  const CivilDate date = civilFromDays(days);
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

bool isValidClock(const ClockTime& t) {
  return t.year >= 2000 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

std::uint8_t verdictFor(std::uint16_t resistance, std::uint16_t rWp, std::uint16_t rFw, std::uint16_t voltage,
                        std::uint16_t vWp) {
  std::uint8_t verdict = resistance <= rWp ? 1 : resistance <= rFw ? 2 : 3;
  if (voltage < vWp) verdict = std::max<std::uint8_t>(verdict, 2);
  return verdict;
}

RecordFields recordFor(std::uint64_t seed, int memory, int k) {
  const BatteryKind& kind = kindOf(seed, memory);
  const auto m = static_cast<std::uint64_t>(memory);
  const auto n = static_cast<std::uint64_t>(k);
  RecordFields r;
  r.number = static_cast<std::uint16_t>(k);

  // Each memory starts on its own day in 2021..2024; the jitter stays below the spacing so times rise.
  const std::uint64_t start = hashOf(seed, kTagStart, m);
  const ClockTime first{2021 + static_cast<int>(start % 4), 1, 1, 8, 0, 0};
  const std::int64_t at = secondsOf(first) + static_cast<std::int64_t>((start >> 8) % 300) * kSecondsPerDay +
                          (k - 1) * kRecordSpacingS + between(hashOf(seed, kTagJitter, m, n), 0, kRecordSpacingS - 60);
  const ClockTime t = clockOf(at);
  r.year = static_cast<std::uint8_t>(t.year - 2000);
  r.month = static_cast<std::uint8_t>(t.month);
  r.day = static_cast<std::uint8_t>(t.day);
  r.hour = static_cast<std::uint8_t>(t.hour);
  r.minute = static_cast<std::uint8_t>(t.minute);
  r.second = static_cast<std::uint8_t>(t.second);

  // Mostly good batteries, some worn, a few bad.
  const int rBand = between(hashOf(seed, kTagResistanceBand, m, n), 0, 99);
  const std::uint64_t rh = hashOf(seed, kTagResistance, m, n);
  const int resistance = rBand < 65   ? between(rh, kind.rLow, kind.rWp)
                         : rBand < 85 ? between(rh, kind.rWp + 1, kind.rFw)
                                      : between(rh, kind.rFw + 1, kind.rHigh);
  const std::uint64_t vh = hashOf(seed, kTagVoltage, m, n);
  const int voltage = between(hashOf(seed, kTagVoltageBand, m, n), 0, 99) < 85 ? between(vh, kind.vWp, kind.vHigh)
                                                                               : between(vh, kind.vLow, kind.vWp - 1);
  r.resistance = raw(resistance);
  r.rangeCode = kind.rangeCode;
  r.voltage = raw(voltage);
  r.voltageFlag = kind.voltageFlag;

  // A memory is filled in one place, so its temperatures stay near one value; now and then the
  // probe was not connected.
  const int base = between(hashOf(seed, kTagTemperatureBase, m), -50, 299);
  const bool missing = between(hashOf(seed, kTagTemperatureMissing, m, n), 0, 24) == 0;
  r.temperature =
      missing ? kRawTemperatureNoReading : raw(base + between(hashOf(seed, kTagTemperature, m, n), -30, 30));

  r.rWp = raw(kind.rWp);
  r.rFw = raw(kind.rFw);
  r.vWp = raw(kind.vWp);
  r.verdict = verdictFor(r.resistance, r.rWp, r.rFw, r.voltage, r.vWp);
  return r;
}

RecordTexts recordTextsFor(std::uint64_t seed, int memory, int k) {
  const auto reply = encodeRecordReply(kDeviceAddr, recordFor(seed, memory, k));
  RxBuffer RxBuf{};
  takeIn(RxBuf, reply.data(), reply.size());
  return recordCellTexts(RxBuf);
}

Limits liveLimits(std::uint64_t seed) {
  const BatteryKind& kind = liveKind(seed);
  return {raw(kind.rWp), raw(kind.rFw), raw(kind.vWp)};
}

LiveFields liveAt(std::uint64_t seed, std::int64_t nowMs) {
  const BatteryKind& kind = liveKind(seed);
  const std::uint64_t phase = hashOf(seed, kTagLivePhase);
  const auto phaseMs = [&](int shift) { return static_cast<std::int64_t>((phase >> shift) % 100000); };

  constexpr double kResistancePeriodMs = 40000;
  constexpr double kVoltagePeriodMs = 70000;
  constexpr double kTemperaturePeriodMs = 90000;
  constexpr int kSentinelCycleS = 30;

  LiveFields l;
  l.rangeCode = kind.rangeCode;
  l.voltageDecimals = kind.voltageFlag == 0 ? 3 : 2;
  // The resistance sweeps the whole range, through both thresholds; the voltage dips below its limit
  // now and then.
  const double rMid = (kind.rLow + kind.rHigh) / 2.0;
  const double rAmp = (kind.rHigh - kind.rLow) / 2.0;
  const double vLowest = (kind.vLow + kind.vWp) / 2.0;
  const double vMid = (vLowest + kind.vHigh) / 2.0;
  const double vAmp = (kind.vHigh - vLowest) / 2.0;
  const int resistance = static_cast<int>(std::lround(rMid + rAmp * wave(nowMs, phaseMs(0), kResistancePeriodMs)));
  const int voltage = static_cast<int>(std::lround(vMid + vAmp * wave(nowMs, phaseMs(20), kVoltagePeriodMs)));
  const int temperature = static_cast<int>(std::lround(250 + 30 * wave(nowMs, phaseMs(40), kTemperaturePeriodMs)));
  l.resistance = raw(resistance);
  l.voltage = raw(voltage);
  l.temperature = raw(temperature);
  l.verdict = verdictFor(l.resistance, raw(kind.rWp), raw(kind.rFw), l.voltage, raw(kind.vWp));

  const std::int64_t slot = floorDiv(nowMs + phaseMs(60), 1000) % kSentinelCycleS;
  switch (slot < 0 ? slot + kSentinelCycleS : slot) {
    case 24:
      l.voltage = kRawVoltageOverload;
      l.verdict = 3;
      break;
    case 25:
    case 26:
      l.resistance = kRawOverload;
      l.verdict = 3;
      break;
    case 28:
      l.resistance = kRawNoReading;
      l.voltage = 0;
      l.temperature = kRawTemperatureNoReading;
      l.verdict = 0;
      break;
    default: break;
  }
  return l;
}

Instrument::Instrument(InstrumentOptions options) : options_(options) {
  for (int& count : options_.counts) count = std::clamp(count, 0, kMaxRecords);
  clockSeconds_ = secondsOf(options_.clock);
}

ClockTime Instrument::clockAt(std::int64_t nowMs) const {
  return clockOf(clockSeconds_ + floorDiv(nowMs - clockSetMs_, 1000));
}

std::optional<std::vector<std::uint8_t>> Instrument::handle(const RequestFields& request, std::int64_t nowMs) {
  if (request.DevAddr != kDeviceAddr) return std::nullopt;
  switch (request.FunCode) {
    case FunLink:
      if (request.address() != 0 || request.data() != LinkPattern) return std::nullopt;
      return encodeLinkReply(kDeviceAddr);
    case FunCounts:
      if (request.address() != 2) return std::nullopt;
      return encodeCountsReply(kDeviceAddr, options_.counts);
    case FunRecord: {
      if (request.Addr1 != 0 || request.Addr0 >= kMemories) return std::nullopt;
      const int k = request.data();
      if (k < 1 || k > options_.counts[request.Addr0]) return std::nullopt;
      return encodeRecordReply(kDeviceAddr, recordFor(options_.seed, request.Addr0, k));
    }
    case FunLive:
      if (request.address() != 0) return std::nullopt;
      if (options_.cells) {
        if (!scriptStartMs_) scriptStartMs_ = nowMs;
        return encodeLiveReply(kDeviceAddr, scriptedLiveAt(*options_.cells, options_.seed, nowMs - *scriptStartMs_));
      }
      return encodeLiveReply(kDeviceAddr, liveAt(options_.seed, nowMs));
    case FunClock:
      if (request.Addr1 != 0 || request.Addr0 > 2) return std::nullopt;
      return clockStep(request, nowMs);
    default: return std::nullopt;
  }
}

std::vector<std::uint8_t> Instrument::clockStep(const RequestFields& request, std::int64_t nowMs) {
  const int step = request.Addr0;
  const auto refuse = [&] {
    pendingClock_.reset();
    return encodeClockReply(kDeviceAddr, request.Addr0, false);
  };
  if (options_.refuseClockStep == step) return refuse();

  // A step may come without the ones before it (a host that retried only part); the rest of the
  // time is then what the clock shows now.
  if (step == 0 || !pendingClock_) pendingClock_ = clockAt(nowMs);
  ClockTime& t = *pendingClock_;
  const int first = request.Dat1;
  const int second = request.Dat0;
  switch (step) {
    case 0:
      if (first > 99 || second < 1 || second > 12) return refuse();
      t.year = 2000 + first;
      t.month = second;
      // The day is checked against the month once step 1 brings it.
      t.day = std::min(t.day, daysInMonth(t.year, t.month));
      break;
    case 1:
      if (first < 1 || first > daysInMonth(t.year, t.month) || second > 23) return refuse();
      t.day = first;
      t.hour = second;
      break;
    default:
      if (first > 59 || second > 59) return refuse();
      t.minute = first;
      t.second = second;
      if (!isValidClock(t)) return refuse();
      clockSeconds_ = secondsOf(t);
      clockSetMs_ = nowMs;
      pendingClock_.reset();
      break;
  }
  return encodeClockReply(kDeviceAddr, request.Addr0, true);
}

}  // namespace varnodek::sim
