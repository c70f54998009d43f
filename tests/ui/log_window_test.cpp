// The 工具 menu's measurement log in the window: what a download and live readings leave in
// the log, the 测量记录 window's lists, filters and exports (read back by openpyxl and
// Python's csv module), the remembered live-logging switch, and a log that cannot be used.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTableWidget>
#include <fstream>

#include "log/sqlite_log.h"
#include "support/csv_readback.h"
#include "table/history_cells.h"
#include "support/workbook_readback.h"
#include "ui/log_keeper.h"
#include "ui/log_window.h"
#include "ui/trend_chart.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

// Lets replies pushed into a fake port fill a measurement log, then checks what the log window
// makes of that log. Data goes from the port through the window's controller into the log file,
// and comes back through the log window's list and detail table, through exported files, or
// through a second opening of the same log file. The order counts: link up first, then readings or
// downloads, then open the log window and pick an entry with showEntry before exporting it. Two
// tests build windows of their own through windowWithLog, because the log path has to be unusable
// when the window is constructed.
QString textOf(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class LogWindowTest : public WindowTest {
 protected:
  // One call makes one polled reading: the timer tick goes first and the reply follows, the order
  // in which the controller meets them on a line. A resistance of 123 is later listed as " 0.123"
  // and the fixed voltage 4012 as " 4.012".
  void liveReading(std::uint16_t resistance, std::uint8_t verdict) {
    LiveFields l;
    l.resistance = resistance;
    l.voltage = 4012;
    l.temperature = 250;
    l.verdict = verdict;
    window->controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }

  // Goes through the menu action, so the window opens the way an operator opens it. The check is
  // EXPECT because a fatal gtest assertion cannot stand in a function that returns a value; a null
  // pointer therefore reaches the caller.
  LogWindow* openLog() {
    window->findChild<QAction*>(QStringLiteral("LogWindowItem"))->trigger();
    LogWindow* w = window->logWindow();
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Finds an entry by the kind text in column 1, so a test need not know the list's order. With
  // two entries of one kind it gives the upper one, and -1 when there is none.
  int rowOf(LogWindow* w, const QString& kind) {
    for (int r = 0; r < w->list()->rowCount(); ++r)
      if (w->list()->item(r, 1)->text() == kind) return r;
    return -1;
  }
};

TEST_F(LogWindowTest, ToolsMenuSitsBetweenTheFormsMenusWithTheLogItems) {
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[1]->text(), QStringLiteral("工具"));
  const QList<QAction*> tools = bar[1]->menu()->actions();
  // At least two, not exactly two: the menu carries further items, and this test fixes just the
  // first two places.
  ASSERT_GE(tools.size(), 2);
  EXPECT_EQ(tools[0]->text(), QStringLiteral("测量记录"));
  EXPECT_EQ(tools[1]->text(), QStringLiteral("记录实时数据"));
  EXPECT_TRUE(tools[1]->isCheckable());
  EXPECT_TRUE(tools[1]->isChecked()) << "live readings are logged unless switched off";
  EXPECT_EQ(window->statusText(), QString()) << "a usable log says nothing";
}

TEST_F(LogWindowTest, ADownloadAndLiveReadingsAreListedNewestFirstAndShown) {
  std::array<int, 10> counts{};
  // Index 2 is memory C, which is the letter the list shows below; the count of 3 together with
  // three answered records gives the "3/3".
  counts[2] = 3;
  linkUp(counts);
  liveReading(123, 1);
  // The raw value 0xFFFF must be listed as OL and not as a number, so the two readings cover both
  // forms.
  liveReading(0xFFFF, 0);
  download(3);

  LogWindow* w = openLog();
  ASSERT_NE(w, nullptr);
  // Two rows for three actions: both live readings belong to one session, whose row counts 2, and
  // the download has a row of its own.
  ASSERT_EQ(w->list()->rowCount(), 2);
  const int d = rowOf(w, QStringLiteral("下载"));
  const int s = rowOf(w, QStringLiteral("实时测量"));
  ASSERT_GE(d, 0);
  ASSERT_GE(s, 0);
  EXPECT_EQ(w->list()->item(d, 2)->text(), QStringLiteral("COM1"));
  EXPECT_EQ(w->list()->item(d, 3)->text(), QStringLiteral("C"));
  EXPECT_EQ(w->list()->item(d, 4)->text(), QStringLiteral("3/3"));
  EXPECT_EQ(w->list()->item(d, 5)->text(), QStringLiteral("完成"));
  EXPECT_EQ(w->list()->item(s, 4)->text(), QStringLiteral("2"));

  // The records with the main table's own texts, number column and header included.
  w->showEntry(d);
  // The pointer is used again after the next showEntry, so the detail view must refill this one
  // model; putting a new model in its place would break the checks below.
  QAbstractItemModel* m = w->detail()->model();
  ASSERT_EQ(m->rowCount(), 3);
  // The main table counts from 1, with its header in row 0 and the record number in column 0,
  // while the model counts from 0 and keeps both in its header views. So cell(2, 1) is compared
  // with index(0, 1).
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(m->headerData(r - 1, Qt::Vertical).toString(), textOf(std::string(window->cells().cell(0, r))));
    for (int c = 1; c < kGridColumns; ++c)
      EXPECT_EQ(m->index(r - 1, c - 1).data().toString(), textOf(std::string(window->cells().cell(c, r))))
          << r << "," << c;
  }
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));

  // The readings as the live panel showed them.
  w->showEntry(s);
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral(" 0.123"));
  EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("mΩ"));
  EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral(" 4.012"));
  EXPECT_EQ(m->index(0, 6).data().toString(), QStringLiteral("PASS"));
  EXPECT_EQ(m->index(1, 2).data().toString(), QStringLiteral("OL"));
  // The session's trend under its readings; a download has none.
  EXPECT_TRUE(w->trend()->isVisible());
  // Visibility alone would also hold for a chart that had drawn nothing, so the redraw count is
  // asked too.
  EXPECT_GT(w->trend()->redraws(), 0);
  w->showEntry(d);
  EXPECT_FALSE(w->trend()->isVisible());
}

TEST_F(LogWindowTest, ExportOfADownloadEqualsTheMainWindowsExport_CsvGivesTheSameTexts) {
  std::array<int, 10> counts{};
  counts[2] = 5;
  linkUp(counts);
  download(5);
  window->SaveDateToExcel();
  ASSERT_EQ(opened.size(), 1u);

  LogWindow* w = openLog();
  w->showEntry(rowOf(w, QStringLiteral("下载")));
  w->exportWorkbook();
  ASSERT_EQ(opened.size(), 2u) << w->statusText().toStdString();
  // Both exports land in one folder, where the main window's file already took Data1.xlsx, so this
  // one gets the next number. The CSV further down starts at Data1.csv, since numbers are counted
  // per file type.
  EXPECT_TRUE(opened[1].endsWith(QStringLiteral("Data2.xlsx")));
  const Readback main = readBack(opened[0].toStdString());
  const Readback fromLog = readBack(opened[1].toStdString());
  ASSERT_EQ(main.status, 0) << main.raw;
  ASSERT_EQ(fromLog.status, 0) << fromLog.raw;
  // Equal sizes plus the lookup of each main cell below prove that the two sheets have the same
  // cells; the loop alone would miss extra cells in the log's export.
  EXPECT_EQ(fromLog.cells.size(), main.cells.size());
  for (const auto& [ref, cell] : main.cells) {
    const auto it = fromLog.cells.find(ref);
    ASSERT_NE(it, fromLog.cells.end()) << ref;
    EXPECT_EQ(it->second.type, cell.type) << ref;
    EXPECT_EQ(it->second.value, cell.value) << ref;
    EXPECT_EQ(it->second.format, cell.format) << ref;
  }

  w->exportCsv();
  ASSERT_EQ(opened.size(), 3u) << w->statusText().toStdString();
  EXPECT_TRUE(opened[2].endsWith(QStringLiteral("Data1.csv")));
  const CsvReadback csv = readCsvBack(opened[2].toStdString());
  ASSERT_EQ(csv.status, 0) << csv.raw;
  EXPECT_TRUE(csv.bom);
  // One header row and five records. The loop starts at row 0 to include the header, and at column
  // 1 because the number column is not exported; at() turns a short row into a failure instead of
  // a read past its end.
  ASSERT_EQ(csv.rows.size(), 6u);
  for (int r = 0; r <= 5; ++r)
    for (int c = 1; c < kGridColumns; ++c)
      EXPECT_EQ(csv.rows[static_cast<std::size_t>(r)].at(static_cast<std::size_t>(c - 1)),
                std::string(window->cells().cell(c, r)))
          << r << "," << c;
}

TEST_F(LogWindowTest, FiltersByMemoryTextAndByDate) {
  std::array<int, 10> counts{};
  counts[0] = 1;
  counts[2] = 1;
  linkUp(counts);
  download(1);  // memory C
  child<QComboBox>("ComboBox1")->setCurrentIndex(0);
  // Setting the index in code does not emit the signal of an operator's choice, so the change
  // handler is called by hand before the second download, from memory A.
  window->ComboBox1Change();
  window->BitBtn1Click();
  answerRecord(1);

  LogWindow* w = openLog();
  // Two downloads and one live session, which is listed although no reading was taken.
  EXPECT_EQ(w->list()->rowCount(), 3);
  // The lower-case letter must find memory C, so the filter ignores case. Rows that are not
  // downloads are passed over, as the port text COM1 also holds that letter.
  w->setFilterText(QStringLiteral("c"));
  int downloads = 0;
  for (int r = 0; r < w->list()->rowCount(); ++r) {
    if (w->list()->item(r, 1)->text() != QStringLiteral("下载")) continue;
    ++downloads;
    EXPECT_EQ(w->list()->item(r, 3)->text(), QStringLiteral("C"));
  }
  EXPECT_EQ(downloads, 1);
  // Text that would be SQL is only text.
  w->setFilterText(QStringLiteral("C' OR 1=1 --"));
  EXPECT_EQ(w->list()->rowCount(), 0);
  w->setFilterText(QString());
  // The text filter was emptied first, so the date range acts alone. A range that starts tomorrow
  // finds nothing, and one from today to today finds all three, so both end days are included.
  w->setDateRange(QDate::currentDate().addDays(1), QDate::currentDate().addDays(2));
  EXPECT_EQ(w->list()->rowCount(), 0);
  w->setDateRange(QDate::currentDate(), QDate::currentDate());
  EXPECT_EQ(w->list()->rowCount(), 3);
}

TEST_F(LogWindowTest, LiveLoggingSwitchIsRememberedAndDownloadsAreLoggedAnyway) {
  QAction* item = window->findChild<QAction*>(QStringLiteral("LiveLoggingItem"));
  // The item starts checked, so one trigger switches live logging off, and this happens before
  // link-up so that the session begins with the switch off.
  item->trigger();
  ASSERT_FALSE(item->isChecked());
  std::array<int, 10> counts{};
  counts[2] = 2;
  linkUp(counts);
  liveReading(123, 1);
  download(2);
  // A second connection reads the file while the window still has it open. The local name hides
  // the fixture's list of opened files for the rest of this test.
  const auto opened = log::openSqliteLog(logPath().string(), 0);
  ASSERT_NE(opened.log, nullptr);
  const auto sessions = opened.log->sessions({}).value;
  ASSERT_EQ(sessions.size(), 1u);
  // The session itself is still recorded; the switch keeps out its readings, not its entry, and
  // leaves the two download records alone.
  EXPECT_EQ(sessions[0].readingCount, 0);
  EXPECT_EQ(opened.log->downloads({}).value.at(0).recordCount, 2);

  // A window started later with the same settings keeps the switch off.
  FakeComm other;
  const auto again = windowWithTheSameSettings(other);
  EXPECT_FALSE(again->findChild<QAction*>(QStringLiteral("LiveLoggingItem"))->isChecked());
  EXPECT_FALSE(again->controller().recorder().liveLogging());
}

// A window whose log path is given; everything else as the fixture's.
std::unique_ptr<TForm1> windowWithLog(WindowTest& t, FakeComm& comm, const std::filesystem::path& path,
                                      const QString& settings) {
  // The caller owns the window and must keep comm alive for as long. The export folder sits beside
  // the log, and the file opener reports success without starting a program.
  WindowSeams seams;
  seams.comm = &comm;
  seams.openFile = [](const QString&) { return true; };
  seams.exportFolder = path.parent_path() / "Varnodek";
  seams.logPath = path;
  seams.settingsFile = settings;
  auto w = std::make_unique<TForm1>(std::move(seams));
  // With the scan timer stopped, a scan happens just when a test calls ComFindTimer, and the empty
  // pause keeps the controller's waits from costing time.
  w->controller().ComFind().stop();
  w->controller().setPause([](int) {});
  (void)t;
  return w;
}

TEST_F(LogWindowTest, ALogThatCannotBeUsedIsSaidOnceAndTheHostKeepsMeasuring) {
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString());
  {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before a
    // window tries the file.
    std::ofstream(folder / "not-a-log.sqlite") << "these are someone else's notes\n";
  }
  // No user, not even root, can make a folder under /proc, so the first case does not depend on
  // the rights of whoever runs the tests. The second case has a readable file with foreign
  // content.
  const struct {
    const char* what;
    std::filesystem::path path;
    const char* words;
  } cases[] = {
      {"a folder that cannot be made", "/proc/varnodek-test/log.sqlite", "无法打开测量记录"},
      {"a file that is not a log", folder / "not-a-log.sqlite", "不是测量记录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeComm line;
    auto w = windowWithLog(*this, line, c.path, dir.filePath(QStringLiteral("other.conf")));
    EXPECT_TRUE(w->statusText().contains(QString::fromUtf8(c.words))) << w->statusText().toStdString();
    QAction* item = w->findChild<QAction*>(QStringLiteral("LogWindowItem"));
    // The status bar is soon taken by other texts; the menu item's tip keeps the reason readable.
    EXPECT_EQ(item->toolTip(), w->statusText());
    EXPECT_EQ(w->controller().recorder().logInUse(), nullptr);
    // Measuring goes on: link-up and a live reading.
    w->controller().ComFindTimer();
    // The replies must come in this order after the scan tick: the link reply, then the ten memory
    // counts, and then the timer tick that asks for a live reading.
    line.push(encodeLinkReply(1));
    line.push(encodeCountsReply(1, std::array<int, 10>{}));
    w->controller().comunicationTimer();
    LiveFields l;
    l.resistance = 777;
    line.push(encodeLiveReply(1, l));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("DataR"))->text(), QStringLiteral(" 0.777"));
  }
  // The other program's file is as it was.
  std::ifstream in(folder / "not-a-log.sqlite");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "these are someone else's notes\n");
}

TEST_F(LogWindowTest, OpeningTheLogWindowTriesTheLogAgain) {
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "blocked";
  // A plain file where the log's folder should be: the log cannot be made.
  { std::ofstream(folder) << "x"; }
  FakeComm line;
  auto w = windowWithLog(*this, line, folder / "log.sqlite", dir.filePath(QStringLiteral("retry.conf")));
  ASSERT_EQ(w->controller().recorder().logInUse(), nullptr);
  // Link-up happens while there is still no log, so the session that is expected at the end has to
  // be made although the log arrived late.
  w->controller().ComFindTimer();
  line.push(encodeLinkReply(1));
  line.push(encodeCountsReply(1, std::array<int, 10>{}));

  // With the plain file gone, the log's folder can be made; triggering the menu item is what
  // starts the second try.
  std::filesystem::remove(folder);
  w->findChild<QAction*>(QStringLiteral("LogWindowItem"))->trigger();
  ASSERT_NE(w->controller().recorder().logInUse(), nullptr) << "the log opens once it can";
  // The problem's tip is gone: the item shows its own caption again.
  EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("LogWindowItem"))->toolTip(), QStringLiteral("测量记录"));
  w->controller().comunicationTimer();
  line.push(encodeLiveReply(1, LiveFields{}));
  const auto opened = log::openSqliteLog((folder / "log.sqlite").string(), 0);
  ASSERT_NE(opened.log, nullptr);
  ASSERT_EQ(opened.log->sessions({}).value.size(), 1u);
  // One reading was taken after the log opened, and it must be the one stored.
  EXPECT_EQ(opened.log->sessions({}).value[0].readingCount, 1);
}

}  // namespace
}  // namespace varnodek::testing
