// SerialComm over real pseudo-terminals: chunking, writes, ports that cannot be opened,
// the peer hanging up, the device coming back, and no busy loop on a dead port.
#include "serial/serial_comm.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QtGlobal>
#include <cerrno>
#include <fstream>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/reply.h"
#include "support/pty.h"
#include "support/sample_record.h"

namespace varnodek {
namespace {

using test::Bytes;
using namespace std::chrono_literals;

// Bounds for things that normally take milliseconds; generous for slow sanitizer runs.
constexpr int kWaitMs = 10000;
constexpr int kSlot = 3;
// The silence after which the instrument's reply is taken as complete.
constexpr std::chrono::milliseconds kLineSilence{120};
// Longer than any test runs: with it, a read ends by size or when the test calls
// chunkTimeout(), never because the machine was slow between two batches.
constexpr std::chrono::milliseconds kHeldSilence = std::chrono::hours(1);

enum class Silence { Held, Real };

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

  // Tests end reads themselves with chunkTimeout(), unless they ask for the real silence.
  void start(Silence silence = Silence::Held) {
    if (silence == Silence::Held) comm_.setChunkSilence(kHeldSilence);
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

  bool delivered(std::size_t total) {
    return QTest::qWaitFor([&] { return joined(chunks_).size() >= total; }, kWaitMs);
  }

  // Once `total` bytes have been read from the port, delivered or still in the read.
  bool collected(std::size_t total) {
    return QTest::qWaitFor(
        [&] { return joined(chunks_).size() + static_cast<std::size_t>(comm_.pendingSize()) >= total; }, kWaitMs);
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
  ASSERT_TRUE(collected(burst.size()));
  // Full chunks go out as soon as they are full; the rest waits for the silence.
  EXPECT_EQ(sizes(chunks_), std::vector<std::size_t>(burst.size() / kMaxChunk, kMaxChunk));
  EXPECT_EQ(comm_.chunkTimer().isActive(), comm_.pendingSize() > 0);
  comm_.chunkTimeout();
  EXPECT_EQ(sizes(chunks_), GetParam().chunks);
  EXPECT_EQ(joined(chunks_), burst);
  EXPECT_EQ(comm_.pendingSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bursts, SerialChunkTest,
                         ::testing::Values(ChunkCase{1, {1}}, ChunkCase{8, {8}}, ChunkCase{256, {256}},
                                           ChunkCase{1024, {1024}}, ChunkCase{1500, {1024, 476}},
                                           ChunkCase{2049, {1024, 1024, 1}}),
                         [](const auto& info) { return "Burst" + std::to_string(info.param.burst); });

TEST_F(SerialCommTest, SilenceAloneEndsEachOfTwoBursts) {
  start(Silence::Real);
  // The second burst is written only once the first has been delivered, so however slow
  // the machine, they are two reads. A slow machine makes a chunk late, never early:
  // each comes no sooner than the whole silence after its bytes were written (its timer
  // is set short of it, and the rest is waited for to the microsecond).
  const std::vector<Bytes> bursts = {pattern(30), {0xA5, 0x5A, 0x00, 0xFF}};
  std::size_t total = 0;
  for (const Bytes& burst : bursts) {
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    ASSERT_TRUE(pty_->write(burst));
    total += burst.size();
    ASSERT_TRUE(delivered(total));
    EXPECT_GE(std::chrono::nanoseconds(sinceWrite.nsecsElapsed()), kLineSilence);
  }
  EXPECT_EQ(chunks_, bursts);
  EXPECT_EQ(comm_.pendingSize(), 0);
}

TEST_F(SerialCommTest, EveryBatchRestartsTheSilence) {
  start();
  // Each batch is read on its own, with a longer silence set before it than before the
  // one ahead: the time left then shows whether the batch restarted the count or left the
  // earlier one running (a silence counted from the first byte would cut the read early).
  Bytes all;
  for (int i = 0; i < 6; ++i) {
    const auto silence = kHeldSilence * (i + 1);
    comm_.setChunkSilence(silence);
    const Bytes part = pattern(5 + static_cast<std::size_t>(i));
    ASSERT_TRUE(pty_->write(part));
    all.insert(all.end(), part.begin(), part.end());
    ASSERT_TRUE(collected(all.size()));
    EXPECT_GT(std::chrono::milliseconds(comm_.chunkTimer().remainingTime()), silence - kHeldSilence)
        << "batch " << i << " did not restart the silence";
  }
  EXPECT_TRUE(chunks_.empty());
  comm_.chunkTimeout();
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
  // Nothing of the stopped port's read is left for the silence to deliver.
  EXPECT_EQ(comm_.pendingSize(), 0);
  comm_.chunkTimeout();
  QCoreApplication::processEvents();
  EXPECT_EQ(sizes(chunks_), std::vector<std::size_t>{1024});
  EXPECT_FALSE(comm_.isOpen());
}

TEST_F(SerialCommTest, StopCommDropsAReadInProgress) {
  start();
  ASSERT_TRUE(pty_->write("partial"));
  ASSERT_TRUE(collected(7));
  ASSERT_TRUE(comm_.chunkTimer().isActive());
  comm_.StopComm();
  comm_.StartComm();
  ASSERT_TRUE(comm_.isOpen());
  comm_.chunkTimeout();
  EXPECT_TRUE(chunks_.empty()) << "bytes of the closed port reached the host";
  ASSERT_TRUE(pty_->write("next"));
  ASSERT_TRUE(collected(4));
  comm_.chunkTimeout();
  EXPECT_EQ(chunks_, std::vector<Bytes>{(Bytes{'n', 'e', 'x', 't'})});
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
  ASSERT_TRUE(collected(2));
  comm_.chunkTimeout();
  other.chunkTimeout();
  EXPECT_EQ(chunks_, std::vector<Bytes>{(Bytes{'o', 'k'})});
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

  // The device turning up later does not open a port that never opened: a reopen tick
  // (the timer is off, but one may be on its way) leaves it closed.
  std::filesystem::remove(home_.linkPath(kSlot));
  home_.link(kSlot, pty_->slavePath());
  ASSERT_TRUE(pty_->write("late"));
  comm_.reopenTick();
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_FALSE(comm_.reopenTimer().isActive());
  QCoreApplication::processEvents();
  comm_.chunkTimeout();
  EXPECT_TRUE(chunks_.empty());
  EXPECT_FALSE(send({0x03}));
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
  // The system's own words for ENOENT, in whatever language it speaks here.
  EXPECT_EQ(comm_.lastError(), qt_error_string(ENOENT).toStdString());

  comm_.setCommName("//./COM12");
  comm_.StartComm();
  EXPECT_EQ(comm_.devicePath(), "");
  EXPECT_EQ(comm_.lastError(), "no serial device for //./COM12");
}

TEST_F(SerialCommTest, PeerHangingUpMidSessionDropsLaterWrites) {
  start();
  ASSERT_TRUE(pty_->write("before"));
  ASSERT_TRUE(collected(6));
  comm_.chunkTimeout();
  ASSERT_TRUE(send({0x10, 0x20}));
  ASSERT_EQ(peerReceives(2), (Bytes{0x10, 0x20}));

  hangUp();
  EXPECT_FALSE(send({0x30}));
  EXPECT_NE(comm_.lastError(), "");
  EXPECT_TRUE(comm_.reopenTimer().isActive());
  // A reopen attempt with the link dangling fails and leaves the retries running.
  comm_.reopenTick();
  EXPECT_FALSE(comm_.isOpen());
  EXPECT_TRUE(comm_.reopenTimer().isActive());
  EXPECT_NE(comm_.lastError(), "");
  EXPECT_FALSE(send({0x31}));
  comm_.chunkTimeout();
  EXPECT_EQ(chunks_.size(), 1u);
}

TEST_F(SerialCommTest, ReadInProgressSurvivesTheHangUp) {
  start();
  ASSERT_TRUE(pty_->write("last words"));
  ASSERT_TRUE(collected(10));
  hangUp();
  EXPECT_TRUE(chunks_.empty());
  EXPECT_TRUE(comm_.chunkTimer().isActive()) << "the read in progress lost its silence";
  comm_.chunkTimeout();
  ASSERT_EQ(chunks_.size(), 1u);
  EXPECT_EQ(chunks_[0], (Bytes{'l', 'a', 's', 't', ' ', 'w', 'o', 'r', 'd', 's'}));
}

// The port coming back: at a reopen tick the test calls, or by the reopen timer alone
// (a one-second interval, well inside the wait).
enum class Reopen { ByTick, ByTimer };

std::string caseName(Reopen how) { return how == Reopen::ByTick ? "ByTick" : "ByTimer"; }

void PrintTo(Reopen how, std::ostream* os) { *os << caseName(how); }

class SerialReplugTest : public SerialCommTest, public ::testing::WithParamInterface<Reopen> {};

TEST_P(SerialReplugTest, ReplugAtTheSameLinkResumesBothDirections) {
  start();
  ASSERT_TRUE(pty_->write("one"));
  ASSERT_TRUE(collected(3));
  comm_.chunkTimeout();

  hangUp();
  // The adapter comes back as another pty, and the link points at it again.
  pty_ = std::make_unique<test::Pty>();
  home_.link(kSlot, pty_->slavePath());
  if (GetParam() == Reopen::ByTick) {
    comm_.reopenTick();
  } else {
    (void)QTest::qWaitFor([&] { return comm_.isOpen(); }, kWaitMs);
  }
  ASSERT_TRUE(comm_.isOpen()) << comm_.lastError();
  EXPECT_FALSE(comm_.reopenTimer().isActive());
  EXPECT_EQ(comm_.devicePath(), home_.linkPath(kSlot).string());
  EXPECT_EQ(comm_.lastError(), "");

  ASSERT_TRUE(pty_->write("two"));
  ASSERT_TRUE(collected(6));
  comm_.chunkTimeout();
  ASSERT_EQ(chunks_.size(), 2u);
  EXPECT_EQ(chunks_[1], (Bytes{'t', 'w', 'o'}));
  ASSERT_TRUE(send({0x01, 0x04, 0x00, 0x00}));
  EXPECT_EQ(peerReceives(4), (Bytes{0x01, 0x04, 0x00, 0x00}));
}

INSTANTIATE_TEST_SUITE_P(Reopens, SerialReplugTest, ::testing::Values(Reopen::ByTick, Reopen::ByTimer),
                         [](const auto& info) { return caseName(info.param); });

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

// --- the early end of a read while a record reply is awaited ---

Bytes recordReply(int number) { return encodeRecordReply(1, testing::sampleRecord(number)); }

struct EarlyEndCase {
  const char* name;
  std::vector<Bytes> writes;  // written 5 ms apart
  bool early;                 // delivered without the silence
};

class SerialEarlyEndTest : public SerialCommTest, public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(SerialEarlyEndTest, ReadEndsAtTheAwaitedReplyOrWaitsForTheSilence) {
  start();
  comm_.expectReply(layout::record::kSize);
  Bytes all;
  for (const Bytes& part : GetParam().writes) {
    if (!all.empty()) QTest::qWait(5);
    ASSERT_TRUE(pty_->write(part));
    all.insert(all.end(), part.begin(), part.end());
  }
  ASSERT_TRUE(collected(all.size()));
  if (GetParam().early) {
    EXPECT_EQ(chunks_, std::vector<Bytes>{all});
    EXPECT_FALSE(comm_.chunkTimer().isActive()) << "the silence still runs after the read ended";
  } else {
    EXPECT_TRUE(chunks_.empty()) << "read ended before the silence";
    EXPECT_TRUE(comm_.chunkTimer().isActive());
    // Then handled as without an expectation: the silence delivers the read as it is.
    comm_.chunkTimeout();
    EXPECT_EQ(chunks_, std::vector<Bytes>{all});
  }
}

Bytes firstBytes(const Bytes& b, std::size_t n) { return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)}; }
Bytes lastBytes(const Bytes& b, std::size_t from) { return {b.begin() + static_cast<std::ptrdiff_t>(from), b.end()}; }
Bytes withBadCrc(Bytes b) {
  b.back() ^= 0x01;
  return b;
}
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SerialEarlyEndTest,
    ::testing::Values(EarlyEndCase{"WholeReplyAtOnce", {recordReply(7)}, true},
                      EarlyEndCase{"SplitInTwoWrites",
                                   {firstBytes(recordReply(7), 11), lastBytes(recordReply(7), 11)},
                                   true},
                      EarlyEndCase{"OneByteShort", {firstBytes(recordReply(7), layout::record::kSize - 1)}, false},
                      EarlyEndCase{"BadCrc", {withBadCrc(recordReply(7))}, false},
                      // Exactly the length with the CRC right only as a longer read would be: never.
                      EarlyEndCase{"ReplyAfterStrayBytes", {Bytes{0x00, 0x13}, recordReply(7)}, false},
                      EarlyEndCase{"ReplyWithMoreBehindIt", {concat(recordReply(7), Bytes{0x01})}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialCommTest, DuplicateAfterAnEarlyEndIsAReadOfItsOwn) {
  start();
  comm_.expectReply(layout::record::kSize);
  ASSERT_TRUE(pty_->write(recordReply(7)));
  ASSERT_TRUE(delivered(layout::record::kSize));
  QTest::qWait(5);
  ASSERT_TRUE(pty_->write(recordReply(7)));
  ASSERT_TRUE(delivered(2 * layout::record::kSize));
  EXPECT_EQ(chunks_, (std::vector<Bytes>{recordReply(7), recordReply(7)}));
}

TEST_F(SerialCommTest, WithoutAnExpectationAReplyWaitsForTheSilence) {
  start();
  comm_.expectReply(layout::record::kSize);
  comm_.clearExpectation();
  ASSERT_TRUE(pty_->write(recordReply(7)));
  ASSERT_TRUE(collected(layout::record::kSize));
  EXPECT_TRUE(chunks_.empty());
  comm_.chunkTimeout();
  EXPECT_EQ(chunks_, std::vector<Bytes>{recordReply(7)});
}

TEST_F(SerialCommTest, WriteReachesTheLineBeforeTheEventLoopRuns) {
  start();
  const Bytes frame = {0x01, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00};
  ASSERT_TRUE(send(frame));
  // Read on this thread with no turn of the event loop: only a written-out request is there.
  EXPECT_EQ(pty_->read(frame.size(), std::chrono::milliseconds(kWaitMs)), frame);
}

}  // namespace
}  // namespace varnodek
