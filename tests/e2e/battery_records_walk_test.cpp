// The battery records walked as the operator walks them with ./run.sh --sort: the window on
// the real serial port against varnodek-sim, the workbench capturing a crate, the demo's
// GB18030 capacity file imported through the import dialog, the crate measured again two weeks
// later (the window's clock moved on, the simulator's cells lower by their self-discharge),
// then each battery's combined grade and history in 电池档案 and from varnodek-cli cells show.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <sstream>

#include "e2e/cell_script_files.h"
#include "e2e/e2e_fixture.h"
#include "support/sim_process.h"
#include "ui/battery_list_model.h"
#include "ui/battery_window.h"
#include "ui/workbench_cells_model.h"
#include "ui/capacity_import_dialog.h"
#include "ui/workbench_window.h"

namespace varnodek::e2e {
namespace {

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kWalkStartMs = 1'799'571'600'000;  // 2027-01-10 09:00 UTC

// B01-0001..3, graded on R and V by the demo's profile; the demo's capacity file gives them
// 3050.1, 2941.8 and 2956.7 mAh.
const ScriptCell kCrate[] = {{21.0, 4.180, "A"}, {23.0, 4.150, "A"}, {28.0, 4.100, "B"}};
// Two weeks on: the first lost 5 mV (0.36 mV a day), the second 60 mV (4.3 mV a day), over
// the profile's limit of 2 mV a day.
const ScriptCell kTwoWeeksOn[] = {{21.0, 4.175, "合格"}, {23.0, 4.090, "超限"}};
constexpr double kRemeasureHoldSeconds = 3.0;
constexpr double kRemeasureGapSeconds = 3.0;

class BatteryRecordsWalkTest : public HostOnSimTest {
 protected:
  BatteryRecordsWalkTest() {
    // The demo's own profiles, as run.sh gives them: A and B limit capacity and self-discharge.
    profilesPath = std::filesystem::path(work.path().toStdString()) / "profiles.json";
    std::filesystem::copy_file(VARNODEK_DEMO_PROFILES, *profilesPath);
    // The walk starts on 2027-01-10, after the file's tests of 2026-12-28: the history's order
    // does not hang on the day the test runs.
    const std::int64_t startedMs = QDateTime::currentMSecsSinceEpoch();
    clock = [this, startedMs] {
      return kWalkStartMs + (QDateTime::currentMSecsSinceEpoch() - startedMs) + daysOn.load() * kDay;
    };
  }

  void trigger(const char* item) { window->findChild<QAction*>(QString::fromLatin1(item))->trigger(); }

  // What a barcode scanner does: the code's keys, then Enter.
  void scan(const std::string& id) {
    QTest::keyClicks(bench->idField(), QString::fromStdString(id));
    QTest::keyClick(bench->idField(), Qt::Key_Return);
  }

  // The list's text of one battery's column.
  QString listed(const std::string& id, log::BatteryColumn column) {
    BatteryListModel& model = *window->batteryWindow()->listModel();
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.battery(r)->cellId == id) return model.index(r, static_cast<int>(column)).data().toString();
    ADD_FAILURE() << id << " is not listed";
    return {};
  }

  std::atomic<int> daysOn{0};
  WorkbenchWindow* bench = nullptr;
};

TEST_F(BatteryRecordsWalkTest, CapturedImportedAndMeasuredAgainTwoWeeksOnEachBatteryHasItsGradeAndHistory) {
  // --- the crate captured ---
  startSim({"--cells", writeScript(work, "crate.cells", cellScript(kCrate))});
  startHost();
  trigger("WorkbenchItem");
  bench = window->workbench();
  ASSERT_NE(bench, nullptr);
  bench->setPollInterval(kWorkbenchPollMs);
  waitLinked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench->model().rowCount() >= 3; }, kWaitMs))
      << bench->model().rowCount() << " captured";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bench->model().cells()[static_cast<std::size_t>(i)].cellId, idOf(i + 1));
    EXPECT_EQ(bench->model().cells()[static_cast<std::size_t>(i)].grade, kCrate[i].grade) << idOf(i + 1);
  }
  stopSim();

  // --- the capacity tester's file, as the demo ships it ---
  trigger("BatteryWindowItem");
  BatteryWindow* records = window->batteryWindow();
  ASSERT_NE(records, nullptr);
  bool imported = false;
  records->setImportShown([&](CapacityImportDialog& d) {
    ASSERT_TRUE(d.loadFile(QStringLiteral(VARNODEK_DEMO_CAPACITY_FILE)));
    EXPECT_TRUE(d.detectedText().startsWith(QStringLiteral("识别为 GB18030，分号分隔，有表头"))) << d.detectedText().toStdString();
    ASSERT_TRUE(d.plan());
    ASSERT_TRUE(d.plan()->importable()) << d.verdictText().toStdString();
    EXPECT_EQ(d.mapping().capacity.header, "容量(mAh)");
    // Only the crate on this bench: the file's other cells are skipped.
    d.setCreateUnknown(false);
    EXPECT_EQ(d.countsText(), QStringLiteral("3 个编号已有档案，39 个新编号的 39 行将被跳过"));
    ASSERT_TRUE(d.runImport()) << d.resultText().toStdString();
    EXPECT_EQ(d.resultText(), QStringLiteral("已导入：新增 3 条容量结果，新建 0 个档案，跳过 39 行"));
    imported = true;
  });
  records->openImport();
  ASSERT_TRUE(imported);
  ASSERT_EQ(records->listModel()->rowCount(), 3);
  EXPECT_EQ(listed(idOf(1), log::BatteryColumn::kCapacity), QStringLiteral("3050.1"));
  EXPECT_EQ(listed(idOf(1), log::BatteryColumn::kGrade), QStringLiteral("待定")) << "A waits for its self-discharge";
  EXPECT_EQ(listed(idOf(2), log::BatteryColumn::kGrade), QStringLiteral("待定")) << "under A's capacity, B waits";

  // --- two weeks on: the crate on the probes again, each battery scanned before its reading ---
  daysOn = 14;
  bench->setMode(WorkbenchMode::kSelfDischarge);
  scan(idOf(1));
  EXPECT_TRUE(bench->statusText().contains(QStringLiteral("请测量"))) << bench->statusText().toStdString();
  startSim({"--cells", writeScript(work, "later.cells",
                                   cellScript(kTwoWeeksOn, kRemeasureHoldSeconds, kRemeasureGapSeconds))});
  for (int i = 0; i < 2; ++i) {
    const std::string id = idOf(i + 1);
    if (i > 0) scan(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench->statusText().contains(QStringLiteral("已记入电池档案")); },
                                kWaitMs))
        << id << ": " << bench->statusText().toStdString();
    EXPECT_EQ(bench->lastGradeText(), QString::fromUtf8(kTwoWeeksOn[i].grade)) << id;
    EXPECT_TRUE(bench->lastCellText().startsWith(QString::fromStdString(id))) << bench->lastCellText().toStdString();
    EXPECT_TRUE(bench->lastRecordText().contains(QStringLiteral("静置 14.0 天"))) << bench->lastRecordText().toStdString();
  }
  EXPECT_EQ(bench->model().rowCount(), 3) << "re-measures are not cells of the session";

  // --- 电池档案: the combined grades and one battery's history ---
  trigger("BatteryWindowItem");
  EXPECT_EQ(listed(idOf(1), log::BatteryColumn::kGrade), QStringLiteral("A"));
  EXPECT_EQ(listed(idOf(2), log::BatteryColumn::kGrade), QStringLiteral("C")) << "over B's self-discharge limit";
  EXPECT_EQ(listed(idOf(3), log::BatteryColumn::kGrade), QStringLiteral("待定")) << "not measured again";
  EXPECT_FALSE(listed(idOf(1), log::BatteryColumn::kSelfDischarge).isEmpty());
  EXPECT_TRUE(listed(idOf(3), log::BatteryColumn::kSelfDischarge).isEmpty());

  ASSERT_TRUE(window->openBattery(QString::fromStdString(idOf(1))));
  // The capacity test of 2026-12-28 (the file's date), the capture, the re-measure.
  const std::vector<log::BatteryEventKind> wanted = {log::BatteryEventKind::kCapacity, log::BatteryEventKind::kCapture,
                                                    log::BatteryEventKind::kSelfDischarge};
  std::vector<log::BatteryEventKind> kinds;
  for (const log::BatteryEvent& e : records->events()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, wanted) << "each event once, in time order";
  const auto& events = records->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_LT(events[0].atMs, kWalkStartMs);
  EXPECT_GE(events[1].atMs, kWalkStartMs);
  EXPECT_GE(events[2].atMs - events[1].atMs, 14 * kDay);
  // The history as shown, row by row; its second column names each event.
  QAbstractItemModel& history = *records->history()->model();
  std::vector<std::vector<std::string>> shown;
  for (int r = 0; r < history.rowCount(); ++r) {
    shown.emplace_back();
    for (int c = 0; c < history.columnCount(); ++c)
      shown.back().push_back(history.index(r, c).data().toString().toStdString());
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{shown[0][1], shown[1][1], shown[2][1]}),
            (std::vector<std::string>{"容量导入", "分选采集", "自放电复测"}));

  // --- the command line prints the same: the battery's row of the list, then its history ---
  testing::SimProcess cli(VARNODEK_CLI_BINARY, {"cells", "show", idOf(1), "--log", logPath().string()},
                          std::filesystem::path(work.path().toStdString()) / "cli.err");
  ASSERT_TRUE(cli.started());
  std::vector<std::vector<std::string>> printed;
  std::string out;
  while (const auto line = cli.readLine(kWaitMs)) {
    out += *line + "\n";
    printed.emplace_back();
    std::istringstream fields(*line);
    for (std::string f; std::getline(fields, f, '\t');) printed.back().push_back(f);
  }
  ASSERT_EQ(cli.waitExit(kWaitMs), 0) << out;
  // Header and row, a blank line, the history's header and its three events.
  ASSERT_EQ(printed.size(), 7u) << out;
  ASSERT_GT(printed[1].size(), static_cast<std::size_t>(log::BatteryColumn::kGrade)) << out;
  EXPECT_EQ(printed[1][0], idOf(1));
  EXPECT_EQ(printed[1][static_cast<std::size_t>(log::BatteryColumn::kGrade)], "A") << out;
  EXPECT_TRUE(printed[2].empty()) << out;
  for (std::size_t r = 0; r < shown.size(); ++r) {
    std::vector<std::string> line = printed[4 + r];
    line.resize(shown[r].size());  // a row's empty last fields are not printed
    EXPECT_EQ(line, shown[r]) << "event " << r << " in\n" << out;
  }
}

}  // namespace
}  // namespace varnodek::e2e
