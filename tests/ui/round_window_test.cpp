// The 巡检 window opened from the main window's 工具 menu, fed the instrument's live readings
// through the main window's port, on the window's own SQLite log: the block shown large with
// last round's value and the baseline, the live reading's level in its colour, the takes in
// block order, the walk's commands, the string's figures, pause and finish, a round left
// running offered and taken up again, a string opened by its names, the round's bars by
// level with each block's baseline, and its report saved as a PDF.
#include "ui/round_window.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "log/battery_records.h"
#include "log/maintenance_rounds.h"
#include "rounds/rounds_text.h"
#include "support/pdf_tools.h"
#include "ui/block_replace_dialog.h"
#include "ui/log_keeper.h"
#include "ui/round_bar_chart.h"
#include "ui/string_overview_panel.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

constexpr log::TimeMs kDayMs = 86'400'000;

class RoundWindowTest : public WindowTest {
 protected:
  log::MaintenanceRounds& rounds() {
    log::MeasurementLog* log = window->logKeeper().current();
    if (log == nullptr) log = window->logKeeper().open();
    EXPECT_NE(log, nullptr);
    return *log->maintenanceRounds();
  }

  log::RowId makeString(const std::string& name, int blocks) {
    if (site == 0) site = rounds().addSite({"DC1", "", "", 1}).value;
    log::StringRecord s;
    s.site = site;
    s.name = name;
    s.blockCount = blocks;
    s.blockModel = "12V100";
    s.createdMs = 1;
    const auto id = rounds().addString(s);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }

  // A finished round some days ago (a month by default): resistances in mΩ by position.
  void pastRound(log::RowId string, const std::vector<double>& r, int daysAgo = 30) {
    const log::TimeMs at = QDateTime::currentMSecsSinceEpoch() - daysAgo * kDayMs;
    const auto round = rounds().beginRound({string, at, "old"}).value;
    for (std::size_t i = 0; i < r.size(); ++i)
      ASSERT_TRUE(rounds().addTake(round, {static_cast<int>(i) + 1, at, r[i], 13.5, {}, false}, 1).ok());
    ASSERT_TRUE(rounds().setRoundState(round, log::RoundState::kFinished, at).ok());
  }

  // 工具 > 巡检, as the operator opens it.
  RoundWindow* open() {
    window->findChild<QAction*>(QStringLiteral("RoundItem"))->trigger();
    RoundWindow* w = window->roundWindow();
    EXPECT_NE(w, nullptr);
    return w;
  }
  void close(RoundWindow* w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->roundWindow(), nullptr);
  }

  // A block put on the probes and held until it is taken.
  void block(int microOhm, int millivolt = 13500) {
    probesOff();
    for (int i = 0; i < 4; ++i) reading(microOhm, millivolt);
  }

  static QString cell(RoundWindow* w, int row, int column) {
    const QTableWidgetItem* item = w->takesTable()->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  log::RowId site = 0;
};

TEST_F(RoundWindowTest, TheBlockIsShownLargeWithLastRoundAndBaselineBesideTheLiveReadingItsLevelColoured) {
  const log::RowId ups = makeString("UPS-A", 4);
  pastRound(ups, {5.0, 5.0, 5.0, 5.0});
  linkUp();
  RoundWindow* w = open();
  ASSERT_EQ(w->siteChoice()->count(), 1);
  EXPECT_EQ(w->siteChoice()->currentText(), QStringLiteral("DC1"));
  ASSERT_EQ(w->stringChoice()->count(), 1);
  EXPECT_EQ(w->stringChoice()->currentText(), QStringLiteral("UPS-A（4 节）"));
  EXPECT_FALSE(w->pauseButton()->isEnabled()) << "nothing to pause before a string is chosen";

  w->operatorField()->setText(QStringLiteral("王工"));
  QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("RoundStart")), Qt::LeftButton);
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("1"));
  EXPECT_TRUE(w->lastRoundText().contains(QStringLiteral("5.000 mΩ"))) << w->lastRoundText().toStdString();
  EXPECT_TRUE(w->baselineText().contains(QStringLiteral("5.000 mΩ"))) << w->baselineText().toStdString();
  EXPECT_TRUE(w->baselineText().contains(QStringLiteral("基准巡检"))) << w->baselineText().toStdString();

  // A block 60 % up, at the probes: 更换 in red before it is even taken.
  reading(8000, 13500);
  EXPECT_TRUE(w->liveText().contains(QStringLiteral("8.000"))) << w->liveText().toStdString();
  EXPECT_TRUE(w->liveLevelText().contains(QStringLiteral("+60.0 %"))) << w->liveLevelText().toStdString();
  EXPECT_TRUE(w->liveLevelText().contains(QStringLiteral("更换"))) << w->liveLevelText().toStdString();
  const QColor replace = w->liveLevelColour();
  reading(5100, 13500);
  EXPECT_TRUE(w->liveLevelText().contains(QStringLiteral("OK"))) << w->liveLevelText().toStdString();
  EXPECT_NE(w->liveLevelColour(), replace);
  EXPECT_EQ(replace.red(), 210);

  block(8000);
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("2"));
  EXPECT_EQ(cell(w, 0, 1), QStringLiteral("DC1-UPS-A-001"));
  EXPECT_EQ(cell(w, 0, 2), QStringLiteral("8.000"));
  EXPECT_EQ(cell(w, 0, 5), QStringLiteral("+60.0 %"));
  EXPECT_EQ(cell(w, 0, 6), QStringLiteral("更换"));
  EXPECT_EQ(cell(w, 1, 2), QString()) << "block 2 not measured yet";
  EXPECT_EQ(w->progressText(), QStringLiteral("已测 1 / 4 节 · 巡检中"));
  // In the log before the window showed it, with the operator's name.
  const auto kept = rounds().rounds(ups).value;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept.back().operatorName, "王工");
  EXPECT_EQ(kept.back().takenCount, 1);
}

TEST_F(RoundWindowTest, BackSkipGoToMeasureAgainFiguresPauseAndFinish) {
  const log::RowId ups = makeString("UPS-A", 4);
  linkUp();
  RoundWindow* w = open();
  w->startClicked();
  block(5000);
  w->skipClicked();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("3"));
  w->backClicked();
  w->backClicked();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("1"));
  EXPECT_TRUE(w->baselineText().contains(QStringLiteral("本次中位数"))) << "no round before: the median stands in";
  w->goToField()->setValue(4);
  w->goToClicked();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("4"));
  block(5200);
  // At the string's end: the first block left out.
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("2"));
  w->measureAgainClicked();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("4"));
  block(5300);
  EXPECT_EQ(cell(w, 3, 2), QStringLiteral("5.300"));
  w->rowActivated(2);
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("3"));

  // The figures: a text that is not a number is refused and nothing is kept.
  w->floatVoltageField()->setText(QStringLiteral("54,2"));
  w->saveFiguresClicked();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("须为数字"))) << w->statusText().toStdString();
  const log::RowId round = rounds().rounds(ups).value.back().id;
  EXPECT_FALSE(rounds().round(round).value->figures.floatVoltageVolt);
  w->floatVoltageField()->setText(QStringLiteral("54.2"));
  w->floatCurrentField()->setText(QStringLiteral("1.5"));
  w->roomTemperatureField()->setText(QString());
  w->saveFiguresClicked();
  const auto figures = rounds().round(round).value->figures;
  ASSERT_TRUE(figures.floatVoltageVolt);
  EXPECT_DOUBLE_EQ(*figures.floatVoltageVolt, 54.2);
  ASSERT_TRUE(figures.floatCurrentAmpere);
  EXPECT_DOUBLE_EQ(*figures.floatCurrentAmpere, 1.5);
  EXPECT_FALSE(figures.roomTemperatureCelsius);

  // Paused: nothing is taken, by hand neither; the button resumes.
  w->pauseClicked();
  EXPECT_EQ(w->pauseButton()->text(), QStringLiteral("继续"));
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kPaused);
  block(5100);
  w->captureByHand();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("已暂停"))) << w->statusText().toStdString();
  EXPECT_EQ(rounds().round(round).value->takenCount, 2);
  w->pauseClicked();
  EXPECT_EQ(w->pauseButton()->text(), QStringLiteral("暂停"));
  block(5150);
  EXPECT_EQ(rounds().round(round).value->takenCount, 3);

  w->finishClicked();
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kFinished);
  EXPECT_FALSE(w->finishButton()->isEnabled());
  EXPECT_FALSE(w->pauseButton()->isEnabled());
  EXPECT_TRUE(w->progressText().contains(QStringLiteral("已结束")));
}

TEST_F(RoundWindowTest, ARoundLeftRunningIsOfferedAndTakenUpWithEveryTakeAtTheBlockItWasLeftOn) {
  const log::RowId ups = makeString("UPS-A", 4);
  linkUp();
  RoundWindow* w = open();
  w->startClicked();
  block(5000);
  block(5100);
  // Left running, as a crash leaves it: the log is all there is.
  const log::RowId round = rounds().rounds(ups).value.back().id;
  delete w;
  ASSERT_EQ(window->roundWindow(), nullptr);
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kRunning);

  w = open();
  ASSERT_TRUE(w->resumeShown());
  ASSERT_EQ(w->resumeChoice()->count(), 1);
  EXPECT_TRUE(w->resumeChoice()->itemText(0).contains(QStringLiteral("DC1 / UPS-A")));
  EXPECT_TRUE(w->resumeChoice()->itemText(0).contains(QStringLiteral("已测 2 节")))
      << w->resumeChoice()->itemText(0).toStdString();
  w->resumeClicked();
  EXPECT_FALSE(w->resumeShown());
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("3"));
  EXPECT_EQ(cell(w, 0, 2), QStringLiteral("5.000"));
  EXPECT_EQ(cell(w, 1, 2), QStringLiteral("5.100"));
  EXPECT_EQ(w->progressText(), QStringLiteral("已测 2 / 4 节 · 巡检中"));
  block(5200);
  EXPECT_EQ(rounds().round(round).value->takenCount, 3) << "the same round goes on";

  // Closed mid-round: paused for later, offered again, and 忽略 hides the offer only.
  close(w);
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kPaused);
  w = open();
  ASSERT_TRUE(w->resumeShown());
  EXPECT_TRUE(w->resumeChoice()->itemText(0).contains(QStringLiteral("已暂停")));
  w->declineResumeClicked();
  EXPECT_FALSE(w->resumeShown());
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kPaused);
  // A new round on the same string shows none of the paused one's takes.
  w->resumeClicked();
  w->startClicked();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("1"));
  for (int row = 0; row < 4; ++row) EXPECT_EQ(cell(w, row, 2), QString()) << row;
  EXPECT_EQ(w->progressText(), QStringLiteral("已测 0 / 4 节 · 巡检中"));
}

TEST_F(RoundWindowTest, LeavingTheProgramPausesTheRoundBeingWalked) {
  const log::RowId ups = makeString("UPS-A", 4);
  linkUp();
  RoundWindow* w = open();
  w->startClicked();
  block(5000);
  const log::RowId round = rounds().rounds(ups).value.back().id;
  window->BitBtn5Click();
  EXPECT_EQ(rounds().round(round).value->state, log::RoundState::kPaused);
  EXPECT_EQ(rounds().round(round).value->takenCount, 1);
}

TEST_F(RoundWindowTest, AStringOpenedByItsNamesEvenWithASlashInOneTheUnfinishedRoundsStillOffered) {
  const log::RowId ups = makeString("UPS-A", 3);
  const log::RowId slashed = makeString("UPS/B", 2);
  // A round of another string left unfinished.
  ASSERT_TRUE(rounds().beginRound({ups, QDateTime::currentMSecsSinceEpoch(), ""}).ok());
  RoundWindow* w = open();
  EXPECT_FALSE(w->openString(QStringLiteral("DC1/UPS-C")));
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("DC1/UPS-C"))) << w->statusText().toStdString();
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("-"));
  ASSERT_TRUE(w->openString(QStringLiteral("DC1/UPS/B")));
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("1"));
  EXPECT_EQ(w->takesTable()->rowCount(), 2);
  EXPECT_EQ(w->stringChoice()->currentData().toLongLong(), slashed);
  EXPECT_TRUE(w->resumeShown()) << "the unfinished round stays offered";
  EXPECT_FALSE(w->openString(QStringLiteral("/UPS-A")));
}

TEST_F(RoundWindowTest, TheOverviewListsTheBlocksWorstFirstAndABlocksTrendWithItsFitAndCrossingDate) {
  const log::RowId ups = makeString("UPS-A", 4);
  // Block 2 rises 0.5 mΩ a month from its 5.0 baseline (6.5 today): 7.5, the replace level,
  // two months on.
  pastRound(ups, {5.0, 5.0, 5.0, 5.0}, 90);
  pastRound(ups, {5.0, 5.5, 5.0, 5.0}, 60);
  pastRound(ups, {5.0, 6.0, 5.0, 5.0}, 30);
  linkUp();
  RoundWindow* w = open();
  w->startClicked();
  w->showOverviewTab(true);
  StringOverviewPanel* o = w->overview();
  ASSERT_TRUE(o->overview());
  EXPECT_EQ(o->overview()->rows.front().position, 2) << "the last round until this one has a take";
  block(8000);  // block 1, 60 % up
  block(6500);  // block 2, 30 % up
  ASSERT_TRUE(o->overview());
  ASSERT_EQ(o->table()->rowCount(), 2);
  EXPECT_EQ(o->table()->item(0, 0)->text(), QStringLiteral("1"));
  EXPECT_EQ(o->table()->item(0, 3)->text(), QStringLiteral("+60.0 %"));
  EXPECT_EQ(o->table()->item(0, 5)->text(), QStringLiteral("更换"));
  EXPECT_EQ(o->table()->item(1, 0)->text(), QStringLiteral("2"));
  EXPECT_EQ(o->table()->item(1, 5)->text(), QStringLiteral("注意"));
  EXPECT_EQ(o->table()->item(1, 6)->text(), QStringLiteral("6.000")) << "last round's R";
  EXPECT_TRUE(o->summaryText().contains(QStringLiteral("更换 1 节"))) << o->summaryText().toStdString();
  EXPECT_TRUE(o->summaryText().contains(QStringLiteral("未测 2 节"))) << o->summaryText().toStdString();

  o->table()->setCurrentCell(1, 0);
  ASSERT_TRUE(o->trend());
  EXPECT_EQ(o->trend()->position, 2);
  ASSERT_EQ(o->trend()->points.size(), 4u);
  ASSERT_TRUE(o->trend()->fit);
  EXPECT_NEAR(o->trend()->fit->slopeMilliohmPerDay * 30, 0.5, 1e-9);
  ASSERT_EQ(o->trend()->forecast, rounds::Forecast::Dated);
  const double today = static_cast<double>(QDate(1970, 1, 1).daysTo(QDate::currentDate()));
  EXPECT_NEAR(o->trend()->crossing->days, today + 60, 1.0);
  EXPECT_TRUE(o->trendText().contains(QStringLiteral("拟合最近 4 次"))) << o->trendText().toStdString();
  EXPECT_TRUE(o->trendText().contains(QString::fromStdString(rounds::dayText(o->trend()->crossing->days))))
      << o->trendText().toStdString();
  // Another take keeps the block chosen.
  block(5000);
  ASSERT_TRUE(o->trend());
  EXPECT_EQ(o->trend()->position, 2);
  EXPECT_EQ(o->table()->rowCount(), 3);
}

TEST_F(RoundWindowTest, TheRoundsBarsAreColouredByLevelWithTheirBaselinesAndItsReportIsSaved) {
  const log::RowId ups = makeString("UPS-A", 4);
  pastRound(ups, {5.0, 5.0, 5.0, 4.0}, 30);
  linkUp();
  RoundWindow* w = open();
  // Nothing measured on the string yet in this round: the report is of the last one.
  w->startClicked();
  w->reportClicked();
  ASSERT_EQ(opened.size(), 1u) << w->statusText().toStdString();
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("RoundReport1.pdf"))) << opened.back().toStdString();
  EXPECT_NE(pdfText(opened.back().toStdString()).find("OK 4，注意 0，更换 0，未测 0"), std::string::npos);

  block(8000);  // block 1, 60 % up: 更换
  block(6500);  // block 2, 30 % up: 注意
  w->showOverviewTab(true);
  const RoundBarChart* bars = w->overview()->bars();
  // Series 0 OK, 1 注意, 2 更换: each block's bar in its level's series alone.
  const struct {
    int position;
    double ok, check, replace, baseline;
  } expected[] = {{1, 0, 0, 8.0, 5.0}, {2, 0, 6.5, 0, 5.0}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}};
  for (const auto& e : expected) {
    EXPECT_DOUBLE_EQ(bars->barValue(0, e.position), e.ok) << e.position;
    EXPECT_DOUBLE_EQ(bars->barValue(1, e.position), e.check) << e.position;
    EXPECT_DOUBLE_EQ(bars->barValue(2, e.position), e.replace) << e.position;
    EXPECT_DOUBLE_EQ(bars->baselineValue(e.position), e.baseline) << e.position;
  }
  EXPECT_EQ(bars->blockNumbersShown(), (QStringList{"1", "2", "3", "4"}));

  // The round being walked, once it holds a take; a second file beside the first.
  w->reportClicked();
  ASSERT_EQ(opened.size(), 2u) << w->statusText().toStdString();
  EXPECT_TRUE(opened.back().endsWith(QStringLiteral("RoundReport2.pdf"))) << opened.back().toStdString();
  const std::string text = pdfText(opened.back().toStdString(), true);
  EXPECT_NE(text.find("DC1/UPS-A"), std::string::npos) << text;
  EXPECT_NE(text.find("OK 0，注意 1，更换 1，未测 2"), std::string::npos) << text;
  EXPECT_NE(text.find("+60.0 %"), std::string::npos) << text;
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("RoundReport2.pdf"))) << w->statusText().toStdString();
}

// The question the replace command asks, answered when it shows: the ID typed (or scanned)
// and Enter, or Esc. What it said is kept.
struct ReplaceAnswer {
  QString question;
  void answer(const QString& id, bool confirm) {
    QTimer::singleShot(0, [this, id, confirm] {
      auto* d = dynamic_cast<BlockReplaceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      question = d->findChild<QLabel*>(QStringLiteral("BlockReplaceQuestion"))->text();
      QTest::keyClicks(d->idEdit(), id);
      QTest::keyClick(d->idEdit(), confirm ? Qt::Key_Return : Qt::Key_Escape);
    });
  }
};

TEST_F(RoundWindowTest, AReplacedBlockShowsItsNewBatteryAndStartsItsOwnBaselineTheOldKeepingItsHistory) {
  const log::RowId ups = makeString("UPS-A", 4);
  pastRound(ups, {5.0, 5.0, 5.0, 5.0});
  linkUp();
  RoundWindow* w = open();
  w->startClicked();
  block(8000);
  ASSERT_EQ(cell(w, 0, 6), QStringLiteral("更换"));
  block(5000);
  ASSERT_EQ(w->blockNumberText(), QStringLiteral("3"));

  // Cancelled: nothing changes.
  w->takesTable()->selectRow(0);
  ReplaceAnswer asked;
  asked.answer(QStringLiteral("NEW-1"), false);
  w->replaceButton()->click();
  EXPECT_TRUE(asked.question.contains(QStringLiteral("第 1 节"))) << asked.question.toStdString();
  EXPECT_TRUE(asked.question.contains(QStringLiteral("DC1-UPS-A-001"))) << asked.question.toStdString();
  EXPECT_EQ(w->controller().batteryAt(1), "DC1-UPS-A-001");
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("3"));

  // The block chosen in the table, its new ID scanned: offered next under its new battery.
  w->takesTable()->selectRow(0);
  asked.answer(QStringLiteral("NEW-1"), true);
  w->replaceButton()->click();
  EXPECT_EQ(w->controller().batteryAt(1), "NEW-1");
  EXPECT_EQ(w->blockNumberText(), QStringLiteral("1"));
  EXPECT_EQ(w->batteryIdText(), QStringLiteral("NEW-1"));
  EXPECT_EQ(w->lastRoundText(), QStringLiteral("上次：无")) << "the old battery's rounds are not the new one's";
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("DC1-UPS-A-001 → NEW-1"))) << w->statusText().toStdString();
  // The new battery's first take is its own baseline: OK where the old one was 更换.
  block(8000);
  EXPECT_EQ(cell(w, 0, 1), QStringLiteral("NEW-1"));
  EXPECT_EQ(cell(w, 0, 5), QStringLiteral("+0.0 %"));
  EXPECT_EQ(cell(w, 0, 6), QStringLiteral("OK"));

  // Nothing chosen in the table: the block offered; the log numbers the new one.
  w->goToField()->setValue(4);
  w->goToClicked();
  w->takesTable()->clearSelection();
  asked.answer(QString(), true);
  w->replaceButton()->click();
  EXPECT_TRUE(asked.question.contains(QStringLiteral("DC1-UPS-A-004"))) << asked.question.toStdString();
  EXPECT_EQ(w->controller().batteryAt(4), "DC1-UPS-A-004-R1");
  // An ID already a battery's is refused, said on the status line; the block as it was.
  w->takesTable()->selectRow(1);
  asked.answer(QStringLiteral("NEW-1"), true);
  w->replaceButton()->click();
  EXPECT_EQ(w->controller().batteryAt(2), "DC1-UPS-A-002");
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("第 2 节未更换"))) << w->statusText().toStdString();

  // The old battery keeps its record, scrapped, with both its takes.
  auto& records = *window->logKeeper().current()->batteryRecords();
  const auto old = records.battery("DC1-UPS-A-001");
  ASSERT_TRUE(old.ok() && old.value);
  EXPECT_EQ(old.value->state, log::BatteryState::kScrapped);
  const auto takes = rounds().batteryTakes("DC1-UPS-A-001");
  ASSERT_TRUE(takes.ok());
  ASSERT_EQ(takes.value.size(), 2u);
  EXPECT_DOUBLE_EQ(takes.value.back().take.resistanceMilliohm, 8.0);
  EXPECT_EQ(rounds().batteryTakes("NEW-1").value.size(), 1u);
}

TEST_F(RoundWindowTest, WithoutAStringTheCommandsSayWhatIsMissing) {
  RoundWindow* w = open();
  EXPECT_EQ(w->stringChoice()->count(), 0);
  w->startClicked();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("strings add"))) << w->statusText().toStdString();
  w->captureByHand();
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("请先选择电池组"))) << w->statusText().toStdString();
  w->reportClicked();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("还没有可以打印的巡检"))) << w->statusText().toStdString();
}

}  // namespace
}  // namespace varnodek::testing
