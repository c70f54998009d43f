// SerialComm over real pseudo-terminals: chunking, writes, ports that cannot be opened,
// the peer hanging up, the device coming back, and no busy loop on a dead port.
#include "serial/serial_comm.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "support/pty.h"

namespace varnodek {
namespace {

using test::Bytes;
using namespace std::chrono_literals;

// Bounds for things that normally take milliseconds; generous for slow sanitizer runs.
constexpr int kWaitMs = 5000;
constexpr int kReplugWaitMs = 10000;
// Long enough after the last byte for any chunk in progress to have ended.
constexpr int kQuietMs = 400;
constexpr int kSlot = 3;

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

Bytes joined(const std::vector<Bytes>& chunks) {
  Bytes all;
  for (const Bytes& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
  return all;
}

std::vector<std::size_t> sizes(const std::vector<Bytes>& chunks) {
  std::vector<std::size_t> out;
  out.reserve(chunks.size());
  for (const Bytes& chunk : chunks) out.push_back(chunk.size());
  return out;
}

// Runs the event loop for a while, sleeping in it rather than polling.
void runEventLoop(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// COM3 is mapped to a pty through the override link; /dev is an empty folder, so no
// real device on the machine can be reached.
class SerialCommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home_.path() / "dev");
    home_.link(kSlot, pty_->slavePath());
    comm_.setPortRoots({home_.path(), home_.path() / "dev"});
    comm_.setCommName("COM3");
    comm_.setReceiveHandler(
        [this](const std::uint8_t* buffer, std::uint16_t length) { chunks_.emplace_back(buffer, buffer + length); });
  }

  void start() {
    comm_.StartComm();
    ASSERT_TRUE(comm_.isOpen()) << comm_.lastError();
    EXPECT_EQ(comm_.lastError(), "");
  }

  bool send(const Bytes& bytes) { return comm_.WriteCommData(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }

  // What the peer has received once `count` bytes are there or the wait runs out.
  Bytes peerReceives(std::size_t count) {
    Bytes got;
    (void)QTest::qWaitFor(
        [&] {
          const Bytes more = pty_->readAvailable();
          got.insert(got.end(), more.begin(), more.end());
          return got.size() >= count;
        },
        kWaitMs);
    return got;
  }

  bool delivered(std::size_t total, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return joined(chunks_).size() >= total; }, ms);
  }

  // The adapter is pulled: its device goes away and the peer hangs up. Returns once the
  // port has noticed, closed and begun retrying. (The link is moved off the old pty first:
  // the kernel hands its number to the next pty made, maybe another test's.)
  void hangUp() {
    home_.link(kSlot, home_.path() / "unplugged");
    pty_->hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !comm_.isOpen() && comm_.reopenTimer().isActive(); }, kWaitMs))
        << "hang-up not noticed";
  }

  test::ConfigHome home_;
  std::unique_ptr<test::Pty> pty_ = std::make_unique<test::Pty>();
  SerialComm comm_;
  std::vector<Bytes> chunks_;
};

struct ChunkCase {
  std::size_t burst;
  std::vector<std::size_t> chunks;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.burst << " bytes"; }

class SerialChunkTest : public SerialCommTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(SerialChunkTest, OneBurstIsCutOnlyAtTheSizeLimit) {
  start();
  const Bytes burst = pattern(GetParam().burst);
  ASSERT_TRUE(pty_->write(burst));
  ASSERT_TRUE(delivered(burst.size()));
  QTest::qWait(kQuietMs);
  EXPECT_EQ(sizes(chunks_), GetParam().chunks);
  EXPECT_EQ(joined(chunks_), burst);
}

INSTANTIATE_TEST_SUITE_P(Bursts, SerialChunkTest,
                         ::testing::Values(ChunkCase{1, {1}}, ChunkCase{8, {8}}, ChunkCase{256, {256}},
                                           ChunkCase{1024, {1024}}, ChunkCase{1500, {1024, 476}},
                                           ChunkCase{2049, {1024, 1024, 1}}),
                         [](const auto& info) { return "Burst" + std::to_string(info.param.burst); });

TEST_F(SerialCommTest, TwoBurstsApartAreTwoChunks) {
  start();
  const Bytes first = pattern(30);
  const Bytes second = {0xA5, 0x5A, 0x00, 0xFF};
  ASSERT_TRUE(pty_->write(first));
  QTest::qWait(200);
  // On a starved machine the first chunk may end a little late; the second burst must
  // still come after a gap longer than the silence.
  ASSERT_TRUE(delivered(first.size()));
  ASSERT_TRUE(pty_->write(second));
  ASSERT_TRUE(delivered(first.size() + second.size()));
  QTest::qWait(kQuietMs);
  ASSERT_EQ(chunks_.size(), 2u);
  EXPECT_EQ(chunks_[0], first);
  EXPECT_EQ(chunks_[1], second);
}

TEST_F(SerialCommTest, EveryBatchRestartsTheSilence) {
  start();
  // Six small writes spread over 150 ms: each gap is well under the silence, the whole
  // span is not, so a silence counted from the first byte would cut the read.
  Bytes all;
  for (int i = 0; i < 6; ++i) {
    const Bytes part = pattern(5 + i);
    ASSERT_TRUE(pty_->write(part));
    all.insert(all.end(), part.begin(), part.end());
    if (i < 5) QTest::qWait(30);
  }
  ASSERT_TRUE(delivered(all.size()));
  QTest::qWait(kQuietMs);
  ASSERT_EQ(chunks_.size(), 1u);
  EXPECT_EQ(chunks_[0], all);
}

TEST_F(SerialCommTest, WrittenBytesReachThePeerExactly) {
  start();
  // Every byte value, including XON/XOFF, CR, LF and NUL, must pass untouched.
  Bytes expected;
  for (int round = 0; round < 3; ++round) {
    Bytes frame(256);
    std::iota(frame.begin(), frame.end(), static_cast<std::uint8_t>(round));
    ASSERT_TRUE(send(frame));
    expected.insert(expected.end(), frame.begin(), frame.end());
  }
  const Bytes frame = {0x01, 0x01, 0x00, 0x00, 0xA5, 0x5A, 0x00, 0x00};
  ASSERT_TRUE(send(frame));
  expected.insert(expected.end(), frame.begin(), frame.end());

  EXPECT_EQ(peerReceives(expected.size()), expected);
  QTest::qWait(100);
  EXPECT_TRUE(pty_->readAvailable().empty());
  EXPECT_TRUE(comm_.WriteCommData(nullptr, 0));
}

TEST_F(SerialCommTest, HandlerStoppingThePortEndsDelivery) {
  comm_.setReceiveHandler([this](const std::uint8_t* buffer, std::uint16_t length) {
    chunks_.emplace_back(buffer, buffer + length);
    comm_.StopComm();
  });
  start();
  ASSERT_TRUE(pty_->write(pattern(2500)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chunks_.empty(); }, kWaitMs));
  QTest::qWait(kQuietMs);
  EXPECT_EQ(sizes(chunks_), std::vector<std::size_t>{1024});
  EXPECT_FALSE(comm_.isOpen());
}

TEST_F(SerialCommTest, StopCommDropsAReadInProgress) {
  start();
  ASSERT_TRUE(pty_->write("partial"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return comm_.chunkTimer().isActive(); }, kWaitMs));
  comm_.StopComm();
  comm_.StartComm();
  ASSERT_TRUE(comm_.isOpen());
  QTest::qWait(kQuietMs);
  EXPECT_TRUE(chunks_.empty()) << "bytes of the closed port reached the host";
  ASSERT_TRUE(pty_->write("next"));
  ASSERT_TRUE(delivered(4));
  EXPECT_EQ(chunks_.at(0), (Bytes{'n', 'e', 'x', 't'}));
}

TEST_F(SerialCommTest, SecondOpenOfABusyDeviceFailsQuietly) {
  start();
  SerialComm other;
  other.setPortRoots({home_.path(), home_.path() / "dev"});
  other.setCommName("COM3");
  bool otherDelivered = false;
  other.setReceiveHandler([&](const std::uint8_t*, std::uint16_t) { otherDelivered = true; });
  other.StartComm();
  EXPECT_FALSE(other.isOpen());
  EXPECT_NE(other.lastError(), "");
  EXPECT_FALSE(other.reopenTimer().isActive());

  // The first opener is not disturbed.
  ASSERT_TRUE(pty_->write("ok"));
  ASSERT_TRUE(delivered(2));
  EXPECT_FALSE(otherDelivered);
  ASSERT_TRUE(send({0x42}));
  EXPECT_EQ(peerReceives(1), Bytes{0x42});
}

enum class Unopenable { NoDevice, NotAPortName, DanglingLink, NotATerminal };

std::string caseName(Unopenable kind) {
  switch (kind) {
    case Unopenable::NoDevice: return "NoDevice";
    case Unopenable::NotAPortName: return "NotAPortName";
    case Unopenable::DanglingLink: return "DanglingLink";
    case Unopenable::NotATerminal: return "NotATerminal";
  }
  return "Unknown";
}

void PrintTo(Unopenable kind, std::ostream* os) { *os << caseName(kind); }

class SerialUnopenableTest : public SerialCommTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(SerialUnopenableTest, FailsQuietlyAndIsNotRetried) {
  std::string expectedPath = home_.linkPath(kSlot).string();
  switch (GetParam()) {
    case Unopenable::NoDevice:
      home_.unlink(kSlot);
      expectedPath.clear();
      break;
    case Unopenable::NotAPortName:
      comm_.setCommName("COM17");
      expectedPath.clear();
      break;
    case Unopenable::DanglingLink: home_.link(kSlot, home_.path() / "unplugged"); break;
    case Unopenable::NotATerminal:
      home_.unlink(kSlot);
      std::ofstream(home_.linkPath(kSlot)) << "not a tty";
      break;
  }

  comm_.StartComm();
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_EQ(comm_.devicePath(), expectedPath);
  EXPECT_NE(comm_.lastError(), "");
  EXPECT_FALSE(send({0x01, 0x02}));
  EXPECT_FALSE(comm_.reopenTimer().isActive());

  // The device turning up later does not open a port that never opened.
  std::filesystem::remove(home_.linkPath(kSlot));
  home_.link(kSlot, pty_->slavePath());
  ASSERT_TRUE(pty_->write("late"));
  comm_.reopenTick();
  runEventLoop(1500ms);
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_TRUE(chunks_.empty());
  EXPECT_TRUE(pty_->readAvailable().empty());
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialUnopenableTest,
                         ::testing::Values(Unopenable::NoDevice, Unopenable::NotAPortName, Unopenable::DanglingLink,
                                           Unopenable::NotATerminal),
                         [](const auto& info) { return caseName(info.param); });

TEST_F(SerialCommTest, OpenFailureNamesTheReason) {
  home_.link(kSlot, home_.path() / "unplugged");
  comm_.StartComm();
  EXPECT_EQ(comm_.devicePath(), home_.linkPath(kSlot).string());
  EXPECT_EQ(comm_.lastError(), "No such file or directory");

  comm_.setCommName("//./COM12");
  comm_.StartComm();
  EXPECT_EQ(comm_.devicePath(), "");
  EXPECT_EQ(comm_.lastError(), "no serial device for //./COM12");
}

TEST_F(SerialCommTest, PeerHangingUpMidSessionDropsLaterWrites) {
  start();
  ASSERT_TRUE(pty_->write("before"));
  ASSERT_TRUE(delivered(6));
  ASSERT_TRUE(send({0x10, 0x20}));
  ASSERT_EQ(peerReceives(2), (Bytes{0x10, 0x20}));

  hangUp();
  EXPECT_FALSE(send({0x30}));
  EXPECT_NE(comm_.lastError(), "");
  EXPECT_TRUE(comm_.reopenTimer().isActive());
  runEventLoop(1500ms);  // a reopen attempt or so, with the link dangling
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_FALSE(send({0x31}));
  EXPECT_EQ(chunks_.size(), 1u);
}

TEST_F(SerialCommTest, ReadInProgressSurvivesTheHangUp) {
  start();
  ASSERT_TRUE(pty_->write("last words"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return comm_.chunkTimer().isActive() || !chunks_.empty(); }, kWaitMs));
  hangUp();
  ASSERT_TRUE(delivered(10));
  QTest::qWait(kQuietMs);
  ASSERT_EQ(chunks_.size(), 1u);
  EXPECT_EQ(chunks_[0], (Bytes{'l', 'a', 's', 't', ' ', 'w', 'o', 'r', 'd', 's'}));
}

TEST_F(SerialCommTest, ReplugAtTheSameLinkResumesBothDirections) {
  start();
  ASSERT_TRUE(pty_->write("one"));
  ASSERT_TRUE(delivered(3));

  hangUp();
  // The adapter comes back as another pty, and the link points at it again.
  pty_ = std::make_unique<test::Pty>();
  home_.link(kSlot, pty_->slavePath());
  ASSERT_TRUE(QTest::qWaitFor([&] { return comm_.isOpen(); }, kReplugWaitMs)) << comm_.lastError();
  EXPECT_FALSE(comm_.reopenTimer().isActive());
  EXPECT_EQ(comm_.devicePath(), home_.linkPath(kSlot).string());
  EXPECT_EQ(comm_.lastError(), "");

  ASSERT_TRUE(pty_->write("two"));
  ASSERT_TRUE(delivered(6));
  QTest::qWait(kQuietMs);
  ASSERT_EQ(chunks_.size(), 2u);
  EXPECT_EQ(chunks_[1], (Bytes{'t', 'w', 'o'}));
  ASSERT_TRUE(send({0x01, 0x04, 0x00, 0x00}));
  EXPECT_EQ(peerReceives(4), (Bytes{0x01, 0x04, 0x00, 0x00}));
}

TEST_F(SerialCommTest, StopCommEndsRetrying) {
  start();
  hangUp();
  ASSERT_TRUE(comm_.reopenTimer().isActive());
  comm_.StopComm();
  EXPECT_FALSE(comm_.reopenTimer().isActive());

  pty_ = std::make_unique<test::Pty>();
  home_.link(kSlot, pty_->slavePath());
  comm_.reopenTick();
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_FALSE(send({0x01}));
}

TEST_F(SerialCommTest, DeadPortDoesNotSpin) {
  start();
  hangUp();
  // A hung-up tty stays readable with zero-byte reads; a port left watching it would
  // take a whole core. Measured over a few reopen attempts on the dangling link.
  const auto cpuSeconds = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  };
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds();
  runEventLoop(3000ms);
  const double cpu = cpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  RecordProperty("cpu_ms", static_cast<int>(cpu * 1000));
  EXPECT_LT(cpu, 0.01 * wall) << "cpu " << cpu << " s over " << wall << " s";
  EXPECT_FALSE(comm_.isOpen());
}

}  // namespace
}  // namespace varnodek
