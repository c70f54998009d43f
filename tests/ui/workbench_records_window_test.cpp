// The 电池分选 window and the battery records, offscreen on a real log with its own clock: a
// known battery's record beside its reading, a double click opening a row's battery, the
// 自放电复测 mode as the operator scans and measures; and the profile dialog's optional
// limits and self-discharge rule.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "records/profile_grader.h"
#include "ui/profile_dialog.h"
#include "ui/workbench_cells_model.h"
#include "ui/workbench_window.h"
#include "workbench/profile_store.h"
#include "workbench/workbench_fixture.h"

namespace varnodek::testing {
namespace {

// The first fixture drives a workbench window by handing live samples straight to its controller
// while the test moves the clock, then reads back what the table, panel and status line say. Its
// tests depend on earlier steps: the first capture of a battery is what a later scan and
// measurement of the same ID is compared with. The second fixture works on the profile dialog
// alone, putting text into its fields, accepting, and comparing both the resulting profiles and
// the bytes of the saved file.
constexpr log::TimeMs kDay = 86'400'000;

class RecordingOpener : public BatteryRecordOpener {
 public:
  std::vector<QString> opened;
  void openBatteryRecord(const QString& cellId) override { opened.push_back(cellId); }
};

// Sets the limit that the verdicts below are judged by: 1 mV per day. The minimum rest is left as
// testProfile() has it, and the tests expect 7.0 days for it.
sorting::GradeProfile remeasureProfile() {
  sorting::GradeProfile p = testProfile();
  p.selfDischargeLimitMillivoltPerDay = 1.0;
  return p;
}

class WorkbenchRecordsWindowTest : public ::testing::Test {
 protected:
  // The profiles file is written and the grader attached to the log before the window gets either,
  // and start() comes after setLog(). Failures are recorded with EXPECT because googletest's
  // ASSERT macros cannot be used in a constructor.
  WorkbenchRecordsWindowTest() {
    const std::filesystem::path folder(dir.path().toStdString());
    EXPECT_EQ(saveProfiles(folder / "profiles.json", {remeasureProfile()}), QString());
    opened = log::openSqliteLog((folder / "log.sqlite").string(), 0);
    EXPECT_TRUE(records::attachGrader(*opened.log).ok());
    WorkbenchSeams seams;
    seams.profilesPath = folder / "profiles.json";
    seams.exportFolder = folder;
    // Reads nowMs at each call rather than copying it, so a test that adds days to nowMs moves the
    // window's time as well.
    seams.clock = [this] { return nowMs; };
    seams.recordOpener = &opener;
    w = std::make_unique<WorkbenchWindow>(std::move(seams));
    w->controller().setLog(opened.log.get());
    w->start();
    w->show();
  }

  void reply(std::uint16_t microOhm, std::uint16_t millivolt) {
    w->controller().liveReading(liveSample(microOhm, millivolt));
    nowMs += 1000;
  }
  // One battery put on the probes: an overload sample stands for open probes and separates it from
  // the battery before, then four equal samples give a steady reading. The tests count one capture
  // per call, and the clock moves on five seconds.
  void cell(std::uint16_t microOhm, std::uint16_t millivolt) {
    w->controller().liveReading(liveSample(kRawOverload, kRawVoltageOverload, 0));
    nowMs += 1000;
    for (int i = 0; i < 4; ++i) reply(microOhm, millivolt);
  }
  // What a barcode scanner does: the code's keys, then Enter.
  void scan(const QString& code) {
    QTest::keyClicks(w->idField(), code);
    QTest::keyClick(w->idField(), Qt::Key_Return);
  }
  // Goes through the sorting proxy, so shownRow is the row as displayed and not the order of
  // capture.
  QString shownText(int shownRow, WorkbenchCellsModel::Column column) {
    return w->sorted().data(w->sorted().index(shownRow, column)).toString();
  }

  QTemporaryDir dir;
  log::OpenedLog opened;
  // A fixed start keeps results independent of the machine's clock. Time passes only where
  // reply(), cell() or a test adds to this.
  log::TimeMs nowMs = 1'767'139'200'000;
  RecordingOpener opener;
  // Declared last so that it is destroyed first: the window holds a pointer to opener, its
  // controller one to the log, and its clock reads nowMs.
  std::unique_ptr<WorkbenchWindow> w;
};

TEST_F(WorkbenchRecordsWindowTest, AKnownBatteryShowsItsRecordInTheRowAndThePanel) {
  cell(20000, 4150);  // B01-0001: new
  EXPECT_EQ(shownText(0, WorkbenchCellsModel::kRecord), QString());
  EXPECT_EQ(w->lastRecordText(), QString());
  // The first reading has to belong to an earlier session, so that scanning the same ID now finds
  // a known battery instead of a new one.
  w->newSessionClicked();
  scan(QStringLiteral("B01-0001"));
  // 25 mΩ grades B where the earlier 20 mΩ graded A, so the old record and the new grade cannot be
  // mistaken for each other.
  cell(25000, 4150);
  EXPECT_EQ(shownText(0, WorkbenchCellsModel::kRecord), QStringLiteral("A"));
  EXPECT_TRUE(w->lastRecordText().startsWith(QStringLiteral("档案：A（上次测量 "))) << w->lastRecordText().toStdString();
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("B")) << "the new reading's grade stays the large one";
  const QString tip = w->sorted().data(w->sorted().index(0, WorkbenchCellsModel::kRecord), Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("双击"))) << tip.toStdString();
}

// Captured as 20, 29 and 25 mΩ, the rows are shown as 29, 25, 20. Shown row 0 is therefore
// B01-0002; taking the shown row number as a capture index would open B01-0001 instead.
TEST_F(WorkbenchRecordsWindowTest, ADoubleClickOpensTheBatteryOfTheRowAsShown) {
  cell(20000, 4150);
  cell(29000, 4150);
  cell(25000, 4150);
  // Sorted by resistance, highest first: the shown first row is the second capture.
  w->table()->sortByColumn(WorkbenchCellsModel::kResistance, Qt::DescendingOrder);
  QTableView* table = w->table();
  const QRect cellRect = table->visualRect(table->model()->index(0, WorkbenchCellsModel::kId));
  ASSERT_TRUE(cellRect.isValid());
  // The press the double click follows, as a mouse gives it.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
  // Comparing the whole list also proves that the click and double click together open the record
  // just once.
  EXPECT_EQ(opener.opened, (std::vector<QString>{QStringLiteral("B01-0002")}));
}

TEST_F(WorkbenchRecordsWindowTest, SelfDischargeModeTellsTheScanThenShowsTheDropAndVerdict) {
  cell(20000, 4150);  // B01-0001
  cell(21000, 4160);  // B01-0002
  // Three days is short of the 7.0 days of rest, so the next scan has to be turned down.
  nowMs += 3 * kDay;
  auto* mode = w->findChild<QComboBox*>(QStringLiteral("ModeChooser"));
  ASSERT_NE(mode, nullptr);
  w->setMode(WorkbenchMode::kSelfDischarge);
  EXPECT_EQ(mode->currentText(), QStringLiteral("自放电复测"));
  EXPECT_EQ(w->idField()->text(), QString()) << "no counter's ID to re-measure";
  EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("IdCounter"))->isEnabled());

  scan(QStringLiteral("B01-0001"));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("静置不足 7.0 天"))) << w->statusText().toStdString();
  // This reading must leave no trace in the record. Were it taken as the new starting point, the
  // later measurement would show a drop of 8 mV over 11 days instead of 10 mV over 14.
  cell(20000, 4148);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("本次读数未记录"))) << w->statusText().toStdString();
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("—"));

  // 3 + 11 days make 14 since the first capture; the few seconds added by the samples vanish in
  // the rounding to 14.0.
  nowMs += 11 * kDay;
  scan(QStringLiteral("B01-0001"));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("请测量"))) << w->statusText().toStdString();
  // 4150 - 4140 = 10 mV, and 10 / 14 = 0.71 mV per day, which is within the limit of 1.
  cell(20000, 4140);  // 10 mV in 14 days
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("合格"));
  EXPECT_TRUE(w->lastCellText().startsWith(QStringLiteral("B01-0001   0.71 mV/天"))) << w->lastCellText().toStdString();
  EXPECT_TRUE(w->lastRecordText().contains(QStringLiteral("压降 10.0 mV · 静置 14.0 天")))
      << w->lastRecordText().toStdString();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已记入电池档案"))) << w->statusText().toStdString();

  scan(QStringLiteral("B01-0002"));
  // 4160 - 4130 = 30 mV, and 30 / 14 is about 2.14 mV per day, over the limit.
  cell(21000, 4130);  // 30 mV
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("超限"));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("超过限值 1 mV/天"))) << w->statusText().toStdString();

  scan(QStringLiteral("NOT-HERE"));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("没有编号 NOT-HERE"))) << w->statusText().toStdString();
  EXPECT_EQ(w->model().rowCount(), 2) << "re-measures add no cells to the session";

  // Going back to sorting resumes the counter after the two captured cells; the re-measures and
  // the unknown ID have used up no number.
  w->setMode(WorkbenchMode::kSorting);
  EXPECT_EQ(w->idField()->text(), QStringLiteral("B01-0003"));
  EXPECT_EQ(w->lastGradeText(), QStringLiteral("A")) << "the panel shows the last capture again";
}

// --- the profile dialog's new limits ---

class ProfileLimitsTest : public ::testing::Test {
 protected:
  ProfileLimitsTest() { path = std::filesystem::path(dir.path().toStdString()) / "profiles.json"; }
  // Binary mode keeps the bytes as stored, so comparisons are exact. A file that cannot be opened
  // reads as an empty string.
  static std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The ASSERT leaves only this helper: with a missing item the failure is recorded, nothing is
  // written, and the calling test goes on.
  static void setCell(ProfileDialog& d, int row, int column, const QString& text) {
    QTableWidgetItem* item = d.binTable()->item(row, column);
    ASSERT_NE(item, nullptr);
    item->setText(text);
  }
  // Sends key events instead of calling setText(), so the text passes through the field's own
  // input handling as an operator's typing would.
  static void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  QTemporaryDir dir;
  std::filesystem::path path;
};

// Bin 0 keeps the default capacity unit and bin 1 uses percent, so both units are covered, and
// 3100.5 checks that a fraction survives.
sorting::GradeProfile everyLimitProfile() {
  sorting::GradeProfile p = testProfile();
  p.name = "Every limit";
  p.bins[0].minCapacity = 2900;
  p.bins[0].maxCapacity = 3100.5;
  p.bins[0].maxSelfDischargeMillivoltPerDay = 0.8;
  p.bins[0].minDcResistanceMilliohm = 10;
  p.bins[0].maxDcResistanceMilliohm = 30;
  p.bins[1].minCapacity = 90;
  p.bins[1].capacityBasis = sorting::CapacityBasis::PercentOfNominal;
  p.selfDischargeRestDays = 14;
  p.selfDischargeLimitMillivoltPerDay = 1.5;
  return p;
}

TEST_F(ProfileLimitsTest, TodaysProfilesSaveExactlyAsBeforeAndNewLimitsRoundTrip) {
  // saveProfiles() writes the same profiles here without the dialog, giving the bytes that the
  // dialog's own file must match.
  const std::filesystem::path reference = std::filesystem::path(dir.path().toStdString()) / "reference.json";
  const std::vector<sorting::GradeProfile> profiles = {sorting::exampleProfiles()[0], everyLimitProfile()};
  ASSERT_EQ(saveProfiles(reference, profiles), QString());
  ProfileDialog d(profiles, path);
  // What the dialog shows of the one with every limit.
  d.selectProfile(1);
  EXPECT_EQ(d.binTable()->item(0, ProfileDialog::kBinMaxCapacity)->text(), QStringLiteral("3100.5"));
  EXPECT_EQ(d.binTable()->item(0, ProfileDialog::kBinMaxSelfDischarge)->text(), QStringLiteral("0.8"));
  EXPECT_EQ(d.capacityUnit(0)->currentData().toString(), QStringLiteral("mAh"));
  EXPECT_EQ(d.capacityUnit(1)->currentData().toString(), QStringLiteral("%"));
  EXPECT_EQ(d.restDaysEdit()->text(), QStringLiteral("14"));
  EXPECT_EQ(d.selfDischargeLimitEdit()->text(), QStringLiteral("1.5"));
  // Switching away and back before accepting also checks that showing a profile changes nothing in
  // it.
  d.selectProfile(0);
  EXPECT_EQ(d.binTable()->item(0, ProfileDialog::kBinMinCapacity)->text(), QString()) << "no limit: empty";
  EXPECT_EQ(d.restDaysEdit()->text(), QString());
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted) << d.problemText().toStdString();
  EXPECT_EQ(d.saved(), profiles);
  EXPECT_EQ(fileText(path), fileText(reference)) << "opened and saved unchanged";
}

TEST_F(ProfileLimitsTest, NewLimitsTypedAreSavedAndBadOnesRefused) {
  ProfileDialog d(sorting::exampleProfiles(), path);
  setCell(d, 0, ProfileDialog::kBinMinCapacity, QStringLiteral("95"));
  d.capacityUnit(0)->setCurrentIndex(1);
  // The blanks around the number are deliberate: the value must still be read as 2.
  setCell(d, 1, ProfileDialog::kBinMaxSelfDischarge, QStringLiteral(" 2 "));
  setCell(d, 2, ProfileDialog::kBinMaxDcR, QStringLiteral("60"));
  type(d.restDaysEdit(), QStringLiteral("10"));
  type(d.selfDischargeLimitEdit(), QStringLiteral("1.25"));
  // Rows moved keep their own limits and unit.
  d.binTable()->setCurrentCell(0, 0);
  // Moves the selected row 0 down by one, so bins 0 and 1 change places: the 95 % typed in row 0
  // is expected in bins[1], the 2 mV per day from row 1 in bins[0], and bin 2 stays put.
  d.moveBin(1);
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted) << d.problemText().toStdString();
  const sorting::GradeProfile& p = d.saved().at(0);
  EXPECT_EQ(p.bins[1].minCapacity, 95.0);
  EXPECT_EQ(p.bins[1].capacityBasis, sorting::CapacityBasis::PercentOfNominal);
  EXPECT_EQ(p.bins[0].maxSelfDischargeMillivoltPerDay, 2.0);
  EXPECT_EQ(p.bins[0].capacityBasis, sorting::CapacityBasis::MilliampHour);
  EXPECT_EQ(p.bins[2].maxDcResistanceMilliohm, 60.0);
  EXPECT_EQ(p.selfDischargeRestDays, 10.0);
  EXPECT_EQ(p.selfDischargeLimitMillivoltPerDay, 1.25);
  // Reading the file back shows that what was stored equals what the dialog reports as saved.
  EXPECT_EQ(loadProfiles(path).profiles, d.saved());

  const std::string before = fileText(path);
  using Edit = std::function<void(ProfileDialog&)>;
  // Each case makes one kind of mistake and names a fragment of the message it must produce. Zero
  // is refused for the rest days and for a percentage, while the self-discharge limit is refused
  // only below zero.
  const struct {
    const char* what;
    Edit edit;
    const char* words;
  } cases[] = {
      {"capacity not a number", [](ProfileDialog& e) { setCell(e, 0, ProfileDialog::kBinMaxCapacity, QStringLiteral("3k")); },
       "容量 上限 不是数字"},
      {"capacity limits swapped",
       [](ProfileDialog& e) {
         setCell(e, 0, ProfileDialog::kBinMinCapacity, QStringLiteral("3000"));
         setCell(e, 0, ProfileDialog::kBinMaxCapacity, QStringLiteral("2000"));
       },
       "容量下限高于上限"},
      {"a percentage of zero",
       [](ProfileDialog& e) {
         setCell(e, 1, ProfileDialog::kBinMinCapacity, QStringLiteral("0"));
         // The unit matters here: the 0 is refused as a percentage, so the case has to switch the
         // row to percent as well.
         e.capacityUnit(1)->setCurrentIndex(1);
       },
       "容量百分比须大于 0"},
      {"DC resistance swapped",
       [](ProfileDialog& e) {
         setCell(e, 2, ProfileDialog::kBinMinDcR, QStringLiteral("9"));
         setCell(e, 2, ProfileDialog::kBinMaxDcR, QStringLiteral("8"));
       },
       "直流内阻下限高于上限"},
      {"self-discharge limit not a number",
       [](ProfileDialog& e) { setCell(e, 0, ProfileDialog::kBinMaxSelfDischarge, QStringLiteral("1 mV")); },
       "自放电上限 (mV/天) 不是数字"},
      {"a rest of no days", [](ProfileDialog& e) { type(e.restDaysEdit(), QStringLiteral("0")); }, "静置天数须大于 0"},
      {"a rest that is not a number", [](ProfileDialog& e) { type(e.restDaysEdit(), QStringLiteral("two")); },
       "最短静置天数 不是数字"},
      {"a negative limit", [](ProfileDialog& e) { type(e.selfDischargeLimitEdit(), QStringLiteral("-1")); },
       "自放电限值须为不小于 0 的数字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog per case keeps one bad entry from causing the next case's refusal.
    ProfileDialog e(sorting::exampleProfiles(), path);
    c.edit(e);
    e.accept();
    // A new QDialog's result is Rejected, so this holds only as long as accept() refuses to close
    // the dialog.
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_TRUE(e.problemText().contains(QString::fromUtf8(c.words))) << e.problemText().toStdString();
    // A refused save must leave the earlier good file untouched, byte for byte.
    EXPECT_EQ(fileText(path), before);
  }
}

}  // namespace
}  // namespace varnodek::testing
