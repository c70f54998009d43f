// Shared set-up for the controller tests: a controller on a fake port and a fake window,
// pauses recorded instead of slept, and helpers that link up and build replies.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "control/host_controller.h"
#include "protocol/frames.h"
#include "protocol/hex.h"
#include "protocol/reply.h"
#include "support/fake_comm.h"
#include "support/fake_view.h"
#include "support/qstring_print.h"
#include "support/sample_record.h"

namespace varnodek::testing {

// A reply with one byte changed and its CRC made right again.
inline std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> reply, std::size_t offset, std::uint8_t value) {
  reply.resize(reply.size() - 2);
  reply.at(offset) = value;
  appendCrc(reply);
  return reply;
}

// The first n bytes of a reply, closed with a correct CRC: valid but too short.
inline std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> reply, std::size_t n) {
  reply.resize(n - 2);
  appendCrc(reply);
  return reply;
}

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() {
    ctl = std::make_unique<HostController>(comm, view);
    ctl->setPause([this](int ms) { pauses.push_back(ms); });
    ctl->setSettle([this](int ms) { settles.push_back(ms); });
    ctl->FormCreate();
  }

  HostState& st() { return ctl->state(); }

  // Probes COM1 and lets the instrument answer there.
  void linkUp() {
    ctl->ComFindTimer();
    comm.push(encodeLinkReply(kDeviceAddr));
    ASSERT_TRUE(st().Connected);
  }

  void giveCounts(const std::array<int, 10>& counts) {
    ASSERT_EQ(st().LastFunCode, FunCounts);
    comm.push(encodeCountsReply(kDeviceAddr, counts));
    ASSERT_TRUE(st().CountsReady);
  }

  // The request fields of the latest write (nothing when it is not a valid frame).
  std::optional<RequestFields> lastRequest() const { return parseRequest(comm.lastFrame()); }
  std::size_t frameCount() const { return comm.writes.size(); }

  FakeComm comm;
  FakeView view;
  std::unique_ptr<HostController> ctl;
  std::vector<int> pauses;
  std::vector<int> settles;  // the clock command's waits, recorded instead of run
};

}  // namespace varnodek::testing
