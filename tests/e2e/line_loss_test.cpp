// The line going away under a running host: an adapter pulled in the middle of a
// download, and one pulled and plugged back in while the host polls.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"

namespace varnodek::e2e {
namespace {

constexpr int kRepliesBeforeVanish = 30;

QString progressText(int index, int total) {
  return QString::number(index) + QStringLiteral("/") + QString::number(total) + QStringLiteral(" 下载中...请勿关闭。");
}

TEST_F(HostOnSimTest, LineVanishingMidDownloadLeavesTheWindowWorking) {
  startSim({"--vanish-after", std::to_string(kRepliesBeforeVanish)});
  startHost();
  waitLinked();
  startDownload(0);

  EXPECT_EQ(sim->readLine(kWaitMs),
            "varnodek-sim: line closed after " + std::to_string(kRepliesBeforeVanish) + " replies");
  EXPECT_EQ(sim->waitExit(kWaitMs), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(home.linkPath(kSimSlot)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !serial.isOpen(); }, kWaitMs)) << "the host never saw the line go";

  // What came before the loss is in the table, in order; the download waits for the rest.
  const int received = state().ReadIndex - 1;
  EXPECT_GT(received, 0);
  EXPECT_LT(received, sim::kDefaultRecordCounts[0]);
  EXPECT_EQ(state().Reading, 1);
  EXPECT_EQ(window->cells().rowCount(), received + 1);
  expectRowsHold(sim::kDefaultSeed, 0, 1, received);

  // The host goes on: the resend timer keeps asking into the dead line for the first
  // missing record, and its next tick says so over whatever the status showed before.
  int ticks = 0;
  QObject tickWatch;  // gone before `ticks` is, and the connection with it
  QObject::connect(&controller().Readdata(), &QTimer::timeout, &tickWatch, [&] { ++ticks; });
  window->setStatusText(QStringLiteral("…"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, kWaitMs)) << "the resend timer stopped";
  EXPECT_EQ(window->statusText(), progressText(received + 1, sim::kDefaultRecordCounts[0]));
  EXPECT_EQ(state().ReadIndex, received + 1);
  EXPECT_TRUE(controller().Readdata().isActive());

  // And the operator's commands still work: live mode, back to the table, clear it.
  click("Button1");
  EXPECT_TRUE(shown("GroupBox1"));
  EXPECT_FALSE(shown("StringGrid1"));
  EXPECT_EQ(state().Reading, 0);
  click("Button5");
  click("BitBtn3");
  EXPECT_TRUE(shown("StringGrid1"));
  EXPECT_EQ(window->cells().rowCount(), kGridRows);
  EXPECT_EQ(window->statusText(), QStringLiteral("  "));
  EXPECT_TRUE(state().Connected);
  EXPECT_FALSE(controller().ComFind().isActive());
}

TEST_F(HostOnSimTest, ReplugOnTheSameLinkBringsLiveReadingsBack) {
  startSim({});
  startHost();
  waitLinked();
  ASSERT_TRUE(waitLiveReplies(2));
  const std::vector<std::string> names = tap.names;

  // Pulled: the simulator goes and takes its link along; the host stays linked, no scan.
  stopSim();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !serial.isOpen(); }, kWaitMs)) << "the host never saw the line go";
  EXPECT_TRUE(state().Connected);
  EXPECT_FALSE(controller().ComFind().isActive());
  // The last reading is greyed once no reply has come for the watch's time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller().liveStale(); }, kWaitMs));
  EXPECT_EQ(window->statusText(), QStringLiteral("未收到数据"));

  // Plugged back in: another pseudo-terminal behind the same link.
  startSim({});
  const std::size_t before = live.size();
  ASSERT_TRUE(waitLiveReplies(2));
  for (std::size_t i = before; i < live.size(); ++i) expectShows(live[i]);
  EXPECT_FALSE(controller().liveStale());
  EXPECT_EQ(window->statusText(), QString());

  EXPECT_TRUE(serial.isOpen());
  EXPECT_EQ(serial.devicePath(), home.linkPath(kSimSlot).string());
  EXPECT_TRUE(state().Connected);
  EXPECT_FALSE(controller().ComFind().isActive());
  EXPECT_EQ(tap.names, names);
  EXPECT_EQ(text<QLineEdit>("Edit1"), QStringLiteral(" COM3"));
  EXPECT_EQ(text<QLineEdit>("Edit2"), QStringLiteral("连接成功"));
}

}  // namespace
}  // namespace varnodek::e2e
