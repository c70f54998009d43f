// Link-up and the live display against the simulator: the scan's probe order past two
// ports that cannot be opened, the counts it reads, and live readings with their verdicts.
#include <set>
#include <tuple>

#include "e2e/e2e_fixture.h"

namespace varnodek::e2e {
namespace {

TEST_F(HostOnSimTest, ScanPassesOverCom1AndCom2AndLinksUpOnCom3) {
  startSim({});
  startHost(/*fastTimers=*/false);
  waitLinked();
  // The tick after the echo switches the scan off for good.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().ComFind().isActive(); }, kWaitMs));

  EXPECT_EQ(tap.names, (std::vector<std::string>{"COM1", "COM2", "COM3"}));
  EXPECT_EQ(portTexts, (std::vector<QString>{" COM1", " COM2", " COM3"}));
  EXPECT_EQ(text<QLineEdit>("Edit2"), QStringLiteral("连接成功"));
  EXPECT_TRUE(serial.isOpen());
  EXPECT_EQ(serial.devicePath(), home.linkPath(kSimSlot).string());

  static constexpr std::array<const char*, 10> kCountLabels = {"Label12", "Label13", "Label14", "Label15", "Label16",
                                                               "Label17", "Label18", "Label19", "Label20", "Label21"};
  for (std::size_t k = 0; k < kCountLabels.size(); ++k)
    EXPECT_EQ(text<QLabel>(kCountLabels[k]), QString::number(sim::kDefaultRecordCounts[k])) << kCountLabels[k];
  for (const char* name : {"Button1", "Button2", "Button5"}) EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(HostOnSimTest, LiveReadingsMoveAndTheVerdictFollowsEachOne) {
  startSim({});
  startHost();
  waitLinked();

  // The instrument's reading drifts; a few different ones come in within seconds.
  std::set<std::tuple<QString, QString, QString>> readings;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const LiveSnapshot& s : live) readings.emplace(s.resistance, s.voltage, s.temperature);
        return readings.size() >= 3;
      },
      kWaitMs))
      << readings.size() << " different readings in " << live.size() << " replies";
  for (const LiveSnapshot& s : live) expectShows(s);
  EXPECT_TRUE(shown("GroupBox1"));
}

}  // namespace
}  // namespace varnodek::e2e
