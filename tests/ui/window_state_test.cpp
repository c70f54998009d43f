// The 电池分选 and 测量记录 windows remember their size, place and splitters in the program's
// settings file: after a restart they open as they were closed; a stored state that does not
// fit is ignored and the window opens as made.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QVariant>
#include <functional>
#include <map>
#include <tuple>

#include "ui/log_window.h"
#include "ui/workbench_window.h"
#include "window_fixture.h"

namespace varnodek::testing {
namespace {

struct ToolWindow {
  const char* name;
  const char* item;          // its 工具 menu item
  const char* settingsName;  // its part of the settings: window/<name>/...
  std::function<QWidget*(TForm1&)> get;
  std::vector<const char*> splitters;
};

void PrintTo(const ToolWindow& w, std::ostream* os) { *os << w.name; }

const ToolWindow kWorkbench{"Workbench",
                            "WorkbenchItem",
                            "workbench",
                            [](TForm1& f) -> QWidget* { return f.workbench(); },
                            {"TableSideSplitter", "TablePlotsSplitter"}};
const ToolWindow kLog{"Log",
                      "LogWindowItem",
                      "log",
                      [](TForm1& f) -> QWidget* { return f.logWindow(); },
                      {"LogSplitter", "DetailSplitter"}};

struct Shape {
  QSize size;
  QPoint place;
  std::map<QString, QList<int>> splitters;
};

class WindowStateTest : public WindowTest {
 protected:
  // The restarted window talks to this fixture's port: it goes before the port does.
  ~WindowStateTest() override { window.reset(); }

  QWidget* open(TForm1& form, const ToolWindow& tool) {
    form.findChild<QAction*>(QString::fromLatin1(tool.item))->trigger();
    QWidget* w = tool.get(form);
    EXPECT_NE(w, nullptr);
    QCoreApplication::processEvents();
    return w;
  }

  static QSplitter* splitter(QWidget* w, const char* name) {
    auto* s = w->findChild<QSplitter*>(QString::fromLatin1(name));
    EXPECT_NE(s, nullptr) << name;
    return s;
  }

  static Shape shapeOf(QWidget* w, const ToolWindow& tool) {
    Shape shape{w->size(), w->pos(), {}};
    for (const char* name : tool.splitters) shape.splitters[QString::fromLatin1(name)] = splitter(w, name)->sizes();
    return shape;
  }

  void close(QWidget* w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The operator's restart: this window gone (its settings written), then a new one on
  // the same settings file.
  void quit() { window.reset(); }
  void startAgain() { window = windowWithTheSameSettings(otherComm_); }

  static void expectSplitters(QWidget* w, const Shape& want) {
    for (const auto& [name, sizes] : want.splitters)
      EXPECT_EQ(splitter(w, name.toLatin1().constData())->sizes(), sizes) << name.toStdString();
  }

 private:
  FakeComm otherComm_;
};

class RememberedWindow : public WindowStateTest, public ::testing::WithParamInterface<ToolWindow> {};

TEST_P(RememberedWindow, OpensAfterARestartAsItWasClosed) {
  const ToolWindow& tool = GetParam();
  QWidget* w = open(*window, tool);
  ASSERT_NE(w, nullptr);
  w->resize(1300, 780);
  w->move(60, 45);
  QCoreApplication::processEvents();
  // Each splitter's first pane made a quarter of it: far from where it starts.
  for (const char* name : tool.splitters) {
    QSplitter* s = splitter(w, name);
    const QList<int> sizes = s->sizes();
    int total = 0;
    for (int size : sizes) total += size;
    QList<int> moved(sizes.size(), 0);
    moved[0] = total / 4;
    moved[sizes.size() - 1] += total - total / 4;
    s->setSizes(moved);
  }
  QCoreApplication::processEvents();
  const Shape left = shapeOf(w, tool);
  ASSERT_EQ(left.size, QSize(1300, 780));
  close(w);

  quit();
  startAgain();
  QWidget* again = open(*window, tool);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->size(), left.size);
  EXPECT_EQ(again->pos(), left.place);
  expectSplitters(again, left);
  close(again);
}

INSTANTIATE_TEST_SUITE_P(ToolWindows, RememberedWindow, ::testing::Values(kWorkbench, kLog),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what the settings file may hold instead ---

struct BadState {
  const char* name;
  // What the file holds for a splitter of this orientation (and for the geometry).
  std::function<QVariant(Qt::Orientation)> value;
};

void PrintTo(const BadState& b, std::ostream* os) { *os << b.name; }

// A real splitter's state, of the other orientation, its panes at other sizes.
QVariant turnedAround(Qt::Orientation o) {
  QSplitter s(o == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal);
  s.addWidget(new QLabel);
  s.addWidget(new QLabel);
  s.resize(400, 400);
  s.setSizes({50, 350});
  return s.saveState();
}

class IgnoredState : public WindowStateTest, public ::testing::WithParamInterface<std::tuple<ToolWindow, BadState>> {};

TEST_P(IgnoredState, WindowOpensAsMade) {
  const auto& [tool, bad] = GetParam();
  QWidget* w = open(*window, tool);
  ASSERT_NE(w, nullptr);
  const Shape made = shapeOf(w, tool);
  std::map<const char*, Qt::Orientation> orientation;
  for (const char* name : tool.splitters) orientation[name] = splitter(w, name)->orientation();
  close(w);
  quit();
  {
    QSettings file(dir.filePath(QStringLiteral("varnodek.conf")), QSettings::IniFormat);
    const QString group = QStringLiteral("window/%1/").arg(QString::fromLatin1(tool.settingsName));
    file.setValue(group + QStringLiteral("geometry"), bad.value(Qt::Horizontal));
    for (const char* name : tool.splitters)
      file.setValue(group + QString::fromLatin1(name), bad.value(orientation[name]));
  }

  startAgain();
  QWidget* again = open(*window, tool);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->size(), made.size);
  expectSplitters(again, made);
  close(again);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IgnoredState,
    ::testing::Combine(
        ::testing::Values(kWorkbench, kLog),
        ::testing::Values(BadState{"Garbage",
                                   [](Qt::Orientation) { return QVariant(QByteArray("not a saved state")); }},
                          BadState{"Text", [](Qt::Orientation) { return QVariant(QStringLiteral("900x600")); }},
                          BadState{"Empty", [](Qt::Orientation) { return QVariant(QByteArray()); }},
                          BadState{"AnotherSplittersState", turnedAround})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

}  // namespace
}  // namespace varnodek::testing
