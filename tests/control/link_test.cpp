// The link's thread: calls handed over in order from another thread, held while the clock
// command waits, the controller driven on a thread of its own with every view change reaching
// the window's thread in the order it was made.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "control/call_queue.h"
#include "control/host_link.h"
#include "control/queued_host_view.h"
#include "support/fake_comm.h"
#include "support/fake_view.h"

namespace varnodek::testing {
namespace {

constexpr int kWaitMs = 10000;

// Turns this thread's event loop until done() holds or the time is up.
bool turnUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > kWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(CallQueue, CallsFromAnotherThreadRunHereInTheOrderHandedOver) {
  CallQueue queue;
  constexpr int kCalls = 2000;
  std::vector<int> ran;
  bool allHere = true;
  QThread* here = QThread::currentThread();
  std::thread other([&] {
    for (int i = 0; i < kCalls; ++i)
      queue.post([&, i] {
        allHere = allHere && QThread::currentThread() == here;
        ran.push_back(i);
      });
  });
  other.join();
  ASSERT_TRUE(turnUntil([&] { return ran.size() == kCalls; }));
  std::vector<int> inOrder(kCalls);
  for (int i = 0; i < kCalls; ++i) inOrder[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, inOrder);
  EXPECT_TRUE(allHere);
}

TEST(CallQueue, HeldCallsWaitThroughAnEventLoopAndThenRunInOrder) {
  CallQueue queue;
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.hold();
  queue.post([&] { ran.push_back(2); });
  // As the clock command's wait does: the loop turns, the commands wait.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(ran.empty());
  queue.post([&] { ran.push_back(3); });
  queue.release();
  ASSERT_TRUE(turnUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(CallQueue, ACallThatRunsAnEventLoopLetsTheNextOnesRunInside) {
  CallQueue queue;
  std::vector<int> ran;
  queue.post([&] {
    ran.push_back(1);
    // A modal box opened by a view change: the changes after it still show meanwhile.
    turnUntil([&] { return ran.size() == 3; });
    ran.push_back(4);
  });
  queue.post([&] { ran.push_back(2); });
  queue.post([&] { ran.push_back(3); });
  ASSERT_TRUE(turnUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(QueuedView, ChangesReachTheWindowInOrderAndReadsAreAnsweredAtOnce) {
  FakeView window;
  window.status = QStringLiteral("before");
  CallQueue windowQueue;
  QueuedHostView view(window, windowQueue);
  view.setSelection(2, QStringLiteral("C"));
  view.setStatusText(QStringLiteral("读存储器C"));
  view.ingrid(1, RecordRowTexts{});
  view.setStatusText(QStringLiteral("2/3 下载中...请勿关闭。"));
  // What the controller reads back is what it set, though the window has not caught up.
  EXPECT_EQ(view.statusText(), QStringLiteral("2/3 下载中...请勿关闭。"));
  EXPECT_EQ(view.selectedMemoryIndex(), 2);
  EXPECT_EQ(view.selectedMemoryText(), QStringLiteral("C"));
  EXPECT_EQ(window.status, QStringLiteral("before"));
  ASSERT_TRUE(turnUntil([&] { return window.statusHistory.size() == 2; }));
  EXPECT_EQ(window.statusHistory,
            (std::vector<QString>{QStringLiteral("读存储器C"), QStringLiteral("2/3 下载中...请勿关闭。")}));
  EXPECT_EQ(window.rows.size(), 1u);
}

TEST(HostLinkThread, CommandsRunThereAndTheWindowSeesTheirChangesInOrder) {
  FakeView window;
  FakeComm* comm = nullptr;  // made on the link's thread, read only there
  HostLink link(
      [&comm] {
        auto made = std::make_unique<FakeComm>();
        comm = made.get();
        return made;
      },
      window);
  ASSERT_TRUE(link.ownThread());
  QThread* linkThread = link.query([](HostController&) { return QThread::currentThread(); });
  EXPECT_NE(linkThread, QThread::currentThread());

  link.run([](HostController& c) {
    c.FormCreate();
    c.ComFind().stop();
    c.state().MemCount[2] = 3;
  });
  // The selector as the window had it when 读取 was pressed.
  link.runWithSelection(2, QStringLiteral("C"), [](HostController& c) { c.readMemory(); });
  link.showStatus(QStringLiteral("已保存"));
  EXPECT_EQ(link.query([](HostController& c) { return c.state().Reading; }), 1);
  EXPECT_EQ(link.query([&comm](HostController&) { return comm->writes.size(); }), 1u);

  ASSERT_TRUE(turnUntil([&] { return window.statusHistory.size() == 2; }));
  EXPECT_EQ(window.statusHistory, (std::vector<QString>{QStringLiteral("读存储器C"), QStringLiteral("已保存")}));
  EXPECT_EQ(window.modeHistory, std::vector<bool>{false});
  EXPECT_TRUE(window.buttons[HostButton::BitBtn2]);
  EXPECT_TRUE(window.buttons[HostButton::BitBtn3]);
}

TEST(HostLinkThread, ACallFromTheLinkReachesTheWindowAfterTheChangesBeforeIt) {
  FakeView window;
  HostLink link([] { return std::make_unique<FakeComm>(); }, window);
  std::vector<QString> seen;
  link.runWithView([&](HostController&, HostView& view) {
    view.setStatusText(QStringLiteral("a"));
    // As a live listener feeds the workbench: after the window showed the reading.
    link.toView([&] { seen.push_back(window.status); });
    view.setStatusText(QStringLiteral("b"));
  });
  ASSERT_TRUE(turnUntil([&] { return window.statusHistory.size() == 2 && !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("a")});
}

}  // namespace
}  // namespace varnodek::testing
