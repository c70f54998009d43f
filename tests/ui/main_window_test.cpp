// The main window on a fake port: the designed layout, fonts and colours, the menu, the
// two modes, the selector, the table, the help box, the export wiring and exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/history_cell_delegate.h"
#include "table/history_cells.h"
#include "ui/history_table_model.h"
#include "ui/window_style.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

// Acts on the main window as an operator and a device would, then compares widgets, the table
// store, the controller's state and exported files with what the design asks for. Tests find
// controls by object name and drive them with mouse and key events, by triggering menu actions or
// by calling the window's handlers; device replies enter through the fake port. Controller timers
// are mostly fired by calling their handlers, so no test waits for real time to pass. Tests that
// need a device link up first, with the ten memory counts that a later download will rely on.
// Dialogs and opened files are recorded instead of shown.
QString textOf(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  // A null string compares equal to an empty one in Qt, so a control of another kind would satisfy
  // an expected text of "". That is why such rows carry nullptr and skip the comparison.
  return QString();
}

// The expected state of one control right after start. The rectangle is in the parent's
// coordinates, and visible is what isVisible() reports, which also depends on the parents being
// shown.
struct ControlRow {
  const char* name;
  const char* parent;
  QRect rect;
  const char* text;  // UTF-8; nullptr: no text to check
  bool enabled;
  bool visible;
};

// The designed layout, relative to each control's parent.
const ControlRow kLayout[] = {
    {"GroupBox4", "ClientArea", {8, 8, 353, 85}, "功能", true, true},
    {"Button1", "GroupBox4", {11, 25, 100, 49}, "实时测量", false, true},
    {"Button5", "GroupBox4", {125, 25, 100, 49}, "历史数据", false, true},
    {"Button2", "GroupBox4", {238, 25, 100, 49}, "同步时间", false, true},
    {"BitBtn4", "ClientArea", {381, 33, 100, 49}, "帮助", true, true},
    {"BitBtn5", "ClientArea", {493, 33, 100, 49}, "退出", true, true},
    {"Edit1", "ClientArea", {630, 22, 210, 27}, " Com Status ", true, true},
    {"Edit2", "ClientArea", {630, 55, 210, 27}, "未连接", true, true},
    {"ComboBox1", "ClientArea", {630, 99, 210, 28}, "", true, true},
    {"BitBtn1", "ClientArea", {630, 133, 66, 35}, "读取", false, true},
    {"BitBtn2", "ClientArea", {702, 133, 66, 35}, "保存", false, true},
    {"BitBtn3", "ClientArea", {774, 133, 66, 35}, "清空", false, true},
    {"GroupBox2", "ClientArea", {64, 99, 505, 85}, "", true, true},
    {"LetterA", "GroupBox2", {15, 11, 30, 29}, "A:", true, true},
    {"LetterB", "GroupBox2", {114, 11, 30, 29}, "B:", true, true},
    {"LetterC", "GroupBox2", {214, 11, 30, 29}, "C:", true, true},
    {"LetterD", "GroupBox2", {315, 11, 30, 29}, "D:", true, true},
    {"LetterE", "GroupBox2", {415, 11, 30, 29}, "E:", true, true},
    {"LetterF", "GroupBox2", {15, 46, 30, 29}, "F:", true, true},
    {"LetterG", "GroupBox2", {115, 46, 30, 29}, "G:", true, true},
    {"LetterH", "GroupBox2", {214, 46, 30, 29}, "H:", true, true},
    {"LetterI", "GroupBox2", {315, 46, 30, 29}, "I:", true, true},
    {"LetterJ", "GroupBox2", {415, 46, 30, 29}, "J:", true, true},
    {"Label12", "GroupBox2", {51, 11, 15, 29}, "0", true, true},
    {"Label13", "GroupBox2", {150, 11, 15, 29}, "0", true, true},
    {"Label14", "GroupBox2", {250, 11, 15, 29}, "0", true, true},
    {"Label15", "GroupBox2", {350, 11, 15, 29}, "0", true, true},
    {"Label16", "GroupBox2", {450, 11, 15, 29}, "0", true, true},
    {"Label17", "GroupBox2", {50, 46, 15, 29}, "0", true, true},
    {"Label18", "GroupBox2", {150, 46, 15, 29}, "0", true, true},
    {"Label19", "GroupBox2", {250, 46, 15, 29}, "0", true, true},
    {"Label20", "GroupBox2", {350, 46, 15, 29}, "0", true, true},
    {"Label21", "GroupBox2", {450, 46, 15, 29}, "0", true, true},
    {"GroupBox1", "ClientArea", {0, 191, 941, 454}, "", true, true},
    {"PASS", "GroupBox1", {374, 42, 153, 47}, "PASS", true, false},
    {"WARNING", "GroupBox1", {373, 42, 153, 47}, "WARNING", true, false},
    {"FAIL", "GroupBox1", {374, 42, 153, 47}, "FAIL", true, false},
    {"GroupBox5", "GroupBox1", {210, 120, 484, 281}, "实时测量数据", true, true},
    {"DataR", "GroupBox5", {181, 34, 135, 46}, "0.000", true, true},
    {"DataV", "GroupBox5", {182, 115, 135, 47}, "0.000", true, true},
    {"DataTemp", "GroupBox5", {182, 187, 135, 47}, "0.0", true, true},
    {"NameR", "GroupBox5", {98, 34, 0, 46}, "内阻:", true, true},
    {"NameV", "GroupBox5", {98, 115, 0, 47}, "电压:", true, true},
    {"NameTemp", "GroupBox5", {98, 187, 0, 47}, "温度:", true, true},
    {"Label2", "GroupBox5", {338, 45, 65, 35}, "mΩ", true, true},
    {"Label22", "GroupBox5", {338, 117, 65, 35}, "V", true, true},
    {"Label23", "GroupBox5", {338, 189, 65, 35}, "℃", true, true},
    {"StringGrid1", "ClientArea", {10, 190, 930, 450}, nullptr, true, false},
    {"StatusBar1", "ClientArea", {0, 645, 941, 19}, nullptr, true, true},
};

TEST_F(WindowTest, EveryControlStartsAtItsDesignedPlaceWithItsTextAndState) {
  for (const ControlRow& row : kLayout) {
    SCOPED_TRACE(row.name);
    auto* w = child<QWidget>(row.name);
    // A missing control ends this row and not the test, so the remaining rows are still checked
    // and reported by name.
    if (w == nullptr) continue;
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    if (row.text != nullptr) {
      EXPECT_EQ(textOf(w), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(w->isEnabled(), row.enabled);
    EXPECT_EQ(w->isVisible(), row.visible);
    if (qobject_cast<QLabel*>(w) != nullptr) {
      // Labels keep their designed size at least, and grow to fit their text.
      EXPECT_EQ(w->pos(), row.rect.topLeft());
      // expandedTo takes the larger width and the larger height separately. NameR is listed as 0
      // wide and 46 high, so its width comes from its text while its height stays at least 46.
      EXPECT_EQ(w->size(), row.rect.size().expandedTo(w->sizeHint()));
    } else {
      EXPECT_EQ(w->geometry(), row.rect);
    }
  }
}

TEST_F(WindowTest, WindowPlacedWithItsCaptionAndClientArea) {
  EXPECT_TRUE(scanWasActive);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnodek"));
  // Not the window's title: this name comes back as the caption of the box that reports a failed
  // export.
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Project"));
  EXPECT_EQ(window->pos(), QPoint(570, 94));
  QWidget* client = window->centralWidget();
  EXPECT_EQ(client->size(), QSize(941, 664));
  // The client area begins right under the menu bar, so the 941 by 664 pixels do not include the
  // menu's height, which varies with the font and style.
  EXPECT_EQ(client->y(), window->menuBar()->height());
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(kColourFace));
}

TEST_F(WindowTest, LivePanelAndStatusBarStayAtTheBottomWhenResized) {
  // Adding to the present height keeps the sum independent of the menu bar: the client area grows
  // from 664 to 764 whatever the menu takes.
  window->resize(1100, window->height() + 100);
  QApplication::processEvents();
  // The status bar starts at 764 - 19 = 745 and the panel, keeping its height of 454, at 745 - 454
  // = 291. Both take the new width of 1100.
  EXPECT_EQ(child<QWidget>("GroupBox1")->geometry(), QRect(0, 764 - 19 - 454, 1100, 454));
  EXPECT_EQ(child<QWidget>("StatusBar1")->geometry(), QRect(0, 764 - 19, 1100, 19));
}

TEST_F(WindowTest, StaleLiveReadingsAreGreyedUntilTheNextReplyThenTheirColoursReturn) {
  linkUp();
  LiveFields live;
  live.resistance = 123;
  live.voltage = 4012;
  live.temperature = 250;
  live.verdict = 1;
  window->controller().comunicationTimer();
  comm.push(encodeLiveReply(1, live));
  struct Label {
    const char* name;
    QRgb background;
  };
  const Label labels[] = {{"DataR", kColourYellow}, {"DataV", kColourLime}, {"DataTemp", kColourRed},
                          {"PASS", kColourLime},    {"WARNING", kColourYellow}, {"FAIL", kColourRed}};
  // Reads the palettes and not painted pixels, so labels that are not on view, such as WARNING and
  // FAIL, can be checked along with the others. A stale label loses both its background and its
  // text colour, and each must return to its own background afterwards.
  const auto expectColours = [&](bool stale) {
    for (const Label& l : labels) {
      SCOPED_TRACE(l.name);
      const QPalette p = child<QLabel>(l.name)->palette();
      EXPECT_EQ(p.color(QPalette::Window).rgb(), stale ? kColourStaleBackground : l.background);
      EXPECT_EQ(p.color(QPalette::WindowText).rgb(), stale ? kColourStaleText : kColourWindowText);
    }
  };
  expectColours(false);

  // Called by hand in place of the wait for a reply that does not come.
  window->controller().liveWatchTimer();
  expectColours(true);
  EXPECT_EQ(window->statusText(), QStringLiteral("未收到数据"));
  // Only the colours change: the last value and its verdict stay readable while they are marked as
  // old.
  EXPECT_EQ(child<QLabel>("DataR")->text(), QStringLiteral(" 0.123"));
  EXPECT_TRUE(child<QLabel>("PASS")->isVisible());

  window->controller().comunicationTimer();
  comm.push(encodeLiveReply(1, live));
  expectColours(false);
  // The fresh reply also takes back the status text about missing data, without any action by the
  // operator.
  EXPECT_EQ(window->statusText(), QString());
}

void expectFont(const QWidget* w, const QString& family, int pixelSize, bool bold, bool underline = false) {
  SCOPED_TRACE(w->objectName().toStdString());
  const QFont f = w->font();
  // The list must not be empty before first() is called on it. A fatal assertion leaves just this
  // helper, and the calling test goes on with its next font.
  ASSERT_FALSE(f.families().isEmpty());
  EXPECT_EQ(f.families().first(), family);
  // The first family is the designed one and may not be installed; the fallback in the list is
  // what supplies glyphs then.
  EXPECT_TRUE(f.families().contains(QStringLiteral("Noto Serif CJK SC")));
  EXPECT_EQ(f.pixelSize(), pixelSize);
  EXPECT_EQ(f.bold(), bold);
  EXPECT_EQ(f.underline(), underline);
  // Whatever face the fallbacks land on must have the Chinese glyphs.
  EXPECT_TRUE(QFontMetrics(f).inFontUcs4(U'测'));
}

TEST_F(WindowTest, RepresentativeFontsAndColours) {
  expectFont(window->centralWidget(), kFontMsSansSerif, 11, false);
  // Qt widgets inherit unset font attributes from their parent, so the bold and underline set here
  // would show up in the buttons if those did not set their own.
  expectFont(child<QWidget>("GroupBox4"), kFontMsSansSerif, 16, true, true);
  // Inside the bold underlined group box, the buttons' own font is neither.
  expectFont(child<QWidget>("Button1"), kFontSongTi, 19, false);
  expectFont(child<QWidget>("BitBtn1"), kFontSongTi, 16, false);
  expectFont(child<QWidget>("Edit1"), kFontSongTi, 19, false);
  expectFont(child<QWidget>("ComboBox1"), kFontMsSansSerif, 19, false);
  expectFont(child<QWidget>("LetterA"), kFontSongTi, 29, false);
  expectFont(child<QWidget>("PASS"), kFontSongTi, 40, true);
  expectFont(child<QWidget>("NameR"), kFontSongTi, 29, true);
  expectFont(child<QWidget>("GroupBox5"), kFontSongTiExtended, 20, true);

  struct Colour {
    const char* name;
    QPalette::ColorRole role;
    QRgb rgb;
    bool filled;  // paints its own background
  };
  const Colour colours[] = {
      {"GroupBox4", QPalette::WindowText, kColourBlue, false},
      {"GroupBox5", QPalette::WindowText, kColourBlue, false},
      {"Edit1", QPalette::Base, kColourMoneyGreen, false},
      {"Edit2", QPalette::Base, kColourMoneyGreen, false},
      {"Edit1", QPalette::Text, kColourBlue, false},
      {"ComboBox1", QPalette::ButtonText, kColourDesktop, false},
      {"BitBtn2", QPalette::ButtonText, kColourBlue, false},
      {"GroupBox2", QPalette::Window, kColourCream, true},
      {"GroupBox1", QPalette::Window, kColourSilver, true},
      {"LetterC", QPalette::WindowText, kColourFuchsia, false},
      {"Label12", QPalette::WindowText, kColourWindowText, false},
      {"PASS", QPalette::Window, kColourLime, true},
      {"WARNING", QPalette::Window, kColourYellow, true},
      {"FAIL", QPalette::Window, kColourRed, true},
      {"FAIL", QPalette::WindowText, kColourWindowText, true},
      {"DataR", QPalette::Window, kColourYellow, true},
      {"DataV", QPalette::Window, kColourLime, true},
      {"DataTemp", QPalette::Window, kColourRed, true},
      {"Label2", QPalette::WindowText, kColourWindowText, false},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.name);
    auto* w = child<QWidget>(c.name);
    if (w == nullptr) continue;
    // The Active group is named explicitly because BitBtn2 is disabled at this point, and a lookup
    // without a group would use the widget's current group and give its disabled colour.
    EXPECT_EQ(w->palette().color(QPalette::Active, c.role), QColor(c.rgb));
    // A row marked false makes no claim about the background; the one control that must be
    // transparent is checked on its own after the loop.
    if (c.filled) {
      EXPECT_TRUE(w->autoFillBackground());
    }
  }
  // Transparent over the cream.
  EXPECT_FALSE(child<QWidget>("Label12")->autoFillBackground());
  // A disabled bitmap button still looks disabled.
  EXPECT_NE(child<QWidget>("BitBtn1")->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(kColourBlue));
}

TEST_F(WindowTest, LabelsGrowToLongerTexts) {
  window->setCountText(0, QStringLiteral("300"));
  // The smallest signed 16-bit value with no decimal point: six characters against the five of the
  // designed "0.000".
  window->setResistanceText(QStringLiteral("-32768"));
  window->setResistanceUnit(QStringLiteral("Ω"));
  for (const char* name : {"Label12", "DataR"}) {
    auto* label = child<QLabel>(name);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
  }
  EXPECT_EQ(child<QLabel>("Label12")->text(), QStringLiteral("300"));
  // Growth goes to the right and downwards; the top left corner stays where the design put it.
  EXPECT_EQ(child<QLabel>("DataR")->pos(), QPoint(181, 34));
  EXPECT_GE(child<QLabel>("DataR")->height(), 46);
  EXPECT_EQ(child<QLabel>("Label2")->text(), QStringLiteral("Ω"));
  // Out-of-range memories are ignored.
  window->setCountText(10, QStringLiteral("9"));
  window->setCountText(-1, QStringLiteral("9"));
  // Label21 shows the tenth memory, index 9, the nearest one to the rejected index 10, so a
  // clamped index would show up here.
  EXPECT_EQ(child<QLabel>("Label21")->text(), QStringLiteral("0"));
}

// Status tips that reach the window, in order.
class StatusTipRecorder : public QObject {
 public:
  std::vector<QString> tips;

 protected:
  // Returning false lets the event go on to the window. Swallowing it would keep the tip from
  // being handled at all, and the test would then pass without proving anything.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StatusTip) tips.push_back(static_cast<QStatusTipEvent*>(event)->tip());
    return false;
  }
};

// Hovering a menu item sends its status tip to the main window; a status bar installed
// there would show the tip as a message and hide the progress text under it.
TEST_F(WindowTest, StatusTextStaysInViewWhileTheOperatorHoversTheMenu) {
  // The bar is found by name in the client area and its panel is a label inside it; the progress
  // text lives in that label and not in the status bar's own message, which would be replaced by a
  // tip.
  auto* bar = child<QStatusBar>("StatusBar1");
  auto* panel = bar->findChild<QLabel*>(QStringLiteral("StatusPanel"));
  ASSERT_NE(panel, nullptr);
  const QString progress = QStringLiteral("3/120 下载中...请勿关闭。");
  window->setStatusText(progress);
  // A tip of its own, so the hover has something to show.
  auto* read = window->findChild<QAction*>(QStringLiteral("exit1"));
  ASSERT_NE(read, nullptr);
  read->setStatusTip(QStringLiteral("读取所选存储器"));

  StatusTipRecorder recorder;
  window->installEventFilter(&recorder);

  QMenuBar* menus = window->menuBar();
  auto* function = child<QMenu>("Date1");
  QTest::mouseClick(menus, Qt::LeftButton, {}, menus->actionGeometry(function->menuAction()).center());
  // The open menu is a window of its own, and the mouse move has to wait until it is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(function));
  QTest::mouseMove(function, function->actionGeometry(read).center());
  EXPECT_EQ(function->activeAction(), read);
  window->removeEventFilter(&recorder);
  // Proves that the hover did send a tip to the window; without this the unchanged status text
  // below would mean nothing.
  ASSERT_FALSE(recorder.tips.empty()) << "the hover never reached the window";
  EXPECT_EQ(recorder.tips.back(), read->statusTip());

  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->text(), progress);
  EXPECT_EQ(bar->currentMessage(), QString());
  EXPECT_EQ(window->statusText(), progress);
  // QMainWindow makes a status bar of its own the first time statusBar() is called. A count of one
  // shows that this has not happened and that the designed bar stands alone.
  EXPECT_EQ(window->findChildren<QStatusBar*>().size(), 1);
  // An open popup keeps hold of the mouse, so it is closed before the window goes away.
  function->close();
}

TEST_F(WindowTest, MenuCaptionsAndItemsThatAreNeverDisabled) {
  // 功能 and 帮助 as the form has them, and 工具 between them for everything new.
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[0]->text(), QStringLiteral("功能"));
  EXPECT_EQ(bar[0]->menu()->objectName(), QStringLiteral("Date1"));
  EXPECT_EQ(bar[1]->text(), QStringLiteral("工具"));
  EXPECT_EQ(bar[2]->text(), QStringLiteral("帮助"));
  EXPECT_EQ(bar[2]->menu()->objectName(), QStringLiteral("Help1"));
  ASSERT_EQ(bar[2]->menu()->actions().size(), 1);
  EXPECT_EQ(bar[1]->menu()->actions().value(0)->text(), QStringLiteral("测量记录"));

  // The object names do not follow the captions: exit1 is the item that reads, read1 is the one
  // that saves, and Exit2 is the one that leaves. Look items up by name and judge them by caption.
  const std::pair<const char*, const char*> items[] = {
      {"exit1", "读取"}, {"read1", "保存"}, {"Clear1", "清空表格"}, {"Exit2", "退出软件"}, {"About1", "关于"}};
  // Run three times: right after start, in history mode and in live mode. The fatal assertion
  // returns from the lambda alone, so a missing item does not stop the test.
  const auto expectItems = [&] {
    for (const auto& [name, caption] : items) {
      auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
      ASSERT_NE(action, nullptr) << name;
      EXPECT_EQ(action->text(), QString::fromUtf8(caption));
      EXPECT_TRUE(action->isEnabled()) << name;
    }
  };
  const QList<QAction*> function = bar[0]->menu()->actions();
  ASSERT_EQ(function.size(), 4);
  EXPECT_EQ(function[0]->objectName(), QStringLiteral("exit1"));
  EXPECT_EQ(function[3]->objectName(), QStringLiteral("Exit2"));
  expectItems();
  linkUp();
  window->Button5Click();
  expectItems();
  window->Button1Click();
  expectItems();
}

TEST_F(WindowTest, MenuReadRightAfterStartShowsTheTableAndTheEmptyMemoryText) {
  auto* combo = child<QComboBox>("ComboBox1");
  // Chosen in code, so the handler for an operator's choice does not run and the 读取 button stays
  // disabled. The menu item does not depend on that button.
  combo->setCurrentIndex(1);
  window->findChild<QAction*>(QStringLiteral("exit1"))->trigger();
  EXPECT_FALSE(child<QWidget>("GroupBox1")->isVisible());
  EXPECT_TRUE(child<QWidget>("StringGrid1")->isVisible());
  EXPECT_TRUE(child<QWidget>("BitBtn2")->isEnabled());
  EXPECT_TRUE(child<QWidget>("BitBtn3")->isEnabled());
  EXPECT_FALSE(child<QWidget>("BitBtn1")->isEnabled());
  // No link-up has delivered counts yet, so memory B stands at 0 and the download ends before it
  // starts; the last check confirms that nothing was sent to the port.
  EXPECT_EQ(window->statusText(), QStringLiteral("该存储器中无数据"));
  EXPECT_TRUE(comm.writes.empty());
}

TEST_F(WindowTest, ModesSwitchTheLivePanelAndTheTableButtons) {
  linkUp();
  for (const char* name : {"Button1", "Button2", "Button5"}) EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(child<QLineEdit>("Edit2")->text(), QStringLiteral("连接成功"));

  // A disabled button ignores a mouse click, so this also depends on link-up having enabled it.
  QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
  EXPECT_FALSE(child<QWidget>("GroupBox1")->isVisible());
  EXPECT_TRUE(child<QWidget>("StringGrid1")->isVisible());
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3"}) EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
  // History mode stops the timer that polls for live readings, which leaves the line to downloads.
  // Going back to live mode has to start it again, as checked below.
  EXPECT_FALSE(window->controller().comunication().isActive());

  QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
  EXPECT_TRUE(child<QWidget>("GroupBox1")->isVisible());
  EXPECT_FALSE(child<QWidget>("StringGrid1")->isVisible());
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3"}) EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
  EXPECT_TRUE(window->controller().comunication().isActive());
}

TEST_F(WindowTest, SelectorHoldsTheTenMemoriesAndReactsOnlyToTheOperator) {
  auto* combo = child<QComboBox>("ComboBox1");
  ASSERT_EQ(combo->count(), 10);
  // The letters follow the index: 0 gives A, 3 gives D and 9 gives J.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(combo->itemText(k), QString(QChar(u'A' + k)));
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(window->selectedMemoryIndex(), -1);
  EXPECT_EQ(window->selectedMemoryText(), QString());

  // A change made in code must do nothing: neither the read button nor the status text may move.
  // The key press below steps from 3 to 4 and counts as the operator's choice.
  combo->setCurrentIndex(3);
  EXPECT_FALSE(child<QWidget>("BitBtn1")->isEnabled());
  EXPECT_EQ(window->statusText(), QString());

  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(window->selectedMemoryText(), QStringLiteral("E"));
  EXPECT_TRUE(child<QWidget>("BitBtn1")->isEnabled());
  // The status text is the index counted from 0, not the letter: memory E shows as 4.
  EXPECT_EQ(window->statusText(), QStringLiteral("4"));
  EXPECT_EQ(window->controller().state().MemIndex, 4);
}

TEST_F(WindowTest, TableLayoutAndADownloadThroughTheWindow) {
  auto* grid = child<QTableView>("StringGrid1");
  // Checked after start, after a download and after a clear, because replacing the rows must not
  // bring back the default sizes of the headers, columns or rows.
  const auto expectGridLayout = [&] {
    EXPECT_EQ(grid->geometry(), QRect(10, 190, 930, 450));
    // Column 0 and row 0 are the header views: 35 wide and 24 high, as every row.
    EXPECT_EQ(grid->model()->columnCount(), 10);
    EXPECT_EQ(grid->verticalHeader()->width(), 35);
    EXPECT_EQ(grid->horizontalHeader()->height(), 24);
    EXPECT_EQ(grid->columnWidth(0), 50);
    for (int c = 1; c < 10; ++c) EXPECT_EQ(grid->columnWidth(c), 90) << c;
    // The first two rows and the last one stand for the rest; the last is worked out anew each
    // time, as the number of rows changes between calls.
    for (int r : {0, 1, grid->model()->rowCount() - 1}) EXPECT_EQ(grid->rowHeight(r), 24) << r;
  };
  expectGridLayout();
  // An empty table shows 13 blank rows; the store behind it holds 14, because it counts the header
  // as row 0.
  EXPECT_EQ(grid->model()->rowCount(), 13);
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
  auto* delegate = dynamic_cast<HistoryCellDelegate*>(grid->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->drawingFont().families().first(), kFontSongTi);
  // The records' text is drawn by the delegate in a font of its own, set in points, while the
  // grid's font is set in pixels and stays as inherited. Changing one must not change the other.
  EXPECT_EQ(delegate->drawingFont().pointSize(), 15);
  EXPECT_EQ(delegate->drawingColour(), QColor(kColourBlue));
  // The grid's own font stays the window's.
  EXPECT_EQ(grid->font().pixelSize(), 11);

  std::array<int, 10> counts{};
  counts[2] = 3;
  linkUp(counts);
  auto* combo = child<QComboBox>("ComboBox1");
  combo->setFocus();
  // The selector starts at -1 with nothing chosen, so three steps down pass 0 and 1 and end at 2,
  // memory C.
  for (int i = 0; i < 3; ++i) QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(window->selectedMemoryText(), QStringLiteral("C"));
  QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
  for (int n = 1; n <= 3; ++n) answerRecord(n);
  EXPECT_EQ(window->statusText(), QStringLiteral("下载完成。"));
  QCoreApplication::sendPostedEvents();  // appended rows reach the view on the next turn
  // The three records replace the 13 blank rows instead of filling the first of them.
  ASSERT_EQ(grid->model()->rowCount(), 3);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(grid->model()->headerData(r - 1, Qt::Vertical).toString(), QString::number(r));
    EXPECT_EQ(grid->model()->index(r - 1, 0).data().toString(), QString::number(r));
    EXPECT_EQ(grid->model()->index(r - 1, 1).data().toString(), QStringLiteral("21-1-30"));
    EXPECT_EQ(grid->model()->index(r - 1, 9).data().toString(), QStringLiteral("Pass"));
  }
  // The store still answers for row 4, one past the last record, with that row's number, although
  // the view has three rows.
  EXPECT_EQ(window->cells().cell(0, 4), "4");
  expectGridLayout();

  QTest::mouseClick(child<QPushButton>("BitBtn3"), Qt::LeftButton);
  EXPECT_EQ(window->statusText(), QStringLiteral("  "));
  EXPECT_EQ(grid->model()->rowCount(), 13);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
  // A cleared cell holds one space and not an empty string, which matters to code that compares
  // the store's texts.
  EXPECT_EQ(grid->model()->index(2, 0).data().toString(), QStringLiteral(" "));
  expectGridLayout();
}

// The pixels of part of a grab of the grid; the grab is at the screen's pixel ratio.
QImage gridRegion(const QImage& shot, QRect r) {
  const qreal ratio = shot.devicePixelRatio();
  // With a pixel ratio of 2, a rectangle at (10, 20) of size 30 by 40 is cut out at (20, 40) with
  // size 60 by 80. Without the scaling the wrong part of the image would be compared.
  return shot.copy(QRect((r.topLeft() * ratio), r.size() * ratio));
}

TEST_F(WindowTest, HeaderRowAndNumberColumnStayInViewWhenTheRecordsScroll) {
  std::array<int, 10> counts{};
  // Sixty rows of 24 pixels need 1440, far more than the table's height of 450, so there has to be
  // something to scroll.
  counts[3] = 60;
  linkUp(counts);
  child<QComboBox>("ComboBox1")->setCurrentIndex(3);
  window->BitBtn1Click();
  for (int n = 1; n <= 60; ++n) answerRecord(n);
  // Appended rows are announced by a posted event. It is delivered first, and processEvents then
  // lets the view lay out and paint the rows before the first picture is taken.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();

  auto* grid = child<QTableView>("StringGrid1");
  QHeaderView* header = grid->horizontalHeader();
  QHeaderView* numbers = grid->verticalHeader();
  // The header row, corner included, in the grid's own coordinates.
  const QRect headerRow(grid->frameWidth(), grid->frameWidth(), numbers->width() + header->width(), header->height());
  const QRect corner(grid->frameWidth(), grid->frameWidth(), numbers->width(), header->height());
  const QImage top = grid->grab().toImage();

  grid->scrollToBottom();
  // Scrolled both ways, so that the corner and the number column are tested against sideways
  // movement too.
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  ASSERT_GT(grid->verticalScrollBar()->value(), 0) << "60 rows must not fit";
  const QImage end = grid->grab().toImage();

  // The header row is painted at its place exactly as before the scroll.
  EXPECT_EQ(gridRegion(end, headerRow), gridRegion(top, headerRow));
  EXPECT_EQ(gridRegion(end, corner), gridRegion(top, corner));
  EXPECT_TRUE(header->isVisible());
  EXPECT_TRUE(numbers->isVisible());
  // The number column scrolled with the records: the top visible row carries its number,
  // and the last record is in view with its number beside it.
  const int firstBody = grid->rowAt(0);
  ASSERT_GT(firstBody, 0);
  // The number header and the body must agree on which row is at the top; if they scrolled apart,
  // records would stand beside wrong numbers.
  EXPECT_EQ(numbers->logicalIndexAt(0), firstBody);
  EXPECT_EQ(grid->model()->headerData(firstBody, Qt::Vertical).toString(), QString::number(firstBody + 1));
  EXPECT_EQ(grid->model()->headerData(59, Qt::Vertical).toString(), QStringLiteral("60"));
  EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(59, 0))));
  // The first number cell under the header row, one row high. Its picture has to differ after the
  // scroll, which shows that the painted numbers moved and not just the model's answers.
  const QRect numberCell(grid->frameWidth(), grid->frameWidth() + header->height(), numbers->width(), 24);
  EXPECT_NE(gridRegion(end, numberCell), gridRegion(top, numberCell)) << "the number column did not scroll";

  // One table behind both: the store the export reads holds the header and 60 records.
  EXPECT_EQ(window->cells().rowCount(), 61);
  EXPECT_EQ(window->cells().cell(1, 0), "编号");
  EXPECT_EQ(window->cells().cell(0, 60), "60");
  EXPECT_EQ(window->cells().cell(1, 60), "60");
  window->SaveDateToExcel();
  ASSERT_EQ(opened.size(), 1u);
  window->BitBtn3Click();
  // Back to one header row and 13 blank rows in the store, and 13 rows in the model, whatever the
  // size of the download before.
  EXPECT_EQ(window->cells().rowCount(), 14);
  EXPECT_EQ(grid->model()->rowCount(), 13);
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
}

TEST_F(WindowTest, ClearStopsADownloadInHistoryModeAndDoesNothingLive) {
  std::array<int, 10> counts{};
  counts[0] = 3;
  linkUp(counts);
  child<QComboBox>("ComboBox1")->setCurrentIndex(0);
  window->BitBtn1Click();
  answerRecord(1);
  // One of three records is answered, so the download is still running when the clear comes. The
  // store then has two rows, the header and that record.
  ASSERT_EQ(window->controller().state().Reading, 1);
  ASSERT_EQ(window->cells().rowCount(), 2);

  window->findChild<QAction*>(QStringLiteral("Clear1"))->trigger();
  EXPECT_EQ(window->controller().state().Reading, 0);
  EXPECT_EQ(window->cells().rowCount(), 14);
  // A reply that was already on its way when the operator cleared the table. It must not be
  // entered, or a record would appear in the emptied table; row 2 therefore still has its blank.
  answerRecord(2);
  EXPECT_EQ(window->cells().rowCount(), 14);
  EXPECT_EQ(window->cells().cell(1, 2), " ");

  // Live mode: the menu item still works, and changes nothing.
  window->Button1Click();
  // Puts one record into the table by hand so that there is something a clear could remove. Two
  // rows and the 7 must still be there afterwards, along with the status text.
  window->ingrid(1, {QStringLiteral("7")});
  window->setStatusText(QStringLiteral("kept"));
  window->findChild<QAction*>(QStringLiteral("Clear1"))->trigger();
  EXPECT_EQ(window->statusText(), QStringLiteral("kept"));
  EXPECT_EQ(window->cells().rowCount(), 2);
  EXPECT_EQ(window->cells().cell(1, 1), "7");
}

TEST_F(WindowTest, SelectedCellOnScreenHasNoHighlight) {
  window->Button5Click();
  auto* grid = child<QTableView>("StringGrid1");
  // A colour that nothing else in the table uses, so a single pixel of it proves that a highlight
  // was painted.
  QPalette loud = grid->palette();
  loud.setColor(QPalette::Highlight, Qt::magenta);
  grid->setPalette(loud);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(3, 4));
  grid->selectionModel()->select(grid->model()->index(3, 4), QItemSelectionModel::Select);
  // The cell has to be really selected, or the absence of a highlight would say nothing about how
  // selected cells are drawn.
  ASSERT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(3, 4)));
  const QImage shot = grid->viewport()->grab().toImage();
  const QRect cell = grid->visualRect(grid->model()->index(3, 4));
  ASSERT_TRUE(cell.isValid());
  int white = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor px =
          shot.pixelColor(x * shot.width() / grid->viewport()->width(), y * shot.height() / grid->viewport()->height());
      ASSERT_NE(px, QColor(Qt::magenta)) << x << "," << y;
      white += px == QColor(Qt::white);
    }
  }
  // Not every pixel has to be white, which leaves room for lines and edges. For a rectangle of 90
  // by 24 the limit is 2160 * 9 / 10, so more than 1944 pixels must be white.
  EXPECT_GT(white, cell.width() * cell.height() * 9 / 10);
}

TEST_F(WindowTest, HelpBoxHasItsCaptionAndThreeLines) {
  QTest::mouseClick(child<QPushButton>("BitBtn4"), Qt::LeftButton);
  window->findChild<QAction*>(QStringLiteral("About1"))->trigger();
  // One box from the button and one from the menu item; the loop then holds both to the same kind,
  // caption and text.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  const QString expected =
      QStringLiteral("Varnodek上位机 V1.1 \r如需帮助，请联系我司技术支持！\r感谢您使用我们的产品。");
  for (const auto& box : dialogs.boxes) {
    EXPECT_EQ(box.kind, RecordingDialogs::Box::Kind::Message);
    EXPECT_EQ(box.caption, QStringLiteral("帮助"));
    EXPECT_EQ(box.text, expected);
  }
  // The text carries carriage returns between its lines, and displayText turns them into line
  // feeds for the screen. The blank before the first break belongs to the text and has to survive,
  // as the next check shows.
  const QStringList shown = MessageBoxDialogs::displayText(expected).split(QLatin1Char('\n'));
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0], QStringLiteral("Varnodek上位机 V1.1 "));
  EXPECT_EQ(shown[2], QStringLiteral("感谢您使用我们的产品。"));
}

TEST_F(WindowTest, ExportWritesANewWorkbookEachTimeAndShowsIt) {
  QTest::mouseClick(child<QPushButton>("BitBtn2"), Qt::LeftButton);  // disabled: nothing
  EXPECT_TRUE(opened.empty());

  // The menu item saves even in live mode, where the button for it is disabled.
  window->findChild<QAction*>(QStringLiteral("read1"))->trigger();
  ASSERT_EQ(opened.size(), 1u);
  const std::filesystem::path first = window->exportFolder() / "Data1.xlsx";
  EXPECT_EQ(opened[0], QString::fromStdString(first.string()));
  EXPECT_TRUE(std::filesystem::is_regular_file(first));
  EXPECT_EQ(window->lastWorkbook(), QString::fromStdString(first.string()));
  EXPECT_TRUE(dialogs.boxes.empty());

  window->Button5Click();
  QTest::mouseClick(child<QPushButton>("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2u);
  // Data1.xlsx is still there, so the second export takes the next number and does not write over
  // it. lastWorkbook follows to the newer file.
  const std::filesystem::path second = window->exportFolder() / "Data2.xlsx";
  EXPECT_EQ(opened[1], QString::fromStdString(second.string()));
  EXPECT_EQ(window->lastWorkbook(), QString::fromStdString(second.string()));
}

TEST_F(WindowTest, ExportWithNoViewerNamesTheSavedFile) {
  // The file is written before a viewer is asked to open it, so a failed opener does not undo the
  // export. The path goes to the status bar and no box interrupts.
  openerSucceeds = false;
  window->SaveDateToExcel();
  const std::filesystem::path file = window->exportFolder() / "Data1.xlsx";
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_TRUE(window->statusText().contains(QString::fromStdString(file.string())));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, ExportThatCannotWriteSaysSoAndChangesNothing) {
  // The folder's place is taken by a plain file, so nothing can be created there.
  { std::ofstream(window->exportFolder()) << "not a folder"; }
  window->SaveDateToExcel();
  EXPECT_TRUE(opened.empty());
  // A failed export must not leave the name of a file that was never written.
  EXPECT_EQ(window->lastWorkbook(), QString());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const auto& box = dialogs.boxes[0];
  EXPECT_EQ(box.kind, RecordingDialogs::Box::Kind::Message);
  EXPECT_EQ(box.caption, QStringLiteral("Project"));
  // The first line is the fixed message. The cause follows on a line of its own and has to name
  // the folder, so that the operator can tell which place could not be written.
  const QStringList lines = MessageBoxDialogs::displayText(box.text).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL"));
  EXPECT_TRUE(lines[1].contains(QString::fromStdString(window->exportFolder().string()))) << lines[1].toStdString();
}

TEST_F(WindowTest, PortTooltipNamesTheDeviceAndTheOpenError) {
  comm.setDevicePath("/dev/ttyUSB0");
  comm.setOpenError("Permission denied");
  comm.refuseAllOpens();
  window->controller().ComFindTimer();
  auto* edit = child<QLineEdit>("Edit1");
  // The port's name is shown even though opening it was refused, with a leading blank as part of
  // the text.
  EXPECT_EQ(edit->text(), QStringLiteral(" COM1"));
  EXPECT_TRUE(edit->toolTip().contains(QStringLiteral("/dev/ttyUSB0")));
  EXPECT_TRUE(edit->toolTip().contains(QStringLiteral("Permission denied")));

  window->setPortDetails(QString(), QString());
  // With empty details the old error must vanish, but the tip falls back to some text and does not
  // stay blank.
  EXPECT_FALSE(edit->toolTip().isEmpty());
  EXPECT_FALSE(edit->toolTip().contains(QStringLiteral("Permission denied")));
}

// Records how many times the port had been stopped when the window's close began and
// when the window went away.
class CloseRecorder : public QObject {
 public:
  explicit CloseRecorder(FakeComm& comm) : comm_(comm) {}
  // -1 means that the event has not been seen. The test for a negative value lets the first close
  // and the first hide count, so later ones cannot overwrite them.
  int stopsAtClose = -1;
  int stopsAtHide = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close && stopsAtClose < 0) stopsAtClose = comm_.stopCount;
    if (event->type() == QEvent::Hide && stopsAtHide < 0) stopsAtHide = comm_.stopCount;
    // The event goes on to the window, which must still handle its close; the recorder just looks
    // on before the window does.
    return false;
  }

 private:
  FakeComm& comm_;
};

// One way to leave the program, with the number of port stops expected when the window's close
// event arrives. The action is a plain function pointer, so the lambdas given for it may not
// capture anything.
struct ExitWay {
  const char* name;
  void (*leave)(TForm1& window);
  // 退出 closes the port before it closes the window; the frame's close button is the
  // close itself, so the port goes while it is handled.
  int stopsAtClose;
  // googletest finds this function by the argument's type and uses it to print the parameter by
  // name in its messages.
  friend void PrintTo(const ExitWay& w, std::ostream* os) { *os << w.name; }
};

class Exit : public WindowTest, public ::testing::WithParamInterface<ExitWay> {};

TEST_P(Exit, DuringADownload_ClosesThePortOnceAndFirst_AndLeavesNothingRunning) {
  HostController& c = window->controller();
  // Gives memory C three records and the others none. One record is answered below, so the
  // download cannot finish by itself.
  linkUp({0, 0, 3});
  // A live reading being watched, a clock set still timing, and a download stalled on record 2.
  c.comunicationTimer();
  comm.push(encodeLiveReply(1, LiveFields{123, 0, 4000, 3, 250, 1}));
  window->Button2Click();
  auto* combo = child<QComboBox>("ComboBox1");
  combo->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, so the signal is sent by hand to make this count as
  // the operator's choice.
  emit combo->activated(2);
  window->BitBtn1Click();
  answerRecord(1);
  ASSERT_EQ(c.state().Reading, 1);
  const std::vector<QTimer*> timers = {&c.ComFind(), &c.comunication(), &c.Readdata(), &c.SetTimeError(),
                                       &c.liveWatch()};
  // These three must be running now. If one had never started, finding it stopped at the end would
  // prove nothing.
  for (const QTimer* t : {&c.Readdata(), &c.SetTimeError(), &c.liveWatch()}) ASSERT_TRUE(t->isActive());

  // Forgets the traffic of the setup, so that what the port records from here on comes from
  // leaving.
  comm.clearRecords();
  CloseRecorder recorder(comm);
  window->installEventFilter(&recorder);
  GetParam().leave(*window);
  window->removeEventFilter(&recorder);

  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(comm.stopCount, 1);
  EXPECT_EQ(recorder.stopsAtClose, GetParam().stopsAtClose);
  // By the time the window is hidden the port is closed in each of the three ways; they differ in
  // whether that happened before the close event.
  EXPECT_EQ(recorder.stopsAtHide, 1) << "the window went before the port";
  ASSERT_FALSE(comm.events.empty());
  EXPECT_EQ(comm.events.back().kind, FakeComm::Event::Kind::Stop) << "nothing is written after the port is closed";
  for (std::size_t i = 0; i < timers.size(); ++i) EXPECT_FALSE(timers[i]->isActive()) << "timer " << i;
}

// The last value of each entry is stopsAtClose. The button and the menu item stop the port first,
// so the recorder finds 1; a direct close() reaches the recorder before the window has handled it,
// so it finds 0. The final lambda turns the entry's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Ways, Exit,
    ::testing::Values(ExitWay{"Button",
                              [](TForm1& w) {
                                auto* b = w.findChild<QPushButton*>(QStringLiteral("BitBtn5"));
                                ASSERT_NE(b, nullptr);
                                QTest::mouseClick(b, Qt::LeftButton);
                              },
                              1},
                      ExitWay{"Menu", [](TForm1& w) { w.findChild<QAction*>(QStringLiteral("Exit2"))->trigger(); }, 1},
                      ExitWay{"TitleBar", [](TForm1& w) { w.close(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, FastReadItem_OffByDefault_RememberedAndUsedByTheNextDownload) {
  auto* item = child<QAction>("FastReadItem");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("快速读取"));
  EXPECT_EQ(item->parent(), window->menuBar()->actions().value(1)->menu());
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(window->controller().fastDownload());

  std::array<int, 10> counts{};
  counts[2] = 2;
  linkUp(counts);
  auto* selector = child<QComboBox>("ComboBox1");
  selector->setCurrentIndex(2);
  window->ComboBox1Change();
  window->BitBtn1Click();
  // No reply length was announced to the port for this download. The fast mode does announce one,
  // the size of a record, and that is how the two are told apart here.
  EXPECT_EQ(comm.expected, std::nullopt) << "the classic pace is the default";

  item->trigger();
  EXPECT_TRUE(window->controller().fastDownload());
  // The switch takes effect when a download starts, so a new one is begun; the first one was left
  // without an answer.
  window->BitBtn1Click();
  EXPECT_EQ(comm.expected, layout::record::kSize);

  // A window started later with the same settings has it on.
  FakeComm other;
  const auto again = windowWithTheSameSettings(other);
  EXPECT_TRUE(again->findChild<QAction*>(QStringLiteral("FastReadItem"))->isChecked());
  EXPECT_TRUE(again->controller().fastDownload());
}

TEST(WindowOwnPort, BuildsWithTheRealSerialPortAndGoesAwayCleanly) {
  RecordingDialogs dialogs;
  WindowSeams seams;
  // No port is given in the seams, so the window makes its own. The dialogs are still replaced,
  // because a real box would wait for somebody to close it.
  seams.dialogs = &dialogs;
  auto window = std::make_unique<TForm1>(std::move(seams));
  // The controller on a thread of its own: asked there.
  ASSERT_TRUE(window->link().ownThread());
  // The controller belongs to the other thread, so its state is not read directly: query runs the
  // function over there and brings back the answer.
  EXPECT_TRUE(window->link().query([](HostController& c) { return c.ComFind().isActive(); }));
  EXPECT_FALSE(window->exportFolder().empty());
  window->link().run([](HostController& c) { c.ComFind().stop(); });
  // Taken down inside the test body, so that a thread or port that does not end properly shows up
  // in this test, while the dialogs it points to still exist.
  window.reset();
}

}  // namespace
}  // namespace varnodek::testing
