// The host's whole knowledge about the instrument and the exchanges in progress: one
// instance for the run, owned by the controller.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/reply.h"

namespace varnodek {

struct HostState {
  std::uint8_t ComScanNum = 0;   // port the next scan tick probes, 1..16
  std::uint8_t DeviceAddr = 0;   // address put in every request
  std::uint8_t RxMaxLen = 0;     // largest chunk taken in
  RxBuffer RxBuf{};              // latest chunk
  bool Connected = false;        // the instrument answered the link request; never reset
  bool CountsReady = false;      // a counts reply has arrived; never reset
  bool RealTimeMode = false;     // live mode (true) or history mode (false)
  int LastFunCode = 0;           // function code of the latest request
  int ReadTotal = 0;             // records in the memory being downloaded
  int ReadIndex = 0;             // record number requested next, 1-based
  int Reading = 0;               // 1 while a download is in progress
  int GridRow = 0;               // table row the next record text goes to
  std::array<std::uint8_t, 6> SyncTime{};  // yy, month, day, hour, minute, second being sent
  bool SyncOK = false;           // the last clock-set exchange succeeded
  std::array<int, 10> MemCount{};          // record counts of memories A..J
  std::uint8_t MemIndex = 0;     // memory chosen in the selector, 0..9

  // The values the window's creation handler sets.
  void initForWindow() {
    ComScanNum = 1;
    DeviceAddr = 1;
    RxMaxLen = kRxMaxLen;
    Connected = false;
    CountsReady = false;
    RealTimeMode = true;
    Reading = 0;
    ReadIndex = 1;
  }
};

}  // namespace varnodek
