// Fuzz target for the host's receive path: the fuzzer picks the exchange state, then
// feeds chunks, timer ticks and commands through the controller with a fake line and view.
#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/host_controller.h"
#include "protocol/reply.h"
#include "protocol/unit_crc16.h"
#include "../tests/support/fake_comm.h"
#include "../tests/support/fake_view.h"

namespace {

using varnodek::HostController;
using varnodek::HostState;
using varnodek::testing::FakeComm;
using varnodek::testing::FakeView;

// Reports the broken invariant's line before stopping the run.
void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "host_fuzz: invariant broken at line %d\n", line);
  std::abort();
}

// Everything a chunk may change besides RxBuf.
bool sameExceptRxBuf(const HostState& a, const HostState& b) {
  return a.ComScanNum == b.ComScanNum && a.DeviceAddr == b.DeviceAddr && a.RxMaxLen == b.RxMaxLen &&
         a.Connected == b.Connected && a.CountsReady == b.CountsReady && a.RealTimeMode == b.RealTimeMode &&
         a.LastFunCode == b.LastFunCode && a.ReadTotal == b.ReadTotal && a.ReadIndex == b.ReadIndex &&
         a.Reading == b.Reading && a.GridRow == b.GridRow && a.SyncTime == b.SyncTime && a.SyncOK == b.SyncOK &&
         a.MemCount == b.MemCount && a.MemIndex == b.MemIndex;
}

// The take-in's acceptance rule, restated on its own to judge each chunk.
bool acceptable(const std::vector<std::uint8_t>& chunk) {
  const std::size_t n = chunk.size();
  if (n < 2 || n > varnodek::kRxMaxLen) return false;
  return varnodek::CRC16Check(chunk.data(), static_cast<int>(n - 2), chunk[n - 2], chunk[n - 1]);
}

struct ViewCounts {
  std::size_t status, port, link, ingrid, unit;
  int counts, live, verdicts, resets;
  bool operator==(const ViewCounts&) const = default;
};

ViewCounts countsOf(const FakeView& v) {
  return {v.statusHistory.size(), v.portTextHistory.size(), v.linkTextHistory.size(), v.ingridCalls.size(),
          v.unitHistory.size(),   v.countTextCalls,         v.liveTextCalls,          v.verdictCalls,
          v.resetCount};
}

std::vector<std::uint8_t> nextChunk(FuzzedDataProvider& in) {
  const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 300);
  std::vector<std::uint8_t> chunk = in.ConsumeBytes<std::uint8_t>(length);
  // Most fuzz bytes would fail the CRC; often seal the chunk so the dispatch is reached.
  if (chunk.size() >= 2 && in.ConsumeBool()) {
    const std::uint16_t crc = varnodek::CRC16(chunk.data(), static_cast<int>(chunk.size() - 2));
    chunk[chunk.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    chunk[chunk.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
  }
  return chunk;
}

void checkTable(const FakeView& view) {
  for (const auto& [row, texts] : view.rows) check(texts[0] == QString::number(row));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FakeComm comm;
  FakeView view;
  HostController host(comm, view);
  host.setPause([](int) {});
  host.setSettle([](int) {});
  host.setClock([] { return QDateTime(QDate(2021, 1, 30), QTime(3, 29, 42)); });
  host.FormCreate();

  HostState& s = host.state();
  s.LastFunCode = in.ConsumeIntegralInRange<int>(0, 6);
  s.Connected = in.ConsumeBool();
  s.CountsReady = in.ConsumeBool();
  s.RealTimeMode = in.ConsumeBool();
  s.Reading = in.ConsumeBool() ? 1 : 0;
  s.ReadTotal = in.ConsumeIntegralInRange<int>(s.Reading, 300);
  // A download in progress is always asking for one of its records.
  s.ReadIndex = s.Reading ? in.ConsumeIntegralInRange<int>(1, s.ReadTotal)
                          : in.ConsumeIntegralInRange<int>(0, s.ReadTotal + 1);
  s.MemIndex = in.ConsumeIntegralInRange<std::uint8_t>(0, 9);
  for (auto& c : s.MemCount) c = in.ConsumeIntegralInRange<int>(0, 300);
  view.selectMemory(in.ConsumeIntegralInRange<int>(-1, 10));

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: host.ComFindTimer(); break;
      case 1: host.comunicationTimer(); break;
      case 2: host.ReaddataTimer(); break;
      case 3: host.SetTimeErrorTimer(); break;
      case 4: host.readMemory(); break;
      case 5: host.syncClock(); break;
      case 6: host.showLive(); break;
      case 7: host.clearTable(); break;
      case 8: s.LastFunCode = in.ConsumeIntegralInRange<int>(0, 6); break;
      default: {
        const std::vector<std::uint8_t> chunk = nextChunk(in);
        const HostState before = s;
        const ViewCounts viewBefore = countsOf(view);
        const std::size_t writesBefore = comm.writes.size();
        comm.push(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
        if (!acceptable(chunk)) {
          check(sameExceptRxBuf(before, s));
          check(countsOf(view) == viewBefore);
          check(comm.writes.size() == writesBefore);
        }
        // Only the first RxMaxLen bytes of a chunk are ever kept.
        for (std::size_t i = varnodek::kRxMaxLen; i < varnodek::kRxBufSize - 1; ++i) check(s.RxBuf[i] == 0);
        break;
      }
    }
    check(s.ReadIndex <= s.ReadTotal + 1);
    checkTable(view);
  }
  return 0;
}
