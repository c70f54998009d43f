// The 电池档案 window and its import dialog on a real SQLite log: the list read page by page,
// its filters and sorts, an edit over a selection, one battery's history in order, the exports
// read back by openpyxl and Python's csv module, the import's outcomes, a log without records,
// labels of a selection.
#include "ui/battery_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "records/battery_tables.h"
#include "records/profile_grader.h"
#include "support/csv_readback.h"
#include "support/pdf_tools.h"
#include "support/workbook_readback.h"
#include "ui/battery_chart.h"
#include "ui/battery_list_model.h"
#include "ui/capacity_import_dialog.h"
#include "ui/cells_table_model.h"
#include "ui/label_print_dialog.h"
#include "ui/language.h"
#include "ui/log_keeper.h"
#include "ui/report_requests.h"
#include "window_fixture.h"
#include "workbench/profile_json.h"

namespace varnodek::testing {
namespace {

namespace fs = std::filesystem;

// Exercises the battery records window, its import dialog and its exports on a real SQLite log in
// a temporary folder. Tests of the window alone write sessions, captures, imports and edits
// through the log, open a window over the same log with its seams pointed into that folder, then
// work its widgets by object name. Results are read from the list and history models, the log, or
// the exported files. The last tests start from the main window instead and use the log it holds
// open itself.
constexpr log::TimeMs kDay = 24 * 3600 * 1000LL;
// 2026-03-05 12:00 UTC, and a time after every event of the tests.
constexpr log::TimeMs kStart = 1772712000000;
// Past the latest events written here: a crate's captures run to day 29 and the second maintenance
// round falls on day 30.
constexpr log::TimeMs kNow = kStart + 60 * kDay;

// An edit changes just the fields it sets. C0002 gets a model and then a state in separate edits,
// and is later found by both together.
log::BatteryEdit modelEdit(std::string model) {
  log::BatteryEdit e;
  e.model = std::move(model);
  return e;
}

log::BatteryEdit stateEdit(log::BatteryState state) {
  log::BatteryEdit e;
  e.state = state;
  return e;
}

log::BatteryEdit locationEdit(std::string location) {
  log::BatteryEdit e;
  e.location = std::move(location);
  return e;
}

// The limits, 25 for A and 35 for B, are repeated as plain numbers in capture(). Change both
// places together, or the grades stored with captures stop agreeing with the session's profile.
std::string profileJson() {
  sorting::GradeProfile p;
  p.name = "test";
  sorting::GradeBin a{"A", "#2E7D32", 25.0, std::nullopt, 3.0, 4.3};
  sorting::GradeBin b{"B", "#F9A825", 35.0, std::nullopt, 3.0, 4.3};
  p.bins = {a, b};
  return profileToJson(p);
}

class BatteryWindowTest : public ::testing::Test {
 protected:
  // Checks here are EXPECT because ASSERT returns from the function with a void value, which a
  // constructor doesn't allow. The grader is attached before anything is captured.
  BatteryWindowTest() {
    auto opened = log::openSqliteLog(folder("log.sqlite").string(), kStart);
    EXPECT_TRUE(opened.log) << opened.detail;
    log = std::move(opened.log);
    EXPECT_TRUE(records::attachGrader(*log).ok());
    records = log->batteryRecords();
  }

  // Only joins the path; nothing is created by it.
  fs::path folder(const char* name) const { return fs::path(dir.path().toStdString()) / name; }

  log::RowId session(const std::string& name, log::TimeMs at) {
    const auto s = log->beginSortSession({name, profileJson(), at});
    EXPECT_TRUE(s.ok());
    return s.value;
  }

  // Grades by resistance alone, with both limits inclusive: 25 is A, 25.01 is B, 35 still B and 40
  // Reject. The default voltage lies within the profile's 3.0 to 4.3, so it doesn't affect the
  // outcome.
  log::RowId capture(log::RowId s, const std::string& id, double r, log::TimeMs at, double v = 3.65) {
    log::Capture c;
    c.cellId = id;
    c.capturedMs = at;
    c.resistanceMilliohm = r;
    c.voltageVolt = v;
    c.temperatureCelsius = 25.0;
    c.instrumentVerdict = 1;
    c.grade = r <= 25 ? "A" : r <= 35 ? "B" : "Reject";
    const auto id_ = log->appendCapture(s, c);
    EXPECT_TRUE(id_.ok()) << (id_.error ? id_.error->message : "");
    return id_.value;
  }

  // n batteries C0001.. with R from 20 mΩ up by 0.01, a day apart from kStart on.
  void crate(int n) {
    const log::RowId s = session("crate", kStart);
    for (int i = 0; i < n; ++i) {
      char id[16];
      // Zero padding makes text order equal to number order, which the expected lists rely on. The
      // width holds up to C9999.
      std::snprintf(id, sizeof id, "C%04d", i + 1);
      // Days wrap after 30 and the added i milliseconds keep times distinct: i = 0 and i = 30,
      // C0001 and C0031, fall on the same day 30 ms apart. C1000, with i = 999, has 20 + 9.99 =
      // 29.99 mΩ.
      capture(s, id, 20.0 + 0.01 * i, kStart + (i % 30) * kDay + i);
    }
  }

  // Without a log the openLog seam stays unset and the window can only show the problem text. The
  // import mappings and label templates are pointed into the test's folder too, so a test starts
  // with none saved and leaves the operator's alone.
  std::unique_ptr<BatteryWindow> openWindow(bool withLog = true) {
    BatteryWindowSeams seams;
    if (withLog) seams.openLog = [this] { return log.get(); };
    seams.problem = [] { return QStringLiteral("测量记录无法打开"); };
    seams.exportFolder = folder("Varnodek");
    seams.openFile = [this](const QString& path) {
      opened.push_back(path);
      return true;
    };
    seams.mappingsPath = folder("capacity_mappings.json");
    seams.now = [] { return kNow; };
    seams.labelTemplatesPath = folder("config") / "labels.json";
    auto w = std::make_unique<BatteryWindow>(std::move(seams));
    // The window has a fixed size and is really shown because the visible rows decide which pages
    // of the list are read.
    w->resize(1180, 720);
    w->show();
    return w;
  }

  // The cell IDs the list shows, top to bottom.
  static std::vector<std::string> listedIds(BatteryWindow& w) {
    // Goes through every row, so it makes the model read all its pages. Check pagesRead() before
    // calling this, not after.
    std::vector<std::string> ids;
    for (int r = 0; r < w.listModel()->rowCount(); ++r) ids.push_back(w.listModel()->battery(r)->cellId);
    return ids;
  }

  template <typename T>
  static T* child(QWidget& w, const char* name) {
    // Widgets are found by object name, so those names are part of what the tests depend on. A
    // missing one is reported by name before the caller uses the pointer.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // A file in the test's folder holding these bytes.
  QString file(const char* name, const std::string& bytes) const {
    const fs::path p = folder(name);
    // Binary mode keeps \r\n and non-UTF-8 bytes exactly as given. The unnamed stream closes at
    // the end of the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return QString::fromStdString(p.string());
  }

  // Declared first and so destroyed last: the log closes its file before the folder goes.
  QTemporaryDir dir;
  std::unique_ptr<log::MeasurementLog> log;
  // Borrowed from the log and valid only while that log is open.
  log::BatteryRecords* records = nullptr;
  std::vector<QString> opened;
};

TEST_F(BatteryWindowTest, ALargeListIsCountedAndOnlyThePagesShownAreRead) {
  crate(1000);
  auto w = openWindow();
  // Rows are fetched when they are painted, so a paint is forced before the pages are counted.
  w->list()->viewport()->repaint();
  QApplication::processEvents();

  EXPECT_EQ(w->listModel()->rowCount(), 1000);
  EXPECT_EQ(w->statusText(), QStringLiteral("1000 节电池"));
  EXPECT_LE(w->listModel()->pagesRead(), 2) << "rows are read as they are shown";
  const QModelIndex first = w->listModel()->index(0, static_cast<int>(log::BatteryColumn::kCellId));
  EXPECT_EQ(first.data().toString(), QStringLiteral("C0001"));
  EXPECT_EQ(w->listModel()->index(0, static_cast<int>(log::BatteryColumn::kResistance)).data().toString(),
            QStringLiteral("20.000"));
  EXPECT_EQ(w->listModel()->index(0, static_cast<int>(log::BatteryColumn::kGrade)).data().toString(),
            QStringLiteral("A"));
  EXPECT_EQ(w->listModel()->index(0, static_cast<int>(log::BatteryColumn::kState)).data().toString(),
            QStringLiteral("已测"));
  // The last row, far down: its own page, read when asked for.
  EXPECT_EQ(w->listModel()->index(999, 0).data().toString(), QStringLiteral("C1000"));
  EXPECT_EQ(w->listModel()->index(999, static_cast<int>(log::BatteryColumn::kResistance)).data().toString(),
            QStringLiteral("29.990"));
}

TEST_F(BatteryWindowTest, EachFilterNarrowsTheListAndTheyCombine) {
  crate(60);
  ASSERT_TRUE(records->editBatteries({"C0001", "C0002", "C0003"}, modelEdit("18650 3000 mAh"), kStart).ok());
  // C0002 is in both edits and C0010 only in this one, so model and state can be told apart and
  // then combined.
  ASSERT_TRUE(records->editBatteries({"C0002", "C0010"}, stateEdit(log::BatteryState::kInStock), kStart).ok());
  auto w = openWindow();
  auto* id = child<QLineEdit>(*w, "CellIdFilter");
  auto* model = child<QComboBox>(*w, "ModelFilter");
  auto* grade = child<QComboBox>(*w, "GradeFilter");
  auto* state = child<QComboBox>(*w, "StateFilter");
  auto* minR = child<QLineEdit>(*w, "MinResistance");
  auto* maxR = child<QLineEdit>(*w, "MaxResistance");

  id->setText(QStringLiteral("c001"));
  w->refresh();
  // The match is on the text "c001" and not on a number, so C0001 is left out: its C is followed
  // by three zeros.
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0010", "C0011", "C0012", "C0013", "C0014", "C0015", "C0016",
                                                     "C0017", "C0018", "C0019"}))
      << "a part of the ID, any case";
  // Filters stay in force until cleared; one left set would narrow the steps that follow as well.
  id->clear();

  model->setEditText(QStringLiteral("18650"));
  w->refresh();
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0001", "C0002", "C0003"}));
  state->setCurrentIndex(state->findText(QStringLiteral("库存")));
  w->refresh();
  // The model gives C0001 to C0003 and the state C0002 and C0010; only C0002 has both.
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0002"})) << "model and state together";
  model->setEditText(QString());
  w->refresh();
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0002", "C0010"}));
  state->setCurrentIndex(0);

  // R from 20.00 up by 0.01: 20.05 .. 20.07 are three batteries, both ends included.
  minR->setText(QStringLiteral("20,05"));
  maxR->setText(QStringLiteral("20.07"));
  w->refresh();
  // 20.05 is i = 5, C0006, and 20.07 is i = 7, C0008.
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0006", "C0007", "C0008"})) << "a decimal comma reads too";
  minR->clear();
  maxR->clear();

  // Grades offered are those in use.
  ASSERT_GE(grade->findText(QStringLiteral("A")), 1);
  grade->setCurrentIndex(grade->findText(QStringLiteral("A")));
  w->refresh();
  // The highest resistance of the crate is 20.59, under the A limit of 25, so the filter keeps all
  // 60.
  EXPECT_EQ(w->listModel()->rowCount(), 60);

  // Last measured: the crate's days 0 and 1 (two of every 30).
  grade->setCurrentIndex(0);
  auto* byDate = child<QCheckBox>(*w, "ByDate");
  auto* from = child<QDateEdit>(*w, "FromDate");
  auto* to = child<QDateEdit>(*w, "ToDate");
  // The local calendar day, so the dates agree with the zone the test runs in.
  const QDate day0 = QDateTime::fromMSecsSinceEpoch(kStart).date();
  from->setDate(day0);
  to->setDate(day0.addDays(1));
  // The dates are set first and the box ticked last. There is no refresh() here: ticking the box
  // must read the list again by itself.
  byDate->setChecked(true);
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0001", "C0002", "C0031", "C0032"}));
}

TEST_F(BatteryWindowTest, AHeaderClickSortsByThatColumnWithoutValuesLast) {
  crate(5);
  // One battery only imported: it has a capacity but no resistance.
  records::ImportPlan plan;
  log::CapacityImport file;
  file.importedMs = kStart;
  file.fileHash = "h1";
  // X1 has never been captured. With this set the import makes a record for it, one with a
  // capacity and no resistance.
  file.createUnknown = true;
  file.rows = {{"X1", 2, 3100.0, {}, {}, {}, {}}, {"C0003", 3, 2900.0, {}, {}, {}, {}}};
  ASSERT_TRUE(records->importCapacities(file).ok());
  auto w = openWindow();

  // Moving the sort indicator does what a header click does, and the list is read right after it
  // with no refresh().
  w->list()->horizontalHeader()->setSortIndicator(static_cast<int>(log::BatteryColumn::kResistance),
                                                  Qt::DescendingOrder);
  // X1 ends the list in both directions: a missing value is not treated as the smallest, or it
  // would lead the ascending order.
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0005", "C0004", "C0003", "C0002", "C0001", "X1"}));
  w->list()->horizontalHeader()->setSortIndicator(static_cast<int>(log::BatteryColumn::kResistance),
                                                  Qt::AscendingOrder);
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0001", "C0002", "C0003", "C0004", "C0005", "X1"}));
  w->list()->horizontalHeader()->setSortIndicator(static_cast<int>(log::BatteryColumn::kCapacity), Qt::DescendingOrder);
  // Only X1 with 3100 and C0003 with 2900 have a capacity, so they come first and the batteries
  // without one follow.
  EXPECT_EQ(listedIds(*w).front(), "X1");
  EXPECT_EQ(listedIds(*w)[1], "C0003");
  // A filter keeps the order chosen.
  child<QLineEdit>(*w, "CellIdFilter")->setText(QStringLiteral("C"));
  w->refresh();
  // The ID filter drops X1, and C0003 leads only if the descending capacity order is still in
  // force.
  EXPECT_EQ(listedIds(*w).front(), "C0003");
}

TEST_F(BatteryWindowTest, AnEditAppliesToEverySelectedBatteryAndOnlyThem) {
  crate(60);
  auto w = openWindow();
  // Rows 10..49: forty batteries.
  QItemSelection rows(w->listModel()->index(10, 0), w->listModel()->index(49, log::kBatteryColumnCount - 1));
  // The current row is set with NoUpdate so that the selection comes solely from the next call.
  w->list()->selectionModel()->setCurrentIndex(w->listModel()->index(10, 0), QItemSelectionModel::NoUpdate);
  w->list()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(child<QLabel>(*w, "EditTitle")->text(), QStringLiteral("已选择 40 节电池"));
  auto* state = child<QComboBox>(*w, "EditState");
  state->setCurrentIndex(state->findText(QStringLiteral("库存")));
  auto* location = child<QLineEdit>(*w, "EditLocation");
  location->setText(QStringLiteral("箱3"));
  // setText() clears a line edit's modified flag, which typing would set. The window applies only
  // fields the operator has changed, so the flag is set by hand; the notes stay unmodified and are
  // left alone.
  location->setModified(true);
  child<QPushButton>(*w, "ApplyEdit")->click();

  // State and location changed on 40 batteries make 80 changes.
  EXPECT_EQ(w->statusText(), QStringLiteral("已修改 40 节电池（80 处改动）"));
  for (int i = 0; i < 60; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "C%04d", i + 1);
    const auto b = records->battery(id);
    ASSERT_TRUE(b.ok() && b.value) << id;
    // Rows follow the IDs, so rows 10 to 49 are C0011 to C0050. The batteries on either side must
    // keep their state and empty location.
    const bool moved = i >= 10 && i < 50;
    EXPECT_EQ(b.value->state, moved ? log::BatteryState::kInStock : log::BatteryState::kTested) << id;
    EXPECT_EQ(b.value->location, moved ? "箱3" : "") << id;
    EXPECT_EQ(b.value->notes, "") << id << ": notes not touched stay";
  }
  // The list shows it at once.
  EXPECT_EQ(w->listModel()->index(10, static_cast<int>(log::BatteryColumn::kLocation)).data().toString(),
            QStringLiteral("箱3"));

  // Nothing chosen to change: nothing written.
  state->setCurrentIndex(0);
  child<QPushButton>(*w, "ApplyEdit")->click();
  EXPECT_EQ(w->statusText(), QStringLiteral("没有要修改的内容：请选择状态，或修改位置、备注"));
}

TEST_F(BatteryWindowTest, LabelsOfASelectionCarryEachBatterysFiguresAndOneNeverMeasuredPrintsItsIdAlone) {
  crate(4);
  log::CapacityImport file;
  file.fileHash = "h";
  file.createUnknown = true;
  file.rows.push_back({"C0002", 2, 2950.0, {}, {}, {}, {}});
  // N0001 comes from the import only, so it has a capacity but no resistance, voltage or capture
  // date for its label.
  file.rows.push_back({"N0001", 3, 3010.0, {}, {}, {}, {}});
  ASSERT_TRUE(records->importCapacities(file).ok());
  auto w = openWindow();
  // With nothing selected the button only explains itself. No label dialog is expected yet, which
  // is why the hook is set later.
  child<QPushButton>(*w, "PrintLabels")->click();
  EXPECT_EQ(w->statusText(), QStringLiteral("请先选择电池"));

  const std::vector<std::string> listed = listedIds(*w);
  ASSERT_EQ(listed.size(), 5U);
  // C0003 is left out of the middle, so the selection has a gap and the labels can't simply be a
  // run of rows.
  QItemSelection rows;
  for (int r = 0; r < 5; ++r)
    if (listed[static_cast<std::size_t>(r)] != "C0003")
      rows.select(w->listModel()->index(r, 0), w->listModel()->index(r, 0));
  // The ranges hold only column 0; the Rows flag widens them to whole rows.
  w->list()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

  bool shown = false;
  w->setLabelsShown([&](LabelPrintDialog& labels) {
    shown = true;
    // The examples are written beside the profiles for the operator to edit.
    EXPECT_TRUE(fs::exists(folder("config") / "labels.json"));
    EXPECT_EQ(labels.templateNames(), (QStringList{QStringLiteral("roll-62mm"), QStringLiteral("label-29x90mm"),
                                                   QStringLiteral("wrap-25x10mm")}));
    const labels::LabelJob job = labels.job();
    std::vector<std::string> ids;
    for (const labels::LabelData& l : job.labels) ids.push_back(l.id);
    // The labels must come in list order, with just the skipped battery missing.
    std::vector<std::string> expected = listed;
    expected.erase(std::find(expected.begin(), expected.end(), "C0003"));
    EXPECT_EQ(ids, expected);
    for (const labels::LabelData& l : job.labels) {
      const log::BatterySummary b = *records->battery(l.id).value;
      if (l.id == "N0001") {
        // A label marks a missing resistance or voltage with NaN, while a missing capacity would
        // be an empty optional. The PDF text is searched for "nan" below because of this.
        EXPECT_TRUE(std::isnan(l.resistanceMilliohm) && std::isnan(l.voltageVolt)) << "never measured";
        EXPECT_EQ(l.capacityMah, std::optional<double>(3010.0));
        continue;
      }
      EXPECT_DOUBLE_EQ(l.resistanceMilliohm, *b.resistanceMilliohm) << l.id;
      EXPECT_EQ(l.grade, "A") << l.id;
      // The label has a calendar date and the record a time, so the time is turned into the local
      // day before the two are compared.
      const QDate day = QDateTime::fromMSecsSinceEpoch(*b.capturedMs).date();
      ASSERT_TRUE(l.date) << l.id;
      EXPECT_EQ((std::array{l.date->year, l.date->month, l.date->day}),
                (std::array{day.year(), day.month(), day.day()}));
      EXPECT_FALSE(l.packId) << l.id;
    }
    EXPECT_EQ(
        job.labels[static_cast<std::size_t>(std::find(ids.begin(), ids.end(), "C0002") - ids.begin())].capacityMah,
        std::optional<double>(2950.0));

    // On the 29x90 label: every ID printed, no figure the battery has not got.
    labels.chooseTemplate(QStringLiteral("label-29x90mm"));
    const report::PdfResult pdf = labels.savePdf();
    ASSERT_TRUE(pdf.ok) << pdf.problem.toStdString();
    EXPECT_EQ(pdfInfo(pdf.path.string()).pages, 4);
    const std::string text = pdfText(pdf.path.string());
    for (const std::string& id : ids) EXPECT_NE(text.find(id), std::string::npos) << id;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  });
  child<QPushButton>(*w, "PrintLabels")->click();
  EXPECT_TRUE(shown);
  // The window takes over the outcome of the label dialog, here the saved PDF.
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("已保存"))) << w->statusText().toStdString();
  ASSERT_EQ(opened.size(), 1U);

  // A templates file that cannot be read is kept and said; the examples are offered.
  std::ofstream(folder("config") / "labels.json", std::ios::trunc) << "{ not json";
  w->setLabelsShown([&](LabelPrintDialog& labels) {
    EXPECT_TRUE(labels.statusText().contains(QStringLiteral("示例模板"))) << labels.statusText().toStdString();
    EXPECT_EQ(labels.templateNames().size(), 3);
  });
  child<QPushButton>(*w, "PrintLabels")->click();
  std::ifstream kept(folder("config") / "labels.json");
  // The file must still hold the operator's text byte for byte; writing the examples over it would
  // lose the edits.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{ not json");
}

TEST_F(BatteryWindowTest, ABlockOfAStringShowsItsRoundTakesWithTheirLevels) {
  log::MaintenanceRounds& rounds = *log->maintenanceRounds();
  const log::RowId site = rounds.addSite({"DC1", "", "", 1}).value;
  log::StringRecord s;
  s.site = site;
  s.name = "A";
  s.blockCount = 2;
  s.createdMs = 1;
  const log::RowId string = rounds.addString(s).value;
  for (int k = 0; k < 2; ++k) {
    const log::TimeMs at = kStart + k * 30 * kDay;
    const log::RowId round = rounds.beginRound({string, at, "Li"}).value;
    // Block 1 goes from 5.0 in the first round to 8.0 in the second, a rise of 60 %, while block 2
    // stays at 5.0 in both.
    ASSERT_TRUE(rounds.addTake(round, {1, at, k == 0 ? 5.0 : 8.0, 13.5, {}, false}, 2).ok());
    ASSERT_TRUE(rounds.addTake(round, {2, at + 1000, 5.0, 13.5, {}, false}, 2).ok());
  }
  auto w = openWindow();
  // The ID is put together from the site, the string and the block number in three digits.
  ASSERT_TRUE(w->openBattery(QStringLiteral("DC1-A-001")));
  const CellSource& t = *w->historyModel()->table();
  std::vector<std::string> levels;
  // cell() takes the column before the row, and row 0 is the header. Column 2 has the kind of
  // event and column 9 the level.
  for (int r = 1; r < t.rowCount(); ++r)
    if (std::string(t.cell(2, r)) == "巡检") levels.emplace_back(t.cell(9, r));
  EXPECT_EQ(levels, (std::vector<std::string>{"OK", "更换"}));
}

TEST_F(BatteryWindowTest, HistoryAcrossSessionsIsInTimeOrderWithItsMarks) {
  const log::RowId first = session("first", kStart);
  capture(first, "K1", 22.0, kStart + 1000);
  // Same battery, same session: this capture supersedes the one before it, so that one reads 已被复测
  // and this one 复测.
  capture(first, "K1", 22.4, kStart + 2000);  // a retest
  const log::RowId s2 = session("second", kStart + kDay);
  // A new session starts afresh. This capture is no retest of those in the first session, and it
  // carries no mark once its own retest is taken back.
  capture(s2, "K1", 23.0, kStart + kDay + 1000);
  const log::RowId takenBack = capture(s2, "K1", 40.0, kStart + kDay + 2000);
  ASSERT_TRUE(log->removeCapture(takenBack).ok());
  log::CapacityImport file;
  file.importedMs = kStart + 2 * kDay;
  file.fileName = "cap.csv";
  file.fileHash = "h";
  file.rows = {{"K1", 2, 2950.0, {}, 31.5, 3.61, kStart + 2 * kDay - 3600 * 1000}};
  ASSERT_TRUE(records->importCapacities(file).ok());
  log::PackRecord pack;
  pack.madeMs = kStart + 3 * kDay;
  pack.series = 1;
  pack.parallel = 1;
  // The pack has to name a capture by its row ID. After the removal the session's first remaining
  // capture is the one at 23.0.
  const auto current = log->captures(s2);
  ASSERT_TRUE(current.ok());
  pack.cells = {{1, 1, current.value.front().id, "K1", 23.0, 3.65, "A"}};
  ASSERT_TRUE(log->savePack(s2, pack).ok());
  ASSERT_TRUE(records->editBatteries({"K1"}, locationEdit("箱3"), kStart + 4 * kDay).ok());

  auto w = openWindow();
  ASSERT_TRUE(w->openBattery(QStringLiteral("K1")));
  const CellSource& t = *w->historyModel()->table();
  // Each event once, in time order; the marks of the captures in the last column.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"分选采集", "已被复测"}, {"分选采集", "复测"}, {"分选采集", ""}, {"分选采集", "已撤销"},
      {"容量导入", ""},         {"组入电池组", ""},   {"修改", ""},     {"修改", ""}};
  // One row more than the events, for the header in row 0; event r - 1 of the list stands in table
  // row r.
  ASSERT_EQ(t.rowCount(), static_cast<int>(want.size()) + 1);
  for (int r = 1; r < t.rowCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(std::string(t.cell(2, r)), want[static_cast<std::size_t>(r - 1)].first);
    if (want[static_cast<std::size_t>(r - 1)].first == "分选采集") {
      EXPECT_EQ(std::string(t.cell(10, r)), want[static_cast<std::size_t>(r - 1)].second);
    }
    if (r > 1) {
      // Times are compared as text, which works while the format runs from the largest unit down
      // to the smallest. Equal times are allowed, as for the pack and the state change that came
      // with it.
      EXPECT_LE(std::string(t.cell(1, r - 1)), std::string(t.cell(1, r))) << "in time order";
    }
  }
  EXPECT_EQ(std::string(t.cell(3, 1)), "first");
  EXPECT_EQ(std::string(t.cell(3, 3)), "second");
  EXPECT_EQ(std::string(t.cell(7, 5)), "2950.0");
  // Going into the pack changed the state; the edit the location.
  EXPECT_NE(std::string(t.cell(10, 7)).find("已组包"), std::string::npos);
  EXPECT_NE(std::string(t.cell(10, 8)).find("箱3"), std::string::npos);
  // The chart: every capture not taken back, and the capacity.
  ASSERT_EQ(w->chart()->resistance().size(), 3u);
  EXPECT_DOUBLE_EQ(w->chart()->resistance()[2].second, 23.0);
  ASSERT_EQ(w->chart()->capacity().size(), 1u);
  EXPECT_DOUBLE_EQ(w->chart()->capacity()[0].second, 2950.0);
  // An ID without a record is said, and nothing is shown.
  EXPECT_FALSE(w->openBattery(QStringLiteral("K")));
  EXPECT_EQ(w->statusText(), QStringLiteral("没有编号为 K 的电池档案"));
}

// A change of language rewords the list and the history shown; the operator's filters stay as
// they were, and so does the battery chosen in the filtered list.
TEST_F(BatteryWindowTest, AChangeOfLanguageKeepsTheFiltersAndTheBatteryShown) {
  crate(60);
  // Gives C0007 a second event, so that its history has two kinds of wording to translate.
  ASSERT_TRUE(records->editBatteries({"C0006", "C0007"}, stateEdit(log::BatteryState::kInStock), kStart).ok());
  auto w = openWindow();
  auto* minR = child<QLineEdit>(*w, "MinResistance");
  auto* maxR = child<QLineEdit>(*w, "MaxResistance");
  auto* state = child<QComboBox>(*w, "StateFilter");
  minR->setText(QStringLiteral("20.05"));
  maxR->setText(QStringLiteral("20.07"));
  w->refresh();
  ASSERT_EQ(listedIds(*w), (std::vector<std::string>{"C0006", "C0007", "C0008"}));
  w->list()->selectionModel()->setCurrentIndex(w->listModel()->index(1, 0), QItemSelectionModel::ClearAndSelect |
                                                                               QItemSelectionModel::Rows);
  // The history's events, as the history table words them.
  const auto events = [&] {
    std::vector<std::string> kinds;
    // The model may hold no table, and then the list of events is simply empty.
    if (const CellSource* t = w->historyModel()->table().get())
      for (int r = 1; r < t->rowCount(); ++r) kinds.emplace_back(t->cell(2, r));
    return kinds;
  };
  // The edit is dated kStart and the capture six days later, so the edit comes first.
  EXPECT_EQ(events(), (std::vector<std::string>{"修改", "分选采集"}));

  // The language belongs to the whole application. What the window shows in English is gathered
  // first and judged only after the change back, so a failed check can't leave later tests running
  // in English.
  ASSERT_TRUE(applyLanguage(Language::kEnglish));
  const std::vector<std::string> inEnglish = events();
  const std::vector<std::string> listed = listedIds(*w);
  const QString min = minR->text();
  const QString max = maxR->text();
  const int rowShown = w->list()->currentIndex().row();
  applyLanguage(Language::kChinese);
  EXPECT_EQ(inEnglish, (std::vector<std::string>{"Edit", "Sorting capture"})) << "the history in the language shown";
  EXPECT_EQ(listed, (std::vector<std::string>{"C0006", "C0007", "C0008"}));
  EXPECT_EQ(min, QStringLiteral("20.05"));
  EXPECT_EQ(max, QStringLiteral("20.07"));
  // Row 1 of the filtered list, C0006 to C0008, is C0007.
  EXPECT_EQ(rowShown, 1) << "C0007 still chosen";
  EXPECT_EQ(child<QLineEdit>(*w, "CellIdFilter")->text(), QString()) << "the ID filter not taken over";

  // Back in Chinese: the same filters, the same battery, its history in Chinese again.
  EXPECT_EQ(listedIds(*w), (std::vector<std::string>{"C0006", "C0007", "C0008"}));
  EXPECT_EQ(state->currentIndex(), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"修改", "分选采集"}));
  EXPECT_EQ(w->list()->currentIndex().row(), 1);
}

// The chart's time labels fit side by side: a day's history shows times with its date once, one
// across a midnight fewer labels with the date in each, a long one days.
TEST(BatteryChartTime, TheLabelsSuitTheSpanOfTheHistory) {
  const QDateTime noon(QDate(2027, 1, 1), QTime(12, 0));
  struct Case {
    const char* what;
    QDateTime first, last;
    const char* format;
    int ticks;
    const char* title;
  } cases[] = {
      {"one capture", noon, noon, "HH:mm", 4, "2027-01-01"},
      {"a morning", noon.addSecs(-3 * 3600), noon, "HH:mm", 4, "2027-01-01"},
      {"across midnight", noon.addSecs(10 * 3600), noon.addSecs(14 * 3600), "MM-dd HH:mm", 3, ""},
      {"a month", noon, noon.addDays(30), "MM-dd", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatteryChart chart;
    std::vector<log::BatteryEvent> events;
    // The single capture goes through here as two events at the same instant, so the axis must
    // cope with a span of zero.
    for (const QDateTime& at : {c.first, c.last}) {
      log::BatteryEvent e;
      e.kind = log::BatteryEventKind::kCapture;
      e.atMs = at.toMSecsSinceEpoch();
      e.capture.capture.resistanceMilliohm = 21.0;
      events.push_back(e);
    }
    chart.setHistory(events);
    EXPECT_EQ(chart.timeAxis()->format(), QString::fromLatin1(c.format));
    EXPECT_EQ(chart.timeAxis()->tickCount(), c.ticks);
    EXPECT_EQ(chart.timeAxis()->titleText(), QString::fromLatin1(c.title));
  }
}

TEST_F(BatteryWindowTest, TheBatteryShownIsReportedWithItsRecordChartsAndHistory) {
  auto w = openWindow();
  // Nothing is chosen yet, so no file is written and the status asks for a battery.
  w->exportReport();
  EXPECT_EQ(w->statusText(), QStringLiteral("请先选择一节电池"));
  const log::RowId s = session("first", kStart);
  capture(s, "K1", 22.0, kStart + 1000);
  // A retest in the same session: 22.500 becomes the resistance reported, and the first capture
  // appears in the history as 已被复测.
  capture(s, "K1", 22.5, kStart + kDay);
  log::CapacityImport file;
  file.importedMs = kStart + 2 * kDay;
  file.fileName = "cap.csv";
  file.fileHash = "h";
  file.rows = {{"K1", 2, 2950.0, {}, {}, {}, {}}};
  ASSERT_TRUE(records->importCapacities(file).ok());
  ASSERT_TRUE(records->editBatteries({"K1"}, locationEdit("箱3"), kStart + 3 * kDay).ok());
  // The records were written after the window opened, so opening the battery has to read them from
  // the log now.
  ASSERT_TRUE(w->openBattery(QStringLiteral("K1")));
  w->exportReport();
  ASSERT_EQ(opened.size(), 1u) << w->statusText().toStdString();
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("Varnodek/Battery1.pdf"))) << opened.back().toStdString();
  const std::string text = pdfText(opened.back().toStdString());
  // Gathers one piece from each part of the report: record, figures, both charts, history and page
  // number.
  for (const char* part :
       {"电池档案 K1", "箱3", "22.500 mΩ", "2950 mAh", "内阻随时间", "容量随时间", "容量导入", "已被复测", "第 1 页"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(BatteryWindowTest, ExportsHoldTheFilteredListAndTheHistoryNumberedWithIdsAsText) {
  const log::RowId s = session("s", kStart);
  // One ID looks like a number and the next like a formula, the two a spreadsheet would turn into
  // something else. Z9, at 30, lies above the filter's 25 and must not be exported.
  capture(s, "12345", 21.0, kStart + 1);
  capture(s, "=1+2", 22.0, kStart + 2);
  capture(s, "Z9", 30.0, kStart + 3);
  auto w = openWindow();
  child<QLineEdit>(*w, "MaxResistance")->setText(QStringLiteral("25"));
  w->refresh();
  ASSERT_EQ(w->listModel()->rowCount(), 2);

  w->exportList(false);
  ASSERT_EQ(opened.size(), 1u) << w->statusText().toStdString();
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("Varnodek/Cells1.csv")));
  const CsvReadback csv = readCsvBack(opened.back().toStdString());
  ASSERT_EQ(csv.status, 0) << csv.raw;
  // The header and the two batteries under the limit.
  ASSERT_EQ(csv.rows.size(), 3u) << csv.raw;
  EXPECT_EQ(csv.rows[0][0], "电池编号");
  EXPECT_EQ(csv.rows[0].size(), static_cast<std::size_t>(log::kBatteryColumnCount));
  EXPECT_EQ(csv.rows[1][0], "12345");
  EXPECT_EQ(csv.rows[1][2], "21.000");
  // A CSV field has no type, so the leading apostrophe keeps a spreadsheet from working out the
  // formula. The workbook below stores the cell as a string and needs no such mark.
  EXPECT_EQ(csv.rows[2][0], "'=1+2") << "a formula stays text";

  w->exportList(true);
  ASSERT_EQ(opened.size(), 2u) << w->statusText().toStdString();
  // The number counts for each extension apart: Cells1.csv exists already, and the workbook is
  // still Cells1.
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("Varnodek/Cells1.xlsx")));
  const Readback book = readBack(opened.back().toStdString());
  ASSERT_EQ(book.status, 0) << book.raw;
  EXPECT_EQ(book.cells.at("A2").type, "str") << "an ID is text, not a number";
  EXPECT_EQ(book.cells.at("A2").value, "12345");
  EXPECT_EQ(book.cells.at("A3").value, "=1+2");

  ASSERT_TRUE(w->openBattery(QStringLiteral("12345")));
  w->exportHistory(false);
  ASSERT_EQ(opened.size(), 3u);
  // A list and a history share the same name series, so this CSV takes the next free number.
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("Varnodek/Cells2.csv"))) << "never over the first";
  const CsvReadback history = readCsvBack(opened.back().toStdString());
  ASSERT_EQ(history.rows.size(), 2u) << history.raw;
  // The kind of event is column 1 here and column 2 in the history model's table.
  EXPECT_EQ(history.rows[1][1], "分选采集");
  EXPECT_EQ(history.rows[1][3], "21.000");
}

// A GB18030 file, semicolons and decimal commas, as a Chinese Windows capacity tester writes it.
std::string gbFile(const std::vector<std::string>& rows) {
  // The header is given as raw bytes because the file's encoding is the thing under test. The rows
  // passed in are plain ASCII, which has the same bytes in GB18030.
  std::string bytes = "\xB1\xE0\xBA\xC5;\xC8\xDD\xC1\xBF(mAh);\xC4\xDA\xD7\xE8(m\xA6\xB8)\r\n";
  for (const auto& r : rows) bytes += r + "\r\n";
  return bytes;
}

TEST_F(BatteryWindowTest, ImportDialogReadsAGb18030FileAndSaysWhatItAdded) {
  const log::RowId s = session("s", kStart);
  capture(s, "B1", 21.0, kStart + 1);
  capture(s, "B2", 22.0, kStart + 2);
  auto w = openWindow();
  // B1 and B2 have records already, N1 has none and appears twice, so known, new and repeated IDs
  // are all counted in one file.
  const QString path = file("cap.csv", gbFile({"B1;2987,5;31,2", "B2;3001;30,8", "N1;2950;32", "N1;2950;32"}));

  bool ran = false;
  w->setImportShown([&](CapacityImportDialog& d) {
    ASSERT_TRUE(d.loadFile(path));
    // In "2987,5" the comma can be read as the decimal mark because semicolons separate the
    // fields.
    EXPECT_EQ(d.detectedText(), QStringLiteral("识别为 GB18030，分号分隔，有表头，小数符号为逗号"));
    ASSERT_TRUE(d.plan());
    EXPECT_TRUE(d.plan()->importable()) << d.verdictText().toStdString();
    // The columns were found by their headers.
    EXPECT_EQ(d.mapping().id.header, "编号");
    EXPECT_EQ(d.mapping().capacity.header, "容量(mAh)");
    EXPECT_EQ(d.mapping().dcResistance.header, "内阻(mΩ)");
    ASSERT_EQ(d.preview()->rowCount(), 4);
    EXPECT_EQ(d.preview()->item(0, 2)->text(), QStringLiteral("2987.5"));
    EXPECT_EQ(d.preview()->item(0, 4)->text(), QStringLiteral("31.20"));
    EXPECT_EQ(d.countsText(), QStringLiteral("2 个编号已有档案，1 个新编号将建立档案"));
    d.setCreateUnknown(false);
    // Without new records both N1 rows are skipped: one ID, two rows.
    EXPECT_EQ(d.countsText(), QStringLiteral("2 个编号已有档案，1 个新编号的 2 行将被跳过"));
    d.setCreateUnknown(true);
    EXPECT_TRUE(d.saveMapping(QStringLiteral("充放电仪")));
    ASSERT_TRUE(d.runImport());
    // Both N1 rows are stored as results, so four are added for three batteries, and N1 is the one
    // repeated ID.
    EXPECT_EQ(d.resultText(), QStringLiteral("已导入：新增 4 条容量结果，新建 1 个档案，跳过 0 行，1 个编号重复出现"));
    ran = true;
  });
  w->openImport();
  // The hook's checks count for nothing if it was never called, hence the flag.
  ASSERT_TRUE(ran);
  EXPECT_EQ(w->listModel()->rowCount(), 3) << "the list is read again";
  const auto b1 = records->battery("B1");
  ASSERT_TRUE(b1.ok() && b1.value);
  ASSERT_TRUE(b1.value->capacityMilliampHour);
  EXPECT_DOUBLE_EQ(*b1.value->capacityMilliampHour, 2987.5);

  // The same file again adds nothing; the next file of that shape gets the saved mapping.
  const QString next = file("cap2.csv", gbFile({"B1;2900;31"}));
  w->setImportShown([&](CapacityImportDialog& d) {
    EXPECT_EQ(d.savedMappingNames(), QStringList{QStringLiteral("充放电仪")});
    // The same file loads a second time without complaint. It is the import that recognises it,
    // names the earlier one and adds nothing.
    ASSERT_TRUE(d.loadFile(path));
    ASSERT_TRUE(d.runImport());
    EXPECT_TRUE(d.resultText().startsWith(QStringLiteral("此文件已于"))) << d.resultText().toStdString();
    EXPECT_TRUE(d.resultText().endsWith(QStringLiteral("导入过，未添加任何数据")));
    EXPECT_FALSE(d.imported());
    ASSERT_TRUE(d.loadFile(next));
    // The mapping saved under that name in the first dialog is found by a second one, chosen by
    // the shape of the file.
    EXPECT_EQ(d.resultText(), QStringLiteral("已选用保存的列对应“充放电仪”"));
  });
  w->openImport();
}

TEST_F(BatteryWindowTest, ImportDialogRefusesAFileWithABadCellAndNamesIt) {
  auto w = openWindow();
  const QString path = file("bad.csv", gbFile({"B1;2987,5;31", "B2;abc;30", "B3;3000;30"}));
  w->setImportShown([&](CapacityImportDialog& d) {
    ASSERT_TRUE(d.loadFile(path));
    ASSERT_TRUE(d.plan());
    EXPECT_FALSE(d.plan()->importable());
    EXPECT_FALSE(d.importButton()->isEnabled());
    EXPECT_TRUE(d.verdictText().startsWith(QStringLiteral("无法导入，不会导入任何数据：第3行，第2列")))
        << d.verdictText().toStdString();
    // The bad cell is marked in the preview, with why.
    QTableWidgetItem* bad = d.preview()->item(1, 2);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->text(), QStringLiteral("abc"));
    EXPECT_FALSE(bad->toolTip().isEmpty());
    EXPECT_FALSE(d.preview()->item(1, 7)->text().isEmpty());
    EXPECT_TRUE(d.preview()->item(0, 7)->text().isEmpty());
    // The button being disabled is not the only guard; calling the import directly is refused as
    // well.
    EXPECT_FALSE(d.runImport());
  });
  w->openImport();
  const auto count = records->batteryCount({});
  ASSERT_TRUE(count.ok());
  // B1 and B3 are well formed, yet one bad cell holds back the whole file.
  EXPECT_EQ(count.value, 0) << "nothing of the file was imported";

  // Another separator chosen by hand reads the file as one column: the capacity is missing.
  w->setImportShown([&](CapacityImportDialog& d) {
    ASSERT_TRUE(d.loadFile(path));
    d.setSeparator(cells::Separator::Comma);
    ASSERT_TRUE(d.plan());
    EXPECT_FALSE(d.plan()->importable());
  });
  w->openImport();
}

// Decimal commas in quoted fields of a comma-separated file: "3,012" may as well be three
// thousand and twelve, so it is refused until the operator says the comma is the decimal mark.
TEST_F(BatteryWindowTest, ImportDialogsDecimalMarkIsChosenPreviewedAndKeptWithTheMapping) {
  auto w = openWindow();
  // The header gives Ah while capacities are kept in mAh, so "3,012" read with a decimal comma is
  // 3.012 Ah, or 3012.0 mAh.
  const std::string shape = "ID,Capacity(Ah)\r\n";
  const QString first = file("eu.csv", shape + "B1,\"3,012\"\r\nB2,\"2,995\"\r\n");
  const QString second = file("eu2.csv", shape + "B3,\"2,987\"\r\nB4,\"3.001\"\r\n");
  w->setImportShown([&](CapacityImportDialog& d) {
    auto* mark = child<QComboBox>(d, "DecimalMark");
    ASSERT_TRUE(d.loadFile(first));
    EXPECT_EQ(mark->currentText(), QStringLiteral("自动"));
    ASSERT_TRUE(d.plan());
    EXPECT_FALSE(d.plan()->importable());
    EXPECT_EQ(d.preview()->item(0, 2)->background().color(), QColor(0xFF, 0xCD, 0xD2)) << "marked in the preview";
    // As the operator picks 逗号 from the list: the preview reads again at once.
    mark->setFocus();
    // Real key presses are sent because QComboBox emits activated only for a choice made by the
    // user, not for setCurrentIndex(). Two steps down from 自动 reach 逗号.
    QTest::keyClick(mark, Qt::Key_Down);
    QTest::keyClick(mark, Qt::Key_Down);
    EXPECT_EQ(mark->currentText(), QStringLiteral("逗号"));
    EXPECT_EQ(d.mapping().decimalMark, cells::DecimalMarkChoice::Comma);
    ASSERT_TRUE(d.plan());
    EXPECT_TRUE(d.plan()->importable()) << d.verdictText().toStdString();
    EXPECT_EQ(d.preview()->item(0, 2)->text(), QStringLiteral("3012.0"));
    EXPECT_EQ(d.preview()->item(1, 2)->text(), QStringLiteral("2995.0"));
    EXPECT_TRUE(d.preview()->item(0, 7)->text().isEmpty());
    EXPECT_TRUE(d.saveMapping(QStringLiteral("欧式充电器")));
    ASSERT_TRUE(d.runImport());
  });
  w->openImport();
  const auto b1 = records->battery("B1");
  ASSERT_TRUE(b1.ok() && b1.value && b1.value->capacityMilliampHour);
  EXPECT_DOUBLE_EQ(*b1.value->capacityMilliampHour, 3012.0);

  // The next file of that shape comes with the comma; its point is refused and said.
  w->setImportShown([&](CapacityImportDialog& d) {
    ASSERT_TRUE(d.loadFile(second));
    // The mark is kept in the saved mapping along with the columns, so it is set before the
    // operator touches anything.
    EXPECT_EQ(child<QComboBox>(d, "DecimalMark")->currentText(), QStringLiteral("逗号"));
    ASSERT_TRUE(d.plan());
    EXPECT_FALSE(d.plan()->importable());
    EXPECT_EQ(d.preview()->item(1, 7)->text(), QStringLiteral("第3行，第2列（Capacity(Ah)）：“3.001”的小数点不是所选的“,”，无法确定数值"));
    // Changing the mark swaps the two rows: "3.001" is now read as 3001.0 mAh and "2,987" is
    // refused. The file mixes both marks, so neither choice makes it importable.
    d.setDecimalMark(cells::DecimalMarkChoice::Point);
    EXPECT_TRUE(d.preview()->item(1, 7)->text().isEmpty()) << "the point read";
    EXPECT_EQ(d.preview()->item(1, 2)->text(), QStringLiteral("3001.0"));
    EXPECT_FALSE(d.preview()->item(0, 7)->text().isEmpty()) << "and the comma refused";
    d.setDecimalMark(cells::DecimalMarkChoice::Detect);
    EXPECT_FALSE(d.plan()->importable()) << "detected, the quoted comma is a thousands separator again";
  });
  w->openImport();
}

TEST_F(BatteryWindowTest, WithoutALogOrWithAnOlderOneTheWindowSaysWhyAndDoesNothing) {
  auto none = openWindow(false);
  EXPECT_EQ(none->listModel()->rowCount(), 0);
  EXPECT_EQ(none->statusText(), QStringLiteral("测量记录无法打开"));
  // Without a log each of these must return quietly; no file is opened, and the import has no hook
  // set to answer it.
  none->exportList(false);
  none->openImport();
  none->applyEdit();
  EXPECT_TRUE(opened.empty());

  // A log read as an older program left it has no battery records.
  log.reset();
  auto reader = log::openSqliteLogForReading(folder("log.sqlite").string());
  ASSERT_TRUE(reader.log) << reader.detail;
  log = std::move(reader.log);
  auto w = openWindow();
  if (log->batteryRecords() == nullptr) {
    EXPECT_EQ(w->statusText(), QStringLiteral("此测量记录由旧版程序写入，没有电池档案"));
  }
}

// ---- from the main window ----

TEST_F(WindowTest, ToolsMenuOpensTheBatteryRecordsAfterTheWorkbenchAndABatteryByItsId) {
  QStringList items;
  for (QAction* a : window->menuBar()->actions().value(1)->menu()->actions()) items << a->objectName();
  const auto at = items.indexOf(QStringLiteral("WorkbenchItem"));
  ASSERT_GE(at, 0);
  // The position counts as well as the presence: the item comes directly after the workbench's.
  EXPECT_EQ(items.value(at + 1), QStringLiteral("BatteryWindowItem"));
  QAction* item = child<QAction>("BatteryWindowItem");
  EXPECT_EQ(item->text(), QStringLiteral("电池档案"));
  item->trigger();
  // The battery window exists only once its menu item has been used; a test further down relies on
  // it being null until then.
  ASSERT_NE(window->batteryWindow(), nullptr);
  EXPECT_EQ(window->batteryWindow()->windowTitle(), QStringLiteral("电池档案"));
  EXPECT_EQ(window->batteryWindow()->statusText(), QStringLiteral("0 节电池"));

  // A battery captured meanwhile is opened by its ID; the window is the same one.
  BatteryWindow* shown = window->batteryWindow();
  // The capture goes in through the main window's own log, so the battery window, open since
  // before, has to find a record it hasn't listed yet.
  log::MeasurementLog* log = window->logKeeper().current();
  ASSERT_NE(log, nullptr);
  const auto s = log->beginSortSession({"s", profileJson(), kStart});
  log::Capture c;
  c.cellId = "W7";
  c.capturedMs = kStart;
  c.resistanceMilliohm = 21;
  c.voltageVolt = 3.6;
  ASSERT_TRUE(log->appendCapture(s.value, c).ok());
  EXPECT_TRUE(window->openBattery(QStringLiteral("W7")));
  // The same pointer as before: opening a battery reuses the window instead of making a second.
  EXPECT_EQ(window->batteryWindow(), shown);
  EXPECT_EQ(shown->shownCellId(), std::optional<std::string>("W7"));
  shown->close();
  QApplication::processEvents();
}

// 工具 > 报告: each kind by the ID typed, as the next numbered PDF in the export folder, shown;
// a bad or unknown ID is said in a box and writes nothing.
TEST_F(WindowTest, TheReportsMenuMakesASessionsAPacksAndABatterysReportByItsId) {
  QMenu* reports = window->findChild<QMenu*>(QStringLiteral("ReportsMenu"));
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(reports->title(), QStringLiteral("报告"));
  QStringList items;
  for (QAction* a : reports->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("分选报告PDF…"), QStringLiteral("组包报告PDF…"),
                                QStringLiteral("电池报告PDF…")}));
  log::MeasurementLog* log = window->logKeeper().current();
  ASSERT_NE(log, nullptr);
  const log::RowId s = log->beginSortSession({"晚班", profileJson(), kStart}).value;
  for (const char* id : {"R1", "R2"}) {
    log::Capture c;
    c.cellId = id;
    c.capturedMs = kStart;
    c.resistanceMilliohm = 21;
    c.voltageVolt = 3.6;
    c.grade = "A";
    ASSERT_TRUE(log->appendCapture(s, c).ok());
  }
  log::BatteryPackRequest pack;
  pack.madeMs = kStart + 1;
  pack.series = 2;
  pack.parallel = 1;
  // The first pack in this log, so its ID is 1, shown as P-0001. Two cells in series match the two
  // batteries captured above.
  pack.cells = {{1, 1, "R1"}, {2, 1, "R2"}};
  ASSERT_TRUE(log->batteryRecords()->saveBatteryPack(pack).ok());

  struct Case {
    ReportKind kind;
    QString id;
    const char* file;  // the file made, or nullptr when refused
    const char* said;  // in the file, or in the box
  };
  // Each kind of report numbers its own files from 1. The pack's ID is taken with blanks around
  // it, in lower case and without the zeros. Among the refusals, "x" and "pack" are malformed,
  // while "99" and "P-0009" are well formed but unknown, and the box words the two differently.
  const Case cases[] = {
      {ReportKind::kSession, QString::number(s), "Report1.pdf", "晚班"},
      {ReportKind::kPack, QStringLiteral(" p-1 "), "Pack1.pdf", "组包 P-0001"},
      {ReportKind::kBattery, QStringLiteral("R2"), "Battery1.pdf", "电池档案 R2"},
      {ReportKind::kSession, QStringLiteral("x"), nullptr, "不是分选会话的编号"},
      {ReportKind::kSession, QStringLiteral("99"), nullptr, "测量记录中没有 99"},
      {ReportKind::kPack, QStringLiteral("P-0009"), nullptr, "测量记录中没有 P-0009"},
      {ReportKind::kPack, QStringLiteral("pack"), nullptr, "P-0001 这样的形式"},
      {ReportKind::kBattery, QStringLiteral("  "), nullptr, "请输入电池编号"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    // Both counts are taken before each case, so a success must add one opened file and no box,
    // and a refusal one box and no file.
    const std::size_t before = opened.size(), boxes = dialogs.boxes.size();
    const report::PdfResult r = window->makeReport(c.kind, c.id);
    if (c.file) {
      ASSERT_TRUE(r.ok) << r.problem.toStdString();
      ASSERT_EQ(opened.size(), before + 1);
      EXPECT_TRUE(opened.back().endsWith(QStringLiteral("Varnodek/") + QString::fromLatin1(c.file)));
      EXPECT_NE(pdfText(opened.back().toStdString()).find(c.said), std::string::npos) << c.said;
      EXPECT_EQ(dialogs.boxes.size(), boxes);
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(opened.size(), before);
      ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
      EXPECT_TRUE(dialogs.boxes.back().text.contains(QString::fromUtf8(c.said)))
          << dialogs.boxes.back().text.toStdString();
    }
  }
}

// The workbench's captures go through the window's connection: each battery is graded in the
// capture's own write, before 电池档案 has opened and graded anything.
TEST_F(WindowTest, ACaptureThroughTheWindowsLogGradesItsBatteryAtOnce) {
  log::MeasurementLog* log = window->logKeeper().current();
  ASSERT_NE(log, nullptr);
  ASSERT_NE(log->batteryRecords(), nullptr);
  const auto s = log->beginSortSession({"s", profileJson(), kStart});
  log::Capture c;
  c.cellId = "G1";
  c.capturedMs = kStart;
  c.resistanceMilliohm = 21;
  // The grade is left unset on purpose: the one found on the record must come from the grader
  // attached to the window's log.
  c.voltageVolt = 3.6;
  ASSERT_TRUE(log->appendCapture(s.value, c).ok());
  const auto record = log->batteryRecords()->battery("G1");
  ASSERT_TRUE(record.ok() && record.value);
  EXPECT_TRUE(record.value->grade.has_value());
  EXPECT_FALSE(record.value->gradeStale);
  // Still null, so the grade can't have come from the battery window being opened.
  EXPECT_EQ(window->batteryWindow(), nullptr);
}

}  // namespace
}  // namespace varnodek::testing
