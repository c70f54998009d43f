// The English interface: the switching item, the remembered choice and --lang's override,
// every open window following at once, and the main window's controls in place and unclipped.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTemporaryDir>
#include <map>

#include "cells/combined_grade.h"
#include "log/read_store.h"
#include "log/sqlite_log.h"
#include "records/battery_tables.h"
#include "table/history_cells.h"
#include "ui/history_cell_delegate.h"
#include "ui/language.h"
#include "ui/log_window.h"
#include "ui/port_diagnosis_dialog.h"
#include "ui/window_fixture.h"
#include "ui/workbench_cells_model.h"
#include "ui/workbench_window.h"

namespace varnodek::testing {
namespace {

// The translation is the process's: every test leaves it Chinese for the next.
class LanguageTest : public WindowTest {
 protected:
  void TearDown() override { applyLanguage(Language::kChinese); }

  QAction* languageItem() const { return child<QAction>("LanguageItem"); }

  // Every named control's text, title or caption, keyed by its name; not the status bar,
  // whose text is what was said at the time, in the language of that time.
  std::map<QString, QString> namedTexts() const {
    std::map<QString, QString> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (w->objectName().isEmpty() || w->objectName() == QLatin1String("StatusPanel")) continue;
      if (auto* l = qobject_cast<QLabel*>(w)) texts[w->objectName()] = l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) texts[w->objectName()] = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) texts[w->objectName()] = g->title();
      if (auto* e = qobject_cast<QLineEdit*>(w)) texts[w->objectName()] = e->text();
    }
    for (QAction* a : window->findChildren<QAction*>())
      if (!a->objectName().isEmpty()) texts[a->objectName()] = a->text();
    return texts;
  }

  QStringList menuTitles() const {
    QStringList titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    return titles;
  }

  QString headerText(int storeColumn) const {
    return QString::fromUtf8(window->cells().cell(storeColumn, 0).data(),
                             static_cast<qsizetype>(window->cells().cell(storeColumn, 0).size()));
  }
};

TEST_F(LanguageTest, StartsInChineseWhateverTheSystemLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  FakeComm other;
  const auto english = windowWithTheSameSettings(other);
  QLocale::setDefault(before);
  EXPECT_EQ(currentLanguage(), Language::kChinese);
  EXPECT_EQ(english->findChild<QPushButton*>(QStringLiteral("Button1"))->text(), QStringLiteral("实时测量"));
  EXPECT_EQ(english->findChild<QAction*>(QStringLiteral("LanguageItem"))->text(), QStringLiteral("English"));
}

TEST_F(LanguageTest, TheItemSwitchesEveryOpenWindowAndBackToTheSameTexts) {
  linkUp();
  window->openLogWindow();
  window->openWorkbench();
  ASSERT_NE(window->logWindow(), nullptr);
  ASSERT_NE(window->workbench(), nullptr);
  const auto chinese = namedTexts();
  const QString logTitle = window->logWindow()->windowTitle();
  const QString workbenchTitle = window->workbench()->windowTitle();
  EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("功能"), QStringLiteral("工具"), QStringLiteral("帮助")}));

  languageItem()->trigger();
  EXPECT_EQ(currentLanguage(), Language::kEnglish);
  EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("Functions"), QStringLiteral("Tools"), QStringLiteral("Help")}));
  const auto english = namedTexts();
  const struct {
    const char* name;
    const char* text;
  } expected[] = {
      {"Button1", "Live"},       {"Button5", "History"},  {"Button2", "Set clock"},
      {"BitBtn1", "Read"},       {"BitBtn2", "Save"},     {"BitBtn3", "Clear"},
      {"BitBtn4", "Help"},       {"BitBtn5", "Exit"},     {"GroupBox4", "Functions"},
      {"GroupBox5", "Live reading"}, {"Edit2", "Connected"}, {"LanguageItem", "中文"},
      {"WorkbenchItem", "Cell sorting"}, {"Clear1", "Clear table"},
      // The instrument's own words and the port's name stay as they are.
      {"PASS", "PASS"},          {"Edit1", " COM1"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(english.at(QString::fromLatin1(e.name)), QString::fromUtf8(e.text)) << e.name;
  EXPECT_EQ(headerText(1), QStringLiteral("No."));
  EXPECT_EQ(headerText(10), QStringLiteral("Verdict"));
  EXPECT_EQ(window->logWindow()->windowTitle(), QStringLiteral("Measurement log"));
  EXPECT_EQ(window->workbench()->windowTitle().left(12), QStringLiteral("Cell sorting"));
  // Texts the controller sets from now on are English too.
  window->controller().syncClock();
  window->controller().SetTimeErrorTimer();
  EXPECT_EQ(window->statusText(), QStringLiteral("Clock not set, please try again"));

  languageItem()->trigger();
  EXPECT_EQ(currentLanguage(), Language::kChinese);
  EXPECT_EQ(namedTexts(), chinese);
  EXPECT_EQ(headerText(1), QStringLiteral("编号"));
  EXPECT_EQ(window->logWindow()->windowTitle(), logTitle);
  EXPECT_EQ(window->workbench()->windowTitle(), workbenchTitle);
}

TEST_F(LanguageTest, TheChoiceIsRememberedAndTheCommandLineOverridesIt) {
  languageItem()->trigger();
  applyLanguage(Language::kChinese);  // as a fresh process finds it

  FakeComm other;
  const auto remembered = windowWithTheSameSettings(other);
  EXPECT_EQ(currentLanguage(), Language::kEnglish);
  EXPECT_EQ(remembered->findChild<QPushButton*>(QStringLiteral("Button1"))->text(), QStringLiteral("Live"));

  WindowSeams seams;
  FakeComm third;
  seams.comm = &third;
  seams.dialogs = &dialogs;
  seams.logPath = logPath();
  seams.settingsFile = dir.filePath(QStringLiteral("varnodek.conf"));
  seams.language = Language::kChinese;
  const auto overridden = std::make_unique<TForm1>(std::move(seams));
  overridden->controller().ComFind().stop();
  EXPECT_EQ(currentLanguage(), Language::kChinese);
  EXPECT_EQ(overridden->findChild<QPushButton*>(QStringLiteral("Button1"))->text(), QStringLiteral("实时测量"));
}

TEST_F(LanguageTest, PortDiagnosisFollowsTheLanguageTheSerialLayersWordsIncluded) {
  PortDiagnosisDialog dialog({}, window.get());
  PortDiagnosis row;
  row.slot = 2;
  row.label = "COM2";
  row.devicePath = "/dev/ttyUSB0";
  row.verdict = PortVerdict::kPermissionDenied;
  row.reason = "Permission denied";
  row.dialout = DialoutMembership::kNotMember;
  const auto texts = [&] {
    return QStringList{dialog.windowTitle(), dialog.table()->horizontalHeaderItem(kColumnFix)->text(),
                       PortDiagnosisDialog::cellText(row, kColumnVerdict, {}),
                       PortDiagnosisDialog::cellText(row, kColumnDetail, {}),
                       PortDiagnosisDialog::cellText(row, kColumnFix, {})};
  };
  const QStringList chinese = texts();
  EXPECT_EQ(chinese.value(2), QStringLiteral("无权限"));

  languageItem()->trigger();
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("Port diagnosis"), QStringLiteral("Fix"), QStringLiteral("No permission"),
                                  QStringLiteral("Permission denied; this user is not in the dialout group"),
                                  QStringLiteral("Join the dialout group: sudo usermod -aG dialout $USER, then log "
                                                 "out and in again")}));
  languageItem()->trigger();
  EXPECT_EQ(texts(), chinese);
}

// Room a push button has for its caption: its contents rect, less the style's margin.
int buttonTextRoom(const QPushButton& b) {
  QStyleOptionButton option;
  option.initFrom(&b);
  option.text = b.text();
  const QRect contents = b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
  return contents.width() - 2 * b.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &b) / 2;
}

TEST_F(LanguageTest, InEnglishEveryControlKeepsItsPlaceAndEveryTextFits) {
  // Qt's own parts (qt_scrollarea_viewport ...) share names; the window's controls do not.
  const auto controls = [this] {
    std::map<QString, QRect> places;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        places[w->objectName()] = w->geometry();
    return places;
  };
  const auto chinese = controls();
  languageItem()->trigger();
  ASSERT_EQ(currentLanguage(), Language::kEnglish);
  EXPECT_EQ(controls(), chinese);

  for (auto* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
    EXPECT_LE(needed.width(), label->contentsRect().width()) << label->objectName().toStdString() << ": " << label->text().toStdString();
    EXPECT_LE(needed.height(), label->contentsRect().height()) << label->objectName().toStdString();
  }
  for (auto* button : window->findChildren<QPushButton*>()) {
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), buttonTextRoom(*button))
        << button->objectName().toStdString() << ": " << button->text().toStdString();
  }
  for (auto* box : window->findChildren<QGroupBox*>()) {
    if (box->title().isEmpty()) continue;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()), label.width()) << box->objectName().toStdString();
    EXPECT_LE(label.right(), box->width()) << box->objectName().toStdString();
  }
  // The table's header row, drawn in the delegate's font in 50 and 90 px columns.
  auto* grid = child<QTableView>("StringGrid1");
  auto* delegate = dynamic_cast<HistoryCellDelegate*>(grid->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  const QFontMetrics metrics(delegate->drawingFont());
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    const QString text = headerText(c + 1);
    EXPECT_LE(metrics.horizontalAdvance(text), grid->columnWidth(c) - 2) << text.toStdString();
  }
}

// The 测量记录 window in English: every header of the list and of the details whole, and the
// verdict column of a session's readings wide enough for WARNING wherever it stands.
TEST_F(LanguageTest, InEnglishTheLogWindowsHeadersAndVerdictsAreNotClipped) {
  linkUp();
  languageItem()->trigger();
  // Only readings well past those the widths are measured on (the rows in view and 64 more)
  // say WARNING.
  for (int k = 1; k <= 200; ++k) {
    LiveFields l;
    l.resistance = 21000;
    l.voltage = 4100;
    l.verdict = k > 180 ? 2 : 1;
    window->controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }
  window->openLogWindow();
  LogWindow* log = window->logWindow();
  ASSERT_NE(log, nullptr);
  for (int r = 0; r < log->list()->rowCount(); ++r)
    if (log->list()->item(r, 1)->text() == QStringLiteral("Live")) log->list()->setCurrentCell(r, 0);
  const QAbstractItemModel* detail = log->detail()->model();
  ASSERT_EQ(detail->rowCount(), 200);
  for (QTableView* view : {static_cast<QTableView*>(log->list()), log->detail()}) {
    const QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      if (view->isColumnHidden(c)) continue;  // the bench's column, shown only with a server
      const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_LE(header->fontMetrics().horizontalAdvance(title), view->columnWidth(c) - 4)
          << view->objectName().toStdString() << ": " << title.toStdString();
    }
  }
  const int verdict = detail->columnCount() - 1;
  EXPECT_EQ(detail->index(190, verdict).data().toString(), QStringLiteral("WARNING"));
  EXPECT_LE(log->detail()->fontMetrics().horizontalAdvance(QStringLiteral("WARNING")),
            log->detail()->columnWidth(verdict) - 4);
}

// The banner over the bench's own data while the server is away is a standing state, not a
// line said once: it follows the language like the window's own texts.
TEST_F(LanguageTest, TheServerBannerOfTheLogWindowFollowsTheLanguage) {
  QTemporaryDir folder;
  auto local = log::openSqliteLog(folder.filePath(QStringLiteral("log.sqlite")).toStdString(), 0).log;
  ASSERT_TRUE(local);
  LogWindowSeams seams;
  seams.openLog = [&] { return local.get(); };
  seams.chooseStore = [](log::MeasurementLog* own) {
    return log::ReadChoice{own, log::ReadSource::kLocalFallback, log::pg::ServerProblem::kRefused,
                           "connection to server failed: Connection refused"};
  };
  seams.exportFolder = folder.filePath(QStringLiteral("Varnodek")).toStdString();
  LogWindow log(std::move(seams));
  log.show();
  log.refresh();
  ASSERT_TRUE(log.serverBanner()->isVisible());
  const QString chinese = log.serverBanner()->text();
  EXPECT_TRUE(chinese.startsWith(QStringLiteral("服务器不可用"))) << chinese.toStdString();

  ASSERT_TRUE(applyLanguage(Language::kEnglish));
  const QString english = log.serverBanner()->text();
  EXPECT_TRUE(english.startsWith(QStringLiteral("Server unavailable"))) << english.toStdString();
  EXPECT_TRUE(english.contains(QStringLiteral("Connection refused"))) << "the server's own line stays";

  ASSERT_TRUE(applyLanguage(Language::kChinese));
  EXPECT_EQ(log.serverBanner()->text(), chinese);
}

// The pending grade is the program's word, stored as its Chinese source: shown, it is said in
// the language chosen, in the list of batteries and in the workbench's record of a battery;
// a bin's name stays as the profile names it.
TEST_F(LanguageTest, ThePendingGradeIsSaidInTheLanguageShownABinsNameAsItIs) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {cells::kPendingGrade, "Pending"}, {"A", "A"}, {"Reject", "Reject"}, {"甲级", "甲级"}, {std::nullopt, ""}};
  ASSERT_TRUE(applyLanguage(Language::kEnglish));
  std::vector<log::BatterySummary> batteries;
  for (const auto& [grade, shown] : cases) {
    log::BatterySummary b;
    b.cellId = "C" + std::to_string(batteries.size());
    b.grade = grade;
    batteries.push_back(b);
  }
  const TextTable list = records::batteryListTable(batteries);
  int gradeColumn = -1;
  for (int c = 0; c < list.columnCount(); ++c)
    if (list.cell(c, 0) == "Grade") gradeColumn = c;  // row 0: the header
  ASSERT_GE(gradeColumn, 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(list.cell(gradeColumn, static_cast<int>(i) + 1), cases[i].second) << i;
    if (!cases[i].first) continue;
    BatteryOnRecord record;
    record.grade = cases[i].first;
    EXPECT_EQ(WorkbenchCellsModel::onRecordText(record), QString::fromStdString(cases[i].second)) << i;
  }
  ASSERT_TRUE(applyLanguage(Language::kChinese));
  EXPECT_EQ(records::batteryListTable(batteries).cell(gradeColumn, 1), cells::kPendingGrade);
}

}  // namespace
}  // namespace varnodek::testing
