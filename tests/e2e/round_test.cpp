// A maintenance round end to end: the 巡检 window in this process on the real serial port,
// varnodek-sim playing a 24-block string twice over a pseudo-terminal, block 7's resistance
// 60 % higher the second time. Block 7 is 更换 in the window (its take, the overview worst
// first and its bar), then in varnodek-cli's rounds show and export, its report's PDF
// (read back by pdftotext) and its battery's history.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "e2e/e2e_fixture.h"
#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "support/csv_readback.h"
#include "support/pdf_tools.h"
#include "support/program_run.h"
#include "ui/round_bar_chart.h"
#include "ui/round_window.h"
#include "ui/string_overview_panel.h"

namespace varnodek::e2e {
namespace {

constexpr int kBlocks = 24;
constexpr int kRisenBlock = 7;
constexpr double kRise = 1.6;
// As the workbench's end-to-end test: each hold gives several settled readings at a 250 ms
// poll, each gap at least one OL reading.
constexpr double kHoldSeconds = 2.0;
constexpr double kGapSeconds = 0.8;
constexpr int kPollMs = 250;

double blockMilliohm(int position) { return 5.0 + 0.02 * position; }

// Both rounds one after the other: the second starts while the probes are open between.
std::string stringScript() {
  std::ostringstream out;
  out << "# a 24-block string walked twice\ngap " << kGapSeconds << "\n";
  for (int round = 0; round < 2; ++round)
    for (int p = 1; p <= kBlocks; ++p) {
      const double r = blockMilliohm(p) * (round == 1 && p == kRisenBlock ? kRise : 1.0);
      out << r << " 13.5 " << kHoldSeconds << "\n";
    }
  return out.str();
}

class RoundOnSimTest : public HostOnSimTest {
 protected:
  // The site and string as varnodek-cli adds them, before the host starts.
  void addString() {
    ASSERT_EQ(cli({"sites", "add", "DC1"}).status, 0);
    const auto added = cli({"strings", "add", "DC1", "UPS-A", "--blocks", std::to_string(kBlocks), "--model",
                            "12V 100Ah", "--nominal", "12"});
    ASSERT_EQ(added.status, 0) << added.output;
  }

  testing::ProgramOutput cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--log", logPath().string()});
    return testing::runProgram(VARNODEK_CLI_BINARY, args, {true, nullptr});
  }

  int taken() const {
    int n = 0;
    for (const auto& t : round->controller().takes()) n += t.has_value();
    return n;
  }

  // Until n blocks are taken; fails only when no block was taken for a long time.
  ::testing::AssertionResult waitTaken(int n) {
    while (taken() < n) {
      const int before = taken();
      if (!QTest::qWaitFor([&] { return taken() != before; }, kWaitMs))
        return ::testing::AssertionFailure() << "only " << before << " of " << n << " blocks taken";
    }
    return ::testing::AssertionSuccess();
  }

  RoundWindow* round = nullptr;
};

TEST_F(RoundOnSimTest, AStringWalkedTwiceFlagsTheRisenBlockInTheWindowTheCommandLineAndTheReport) {
  addString();
  startSim({"--cells", [&] {
              const std::string path = work.filePath(QStringLiteral("string.cells")).toStdString();
              std::ofstream(path) << stringScript();
              return path;
            }()});
  startHost();
  controller().comunication().setInterval(kPollMs);
  waitLinked();
  window->findChild<QAction*>(QStringLiteral("RoundItem"))->trigger();
  round = window->roundWindow();
  ASSERT_NE(round, nullptr);
  round->operatorField()->setText(QStringLiteral("王工"));
  ASSERT_TRUE(round->openString(QStringLiteral("DC1/UPS-A"))) << round->statusText().toStdString();

  // The first round.
  ASSERT_TRUE(waitTaken(kBlocks));
  const log::RowId first = *round->controller().roundId();
  round->finishClicked();
  ASSERT_EQ(round->controller().state(), log::RoundState::kFinished);
  for (int p = 1; p <= kBlocks; ++p)
    EXPECT_EQ(round->controller().takes()[static_cast<std::size_t>(p - 1)]->judgement.level, rounds::AlarmLevel::Ok)
        << p;

  // The second, started once the probes are off the last block, before its first block.
  ASSERT_TRUE(QTest::qWaitFor([&] { return round->liveText().startsWith(QStringLiteral("OL")); }, kWaitMs))
      << round->liveText().toStdString();
  round->startClicked();
  ASSERT_TRUE(waitTaken(kBlocks));
  const log::RowId second = *round->controller().roundId();
  ASSERT_NE(first, second);
  // The string's figures typed in.
  round->floatVoltageField()->setText(QStringLiteral("324.0"));
  round->floatCurrentField()->setText(QStringLiteral("1.5"));
  round->roomTemperatureField()->setText(QStringLiteral("23.0"));
  round->saveFiguresClicked();
  const auto& takes = round->controller().takes();
  for (int p = 1; p <= kBlocks; ++p) {
    SCOPED_TRACE(p);
    const auto& t = takes[static_cast<std::size_t>(p - 1)];
    ASSERT_TRUE(t);
    const double want = blockMilliohm(p) * (p == kRisenBlock ? kRise : 1.0);
    EXPECT_NEAR(t->take.resistanceMilliohm, want, want * 0.01);
    EXPECT_EQ(t->judgement.level, p == kRisenBlock ? rounds::AlarmLevel::Replace : rounds::AlarmLevel::Ok);
  }
  EXPECT_EQ(round->takesTable()->item(kRisenBlock - 1, 6)->text(), QStringLiteral("更换"));
  round->showOverviewTab(true);
  ASSERT_TRUE(round->overview()->overview());
  const auto& worst = round->overview()->overview()->rows.front();
  EXPECT_EQ(worst.position, kRisenBlock);
  EXPECT_EQ(worst.judgement.level, rounds::AlarmLevel::Replace);
  EXPECT_GT(round->overview()->bars()->barValue(2, kRisenBlock), 0) << "its bar in the 更换 series";
  EXPECT_DOUBLE_EQ(round->overview()->bars()->barValue(2, kRisenBlock - 1), 0);
  EXPECT_NEAR(round->overview()->bars()->baselineValue(kRisenBlock), blockMilliohm(kRisenBlock), 0.05);
  // Its trend: two rounds, too few for a fitted line.
  ASSERT_TRUE(round->overview()->trend());
  EXPECT_EQ(round->overview()->trend()->position, kRisenBlock);
  EXPECT_EQ(round->overview()->trend()->points.size(), 2u);
  EXPECT_FALSE(round->overview()->trend()->fit);
  round->finishClicked();

  // The command line reads the same log.
  const std::string id = std::to_string(second);
  auto r = cli({"rounds", "show", id});
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto header = r.output.find("block\tbattery");
  ASSERT_NE(header, std::string::npos) << r.output;
  const std::string firstRow = r.output.substr(r.output.find('\n', header) + 1);
  EXPECT_EQ(firstRow.rfind("7\tDC1-UPS-A-007\t", 0), 0u) << r.output;
  EXPECT_NE(firstRow.substr(0, firstRow.find('\n')).find("更换"), std::string::npos) << firstRow;
  EXPECT_NE(r.output.find("ok\t23\tcheck\t0\treplace\t1\tskipped\t0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("float_v\t324.00"), std::string::npos) << r.output;

  const std::string csv = work.filePath(QStringLiteral("round.csv")).toStdString();
  ASSERT_EQ(cli({"rounds", "export", id, "-o", csv}).status, 0);
  const auto rows = testing::readCsvBack(csv);
  ASSERT_EQ(rows.rows.size(), static_cast<std::size_t>(kBlocks + 1)) << rows.raw;
  EXPECT_EQ(rows.rows[1][0], "7");
  EXPECT_EQ(rows.rows[1][8], "更换");

  const std::string pdf = work.filePath(QStringLiteral("round.pdf")).toStdString();
  r = cli({"rounds", "report", id, "-o", pdf});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string text = testing::pdfText(pdf, true);
  for (const char* s : {"巡检 DC1/UPS-A", "王工", "324.00 V", "OK 23，注意 0，更换 1，未测 0"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  const auto act = text.find("需检查或更换的电池");
  const auto compare = text.find("与上次巡检比较");
  ASSERT_TRUE(act != std::string::npos && compare != std::string::npos) << text;
  const std::string toActOn = text.substr(act, compare - act);
  EXPECT_NE(toActOn.find("DC1-UPS-A-007"), std::string::npos) << toActOn;
  EXPECT_NE(toActOn.find("更换"), std::string::npos) << toActOn;
  EXPECT_EQ(toActOn.find("DC1-UPS-A-008"), std::string::npos) << toActOn;

  // The block's battery record holds both takes, the second 更换.
  r = cli({"cells", "show", "DC1-UPS-A-007"});
  ASSERT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> roundLines;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\t巡检\t") != std::string::npos) roundLines.push_back(line);
  ASSERT_EQ(roundLines.size(), 2u) << r.output;
  EXPECT_NE(roundLines[0].find("\tOK\t"), std::string::npos) << roundLines[0];
  EXPECT_NE(roundLines[1].find("\t更换\t"), std::string::npos) << roundLines[1];
}

}  // namespace
}  // namespace varnodek::e2e
