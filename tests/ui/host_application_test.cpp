// The application object: an exception escaping an event handler is shown in an error
// box captioned "Project" and the event loop carries on.
#include "ui/host_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>

#include "ui/main_window.h"
#include "ui/recording_dialogs.h"

namespace varnodek::testing {
namespace {

HostApplication& app() { return *static_cast<HostApplication*>(QCoreApplication::instance()); }

class NotifyTest : public ::testing::Test {
 protected:
  NotifyTest() { app().setDialogs(&dialogs); }
  ~NotifyTest() override { app().setDialogs(nullptr); }
  RecordingDialogs dialogs;
};

TEST_F(NotifyTest, ThrowingHandlersAreShownAndTheProgramCarriesOn) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    QString expected;
  };
  const Case cases[] = {
      {"std exception", [] { throw std::runtime_error("Excel.Application: 无法启动"); },
       QStringLiteral("Excel.Application: 无法启动")},
      {"anything else", [] { throw 42; }, QStringLiteral("未知错误")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.boxes.clear();
    // Queued, so the slot runs from the event loop as a handler would. (A throw inside
    // Qt's own mouse handling skips some of Qt's clean-up; the box and the carrying on
    // are the same.)
    QObject context;
    QPushButton thrower;
    QObject::connect(&thrower, &QPushButton::clicked, &context, c.thrower, Qt::QueuedConnection);
    int afterwards = 0;
    QPushButton normal;
    QObject::connect(
        &normal, &QPushButton::clicked, &context, [&] { ++afterwards; }, Qt::QueuedConnection);

    thrower.click();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, RecordingDialogs::Box::Kind::Critical);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Project"));
    EXPECT_EQ(dialogs.boxes[0].text, c.expected);

    // The same button and others keep working.
    normal.click();
    thrower.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(afterwards, 1);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
  }
}

TEST_F(NotifyTest, ThrowingTimerTickInTheEventLoopIsShown) {
  bool later = false;
  QTimer::singleShot(0, [] { throw std::logic_error("tick failed"); });
  QTimer::singleShot(0, [&] { later = true; });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("tick failed"));
  EXPECT_TRUE(later);
}

TEST_F(NotifyTest, ThrowOnTheLinksThreadIsShownByTheWindowsThreadAndThatThreadCarriesOn) {
  QThread link;
  link.start();
  QObject onLink;
  onLink.moveToThread(&link);
  std::atomic<bool> later = false;
  QTimer::singleShot(0, &onLink, [] { throw std::runtime_error("line handler failed"); });
  QTimer::singleShot(0, &onLink, [&] { later = true; });
  // The box is opened here, by this thread's event loop, never by the other thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 10000));
  EXPECT_EQ(dialogs.boxes[0].kind, RecordingDialogs::Box::Kind::Critical);
  EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("line handler failed"));
  EXPECT_TRUE(dialogs.boxes[0].onWindowThread);
  EXPECT_TRUE(QTest::qWaitFor([&] { return later.load(); }, 10000));
  link.quit();
  link.wait();
}

// A box opened for one error that triggers another error is not stacked on top.
class ReentrantDialogs : public RecordingDialogs {
 public:
  void critical(QWidget* parent, const QString& caption, const QString& text) override {
    RecordingDialogs::critical(parent, caption, text);
    QEvent event(QEvent::User);
    struct Thrower : QObject {
      bool event(QEvent*) override { throw std::runtime_error("again"); }
    } thrower;
    QCoreApplication::sendEvent(&thrower, &event);
  }
};

TEST(Notify, ErrorWhileTheBoxIsOpenDoesNotOpenAnother) {
  ReentrantDialogs dialogs;
  app().setDialogs(&dialogs);
  struct Thrower : QObject {
    bool event(QEvent*) override { throw std::runtime_error("first"); }
  } thrower;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&thrower, &event);
  app().setDialogs(nullptr);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("first"));
}

}  // namespace
}  // namespace varnodek::testing

namespace varnodek {
namespace {

TEST(ProgramIcon, EveryRenderedSizeIsThereAndTheWindowShowsIt) {
  const QIcon icon = programIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QPixmap p = icon.pixmap(size, size);
    ASSERT_FALSE(p.isNull()) << size;
    EXPECT_EQ(p.width(), size);
    // The drawing's dark blue face, not an empty square.
    EXPECT_GT(qAlpha(p.toImage().pixel(size / 2, size / 8)), 200) << size;
  }
  TForm1 window;
  EXPECT_EQ(window.windowIcon().availableSizes().size(), 6);
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 6);
}

}  // namespace
}  // namespace varnodek
