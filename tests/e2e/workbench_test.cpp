// The sorting workbench end to end: the host (the window on the real serial port, and the
// real program) against varnodek-sim playing a scripted crate of cells. Ten cells give ten
// captures with their IDs and grades, a scanned code and a retest, a host killed after the
// fifth capture gives the five back on resume, the workbook read back by openpyxl, and
// varnodek --sort captures with no question asked.
#include <gtest/gtest.h>

#include <QAction>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <fstream>
#include <sstream>

#include "e2e/cell_script_files.h"
#include "e2e/e2e_fixture.h"
#include "e2e/host_process.h"
#include "log/sqlite_log.h"
#include "support/workbook_readback.h"
#include "ui/workbench_cells_model.h"
#include "ui/workbench_window.h"

namespace varnodek::e2e {
namespace {

// Away from every limit of the first example profile (18650) by more than the simulator's noise.
const ScriptCell kTenCells[] = {
    {21.0, 4.18, "A"}, {30.0, 4.15, "B"},      {44.0, 3.90, "C"}, {70.0, 4.10, "Reject"}, {23.5, 4.20, "A"},
    {28.0, 4.05, "B"}, {20.0, 3.50, "Reject"}, {47.0, 4.00, "C"}, {24.0, 4.12, "A"},      {33.0, 4.22, "B"},
};

// A capture is the median of settled readings: within the simulator's noise of the cell.
constexpr double kResistanceTolerance = 0.01;

// --- the window in this process on the real serial port ---

class WorkbenchOnSimTest : public HostOnSimTest {
 protected:
  // The simulator plays the cells; the host opens the workbench from its menu before the
  // link, so the crate is watched from its first reading.
  void startSorting(std::span<const ScriptCell> cells) {
    startSim({"--cells", writeScript(work, "crate.cells", cellScript(cells))});
    startHost();
    window->findChild<QAction*>(QStringLiteral("WorkbenchItem"))->trigger();
    bench = window->workbench();
    ASSERT_NE(bench, nullptr);
    bench->findChild<QSpinBox*>(QStringLiteral("PollInterval"))->setValue(kWorkbenchPollMs);
    ASSERT_EQ(controller().comunication().interval(), kWorkbenchPollMs);
    waitLinked();
  }

  // Until the table holds n cells; fails when it stopped growing for a long time.
  ::testing::AssertionResult waitCells(int n) {
    if (QTest::qWaitFor([&] { return bench->model().rowCount() >= n; }, kWaitMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "only " << bench->model().rowCount() << " of " << n << " cells captured";
  }

  static void expectCell(const WorkbenchCell& got, const std::string& id, const ScriptCell& want) {
    EXPECT_EQ(got.cellId, id);
    EXPECT_NEAR(got.resistanceMilliohm, want.milliohm, want.milliohm * kResistanceTolerance) << id;
    EXPECT_NEAR(got.voltageVolt, want.volt, 0.002) << id;
    EXPECT_EQ(got.grade, want.grade) << id;
    EXPECT_FALSE(got.manual) << id;
  }

  WorkbenchWindow* bench = nullptr;
};

TEST_F(WorkbenchOnSimTest, TenCellsGiveTenCapturesInOrderWithTheirIdsAndGradesAndTheWorkbookHoldsThem) {
  startSorting(kTenCells);
  ASSERT_TRUE(waitCells(10));
  // The crate is over: open probes for good. Nothing more is taken in the meantime.
  ASSERT_TRUE(waitLiveReplies(6));
  const auto& cells = bench->model().cells();
  ASSERT_EQ(cells.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    expectCell(cells[static_cast<std::size_t>(i)], idOf(i + 1), kTenCells[i]);
    if (i > 0) {
      EXPECT_GT(cells[static_cast<std::size_t>(i)].capturedMs, cells[static_cast<std::size_t>(i - 1)].capturedMs);
    }
  }
  EXPECT_EQ(bench->idField()->text(), QStringLiteral("B01-0011"));

  // Each in the log as its own capture, none removed or replaced.
  const auto store = log::openSqliteLog(logPath().string(), 0);
  ASSERT_NE(store.log, nullptr);
  const auto captures = store.log->captures(*bench->controller().sessionId()).value;
  ASSERT_EQ(captures.size(), 10u);
  for (const auto& c : captures) EXPECT_FALSE(c.removed || c.replaced) << c.capture.cellId;

  bench->exportWorkbookClicked();
  ASSERT_EQ(opened.size(), 1u) << bench->statusText().toStdString();
  const QString path = opened.back();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Sort1.xlsx"))) << path.toStdString();
  const testing::Readback rb = testing::readBack(path.toStdString());
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, (std::vector<std::string>{"电池", "统计"}));
  const testing::SheetCells& sheet = rb.cellsBySheet.at("电池");
  EXPECT_EQ(sheet.at("A1").value, "电池编号");
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::string row = std::to_string(i + 2);
    EXPECT_EQ(sheet.at("A" + row).value, idOf(i + 1));
    const testing::SheetCell& r = sheet.at("D" + row);
    EXPECT_EQ(r.type, "float") << "a typed number";
    EXPECT_NEAR(std::stod(r.value), cells[static_cast<std::size_t>(i)].resistanceMilliohm, 0.0005);
    EXPECT_EQ(sheet.at("H" + row).value, kTenCells[i].grade);
  }
  EXPECT_EQ(sheet.count("A12"), 0u) << "ten cells, no more";
  const testing::SheetCells& summary = rb.cellsBySheet.at("统计");
  EXPECT_EQ(summary.at("A4").value, "电池数");
  EXPECT_EQ(summary.at("B4").value, "10");
}

TEST_F(WorkbenchOnSimTest, ScannedCodeNamesTheNextCellAndATypedIdAgainIsARetest) {
  const ScriptCell cells[] = {{21.0, 4.18, "A"}, {30.0, 4.15, "B"}, {44.0, 3.90, "C"}};
  startSorting(cells);
  ASSERT_TRUE(waitCells(1));
  // A barcode scanner: the code's keys and Enter, into the field that has the focus.
  QTest::keyClicks(bench->idField(), QStringLiteral("SCAN-42"));
  QTest::keyClick(bench->idField(), Qt::Key_Return);
  ASSERT_TRUE(waitCells(2));
  QTest::keyClicks(bench->idField(), QStringLiteral("B01-0001"));
  QTest::keyClick(bench->idField(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench->model().cells()[0].retests == 1; }, kWaitMs))
      << "the third cell never replaced the first";

  const auto& shown = bench->model().cells();
  ASSERT_EQ(shown.size(), 2u) << "a retest replaces, it adds no row";
  expectCell(shown[0], "B01-0001", cells[2]);
  expectCell(shown[1], "SCAN-42", cells[1]);
  EXPECT_EQ(bench->model().data(bench->model().index(0, WorkbenchCellsModel::kRetests)).toString(),
            QStringLiteral("1"));
  EXPECT_EQ(bench->idField()->text(), QStringLiteral("B01-0002"));
  // The replaced reading stays in the log.
  const auto store = log::openSqliteLog(logPath().string(), 0);
  ASSERT_NE(store.log, nullptr);
  const auto captures = store.log->captures(*bench->controller().sessionId()).value;
  ASSERT_EQ(captures.size(), 3u);
  EXPECT_TRUE(captures[0].replaced);
  EXPECT_EQ(captures[2].replaces, captures[0].id);
}

// --- the real program, killed and started again ---

class WorkbenchProcessTest : public HostProcessTest {
 protected:
  std::unique_ptr<testing::SimProcess> driver(std::vector<std::string> args = {}) {
    return run(VARNODEK_WORKBENCH_DRIVER, args);
  }
};

TEST_F(WorkbenchProcessTest, KilledAfterTheFifthCaptureAndResumedTheFiveCellsComeBack) {
  const ScriptCell five[] = {
      {21.0, 4.18, "A"}, {30.0, 4.15, "B"}, {44.0, 3.90, "C"}, {70.0, 4.10, "Reject"}, {23.5, 4.20, "A"}};
  startSim({"--cells", writeScript(work, "five.cells", cellScript(five))});
  auto first = driver();
  ASSERT_TRUE(readUntil(*first, "captured " + idOf(5), true)) << "the crate never got that far";
  ASSERT_TRUE(first->kill());
  ASSERT_EQ(first->waitExit(kWaitMs), 128 + SIGKILL);

  auto second = driver({"--resume"});
  ASSERT_TRUE(readUntil(*second, "offered ", true)) << "no offer to resume";
  EXPECT_NE(lines.back().find("（5 节电池，"), std::string::npos) << lines.back();
  ASSERT_TRUE(readUntil(*second, "resumed ", true));
  EXPECT_EQ(lines.back(), "resumed 5");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto line = second->readLine(kWaitMs);
    ASSERT_TRUE(line);
    std::istringstream words(*line);
    std::string what, id, grade;
    double milliohm = 0;
    words >> what >> id >> grade >> milliohm;
    EXPECT_EQ(what, "cell");
    EXPECT_EQ(id, idOf(i + 1));
    EXPECT_EQ(grade, five[i].grade);
    EXPECT_NEAR(milliohm, five[i].milliohm, five[i].milliohm * kResistanceTolerance);
  }
  ASSERT_TRUE(second->stop(kWaitMs));
  EXPECT_EQ(query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// varnodek --sort killed after its captures: the next start (--sort and the menu open the
// workbench alike) offers that session with all its cells, also when a later session (made
// after the crash, with 4 cells) is newer; both are offered, newest first.
TEST_F(WorkbenchProcessTest, SessionKilledUnderSortIsOfferedAgainWithAllItsCells) {
  // At the program's own 1000 ms poll: holds long enough for three settled readings.
  const ScriptCell three[] = {{21.0, 4.18, "A"}, {30.0, 4.15, "B"}, {44.0, 3.90, "C"}};
  startSim({"--cells", writeScript(work, "three.cells", cellScript(three, 4.5, 1.5))});
  const auto captures = [&] {
    const auto n = query("SELECT count(*) FROM capture");
    return n.empty() ? -1 : std::stoi(n[0]);
  };
  auto killed = run(VARNODEK_HOST_BINARY, {"--sort"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return captures() >= 3; }, kWaitMs)) << captures() << " captured";
  ASSERT_TRUE(killed->kill());
  ASSERT_EQ(killed->waitExit(kWaitMs), 128 + SIGKILL);
  EXPECT_EQ(query("SELECT count(*) FROM sort_session"), std::vector<std::string>{"1"});

  // A session made after the crash, holding 4 cells, left open too.
  {
    auto opened = log::openSqliteLog(logPath(), 0);
    ASSERT_NE(opened.log, nullptr) << opened.detail;
    const log::RowId later = opened.log->beginSortSession({"after the crash", "{}", 4102444800000}).value;
    for (int i = 0; i < 4; ++i) {
      log::Capture c;
      c.cellId = "LATE-" + std::to_string(i);
      c.capturedMs = 4102444800000 + i;
      c.resistanceMilliohm = 25;
      c.voltageVolt = 4.1;
      c.grade = "A";
      ASSERT_TRUE(opened.log->appendCapture(later, c).ok());
    }
  }
  auto second = driver();
  ASSERT_TRUE(readUntil(*second, "offered ", true)) << "no offer to resume";
  EXPECT_NE(lines.back().find("2 个分选会话未结束"), std::string::npos) << lines.back();
  ASSERT_TRUE(readUntil(*second, "session ", true));
  EXPECT_NE(lines.back().find("after the crash（4 节电池"), std::string::npos) << lines.back();
  ASSERT_TRUE(readUntil(*second, "session ", true));
  EXPECT_NE(lines.back().find("（3 节电池"), std::string::npos) << lines.back() << " (the killed one)";
  ASSERT_TRUE(second->stop(kWaitMs));
}

TEST_F(WorkbenchProcessTest, SortOptionCapturesIntoANewSessionWithoutAsking) {
  // An unfinished session from an earlier day: --sort neither offers nor continues it.
  {
    auto opened = log::openSqliteLog(logPath(), 0);
    ASSERT_NE(opened.log, nullptr) << opened.detail;
    ASSERT_TRUE(opened.log->beginSortSession({"earlier", "{}", 1}).ok());
  }
  // At the program's own 1000 ms poll: holds long enough for three settled readings.
  const ScriptCell two[] = {{21.0, 4.18, "A"}, {30.0, 4.15, "B"}};
  startSim({"--cells", writeScript(work, "two.cells", cellScript(two, 5.0, 1.5))});
  auto host = run(VARNODEK_HOST_BINARY, {"--sort"});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto n = query("SELECT count(*) FROM capture");
        return !n.empty() && n[0] == "2";
      },
      kWaitMs))
      << "the two cells were not captured";
  ASSERT_TRUE(host->stop(kWaitMs));
  EXPECT_EQ(query("SELECT cell_id FROM capture ORDER BY id"), (std::vector<std::string>{idOf(1), idOf(2)}));
  EXPECT_EQ(query("SELECT grade FROM capture ORDER BY id"), (std::vector<std::string>{"A", "B"}));
  // Both into the new session, named by its start time; the earlier one untouched.
  EXPECT_EQ(query("SELECT count(*) FROM capture WHERE sort_session_id = (SELECT max(id) FROM sort_session)"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(query("SELECT finished_ms IS NULL FROM sort_session WHERE name = 'earlier'"),
            std::vector<std::string>{"1"});
}

TEST_F(WorkbenchProcessTest, CommandLineHelpAndAWrongOptionAnswerInOneGo) {
  auto help = run(VARNODEK_HOST_BINARY, {"--help"});
  bool namesSort = false, namesLang = false;
  while (const auto line = help->readLine(kWaitMs)) {
    namesSort = namesSort || line->find("--sort") != std::string::npos;
    namesLang = namesLang || line->find("--lang") != std::string::npos;
  }
  EXPECT_EQ(help->waitExit(kWaitMs), 0);
  EXPECT_TRUE(namesSort);
  EXPECT_TRUE(namesLang);

  const struct {
    std::vector<std::string> args;
    const char* named;  // what the one line must name
  } wrongs[] = {{{"--sotr"}, "sotr"}, {{"--lang", "fr"}, "'fr'"}, {{"--lang"}, "lang"}};
  for (const auto& w : wrongs) {
    auto wrong = run(VARNODEK_HOST_BINARY, w.args);
    EXPECT_EQ(wrong->waitExit(kWaitMs), 1) << w.named;
    std::vector<std::string> said;
    std::istringstream err(wrong->log());
    for (std::string line; std::getline(err, line);)
      if (line.rfind("varnodek:", 0) == 0) said.push_back(line);
    ASSERT_EQ(said.size(), 1u) << wrong->log();
    EXPECT_NE(said[0].find(w.named), std::string::npos) << said[0];
  }
}

}  // namespace
}  // namespace varnodek::e2e
