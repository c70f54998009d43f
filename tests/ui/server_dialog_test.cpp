// The 数据库服务器 dialog: the fields stored on 确定 and read back (never a password), the
// bench's UUID made once and kept, bad fields said instead of stored, and 测试连接 saying in
// one line why a real connect failed, without holding up the window.
#include "ui/server_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <thread>

#include "records/server_settings.h"
#include "support/loopback_socket.h"
#include "support/qstring_print.h"
#include "window_fixture.h"

namespace varnodek::testing {

namespace {

// Each test gets its own INI file in a temporary directory, and the dialogs under test read and
// write it through one shared QSettings. Tests fill fields by object name, call accept() or run a
// connection trial, then check the result line or load the settings back. Trials run for real
// against a loopback port that refuses, except one that is replaced through the seams to control
// when it ends. The last tests use the main window's fixture instead, following a saved server
// from the dialog to the forwarder and its panel.
class ServerDialogTest : public ::testing::Test {
 protected:
  QString settingsPath() const { return dir.filePath(QStringLiteral("varnodek.conf")); }
  std::unique_ptr<ServerDialog> open(ServerDialogSeams seams = {}) {
    return std::make_unique<ServerDialog>(settings, std::move(seams));
  }
  // ASSERT_NE needs a function returning void, and it leaves only this helper: a misspelt name
  // marks the test failed and skips setText on the null pointer, but the test goes on.
  void type(ServerDialog& dialog, const char* name, const QString& text) {
    QLineEdit* edit = dialog.field(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
  }
  // Waits for the trial's thread (not a timer tick: the connect itself).
  QString tested(ServerDialog& dialog) {
    // The spy must exist before the click. An answer given during click() is already in it, and
    // wait() counts only later signals, so waiting without the isEmpty() check would sit out the
    // full 15 s and fail.
    QSignalSpy finished(&dialog, &ServerDialog::testFinished);
    dialog.testButton()->click();
    if (finished.isEmpty()) {
      EXPECT_TRUE(finished.wait(15000));
    }
    return dialog.resultText();
  }

  QTemporaryDir dir;
  // Declared after dir because its initialiser asks dir for the path. Members are destroyed in
  // reverse, so the settings are written out before the directory is removed.
  QSettings settings{settingsPath(), QSettings::IniFormat};
};

TEST_F(ServerDialogTest, FieldsAreStoredOnOkAndReadBackWithoutAPassword) {
  auto dialog = open();
  type(*dialog, "ServerHost", QStringLiteral("db1.example"));
  type(*dialog, "ServerPort", QStringLiteral("5433"));
  type(*dialog, "ServerDatabase", QStringLiteral("varnodek"));
  type(*dialog, "ServerUser", QStringLiteral("bench"));
  type(*dialog, "ServerPassfile", QStringLiteral("/etc/varnodek/pgpass"));
  dialog->sslModeBox()->setCurrentText(QStringLiteral("verify-full"));
  // The outer spaces are there to be trimmed: "  工位 3 " comes back as "工位 3", its inner space
  // kept.
  type(*dialog, "BenchName", QStringLiteral("  工位 3 "));
  QSignalSpy changed(dialog.get(), &ServerDialog::settingsChanged);
  dialog->accept();
  EXPECT_EQ(changed.size(), 1);

  // A second QSettings on the same file sees the first one's changes at once within a process, so
  // no sync() is needed here.
  QSettings again(settingsPath(), QSettings::IniFormat);
  const BenchServerSettings read = loadServerSettings(again);
  EXPECT_EQ(read.server.host, "db1.example");
  EXPECT_EQ(read.server.port, "5433");
  EXPECT_EQ(read.server.database, "varnodek");
  EXPECT_EQ(read.server.user, "bench");
  EXPECT_EQ(read.server.passfile, "/etc/varnodek/pgpass");
  EXPECT_EQ(read.server.sslmode, "verify-full");
  EXPECT_EQ(read.benchName, QStringLiteral("工位 3"));
  // Only key names are checked, in any letter case; a key for the passfile does not match
  // "password".
  for (const QString& key : again.allKeys())
    EXPECT_FALSE(key.contains(QStringLiteral("password"), Qt::CaseInsensitive)) << key.toStdString();

  // Opened again, the dialog shows what was stored.
  auto reopened = open();
  EXPECT_EQ(reopened->field("ServerHost")->text(), QStringLiteral("db1.example"));
  EXPECT_EQ(reopened->sslModeBox()->currentText(), QStringLiteral("verify-full"));
  EXPECT_EQ(reopened->field("BenchName")->text(), QStringLiteral("工位 3"));
}

TEST_F(ServerDialogTest, TheBenchIdIsMadeOnceAndKept) {
  // Loading from an empty file is what makes the ID. It must also store it, or the second
  // QSettings below would be given a different one.
  const QString first = loadServerSettings(settings).benchId;
  // QUuid::fromString returns the null UUID for text it can't parse, so not null means well
  // formed.
  EXPECT_FALSE(QUuid::fromString(first).isNull()) << first.toStdString();
  {
    QSettings again(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(loadServerSettings(again).benchId, first);
  }
  auto dialog = open();
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("BenchId"))->text(), first);
  type(*dialog, "BenchName", QStringLiteral("bench 7"));
  dialog->accept();
  EXPECT_EQ(loadServerSettings(settings).benchId, first) << "saving keeps the ID";
  // An ID edited into something that is no UUID is made anew, not sent.
  settings.setValue(QStringLiteral("bench/id"), QStringLiteral("x'; DROP"));
  const QString remade = loadServerSettings(settings).benchId;
  EXPECT_FALSE(QUuid::fromString(remade).isNull()) << remade.toStdString();
  EXPECT_NE(remade, first);
}

TEST_F(ServerDialogTest, BadFieldsAreSaidAndNotStored) {
  auto dialog = open();
  type(*dialog, "ServerHost", QStringLiteral("db1"));
  // Above 65535, the highest TCP port. The host is good, so its absence from the settings below
  // shows that one bad field holds back all of them.
  type(*dialog, "ServerPort", QStringLiteral("99999"));
  dialog->accept();
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(dialog->resultText().startsWith(QStringLiteral("设置有误"))) << dialog->resultText().toStdString();
  EXPECT_FALSE(settings.contains(QStringLiteral("server/host")));
  // Cleared so that 99999 can't cause the second refusal; the name of spaces, empty once trimmed,
  // is then the field at fault.
  type(*dialog, "ServerPort", QString());
  type(*dialog, "BenchName", QStringLiteral("   "));
  dialog->accept();
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(settings.contains(QStringLiteral("server/host")));
}

TEST_F(ServerDialogTest, TestConnectionSaysWhatFailedInOneLine) {
  // Must outlive the trials: while it holds the port, no other program can listen there and turn
  // the refusal into an answer.
  const LoopbackSocket refusing(false);  // bound, not listening: refused
  ASSERT_NE(refusing.port(), 0);
  auto dialog = open();
  EXPECT_TRUE(tested(*dialog).startsWith(QStringLiteral("未设置主机"))) << dialog->resultText().toStdString();

  type(*dialog, "ServerHost", QStringLiteral("127.0.0.1"));
  type(*dialog, "ServerPort", QString::number(refusing.port()));
  type(*dialog, "ServerDatabase", QStringLiteral("x"));
  type(*dialog, "ServerUser", QStringLiteral("x"));
  dialog->sslModeBox()->setCurrentText(QStringLiteral("disable"));
  const QString refused = tested(*dialog);
  EXPECT_TRUE(refused.startsWith(QStringLiteral("服务器拒绝连接"))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(QLatin1Char('\n'))) << refused.toStdString();
  EXPECT_TRUE(dialog->testButton()->isEnabled());

  // The .invalid domain is reserved never to resolve, so the lookup fails on any network.
  type(*dialog, "ServerHost", QStringLiteral("no-such-host.invalid"));
  const QString unknown = tested(*dialog);
  EXPECT_TRUE(unknown.startsWith(QStringLiteral("找不到服务器主机"))) << unknown.toStdString();
  EXPECT_FALSE(settings.contains(QStringLiteral("server/host"))) << "a test stores nothing";
}

TEST_F(ServerDialogTest, ADialogClosedWhileItsTrialRunsIsNotTouchedByTheAnswer) {
  std::atomic<bool> release{false};
  std::atomic<bool> returned{false};
  ServerDialogSeams seams;
  // Holds the trial open until release is set. It captures the test's locals by reference, so the
  // test waits for returned before it ends.
  seams.trial = [&](const std::string&) {
    while (!release) std::this_thread::yield();
    returned = true;
    return log::pg::ConnectionTrial{log::pg::ServerProblem::kNoAnswer, "no answer", 0};
  };
  auto dialog = open(std::move(seams));
  type(*dialog, "ServerHost", QStringLiteral("db1"));
  dialog->testButton()->click();
  // Reached only because the trial runs on another thread; on this one, click() would spin forever
  // with release still false.
  EXPECT_TRUE(dialog->testing());
  EXPECT_FALSE(dialog->testButton()->isEnabled());
  // Destroyed before release is set, so the answer can't arrive while the dialog lives. A
  // destructor that waited for the trial would hang here.
  dialog.reset();
  release = true;
  // The thread ends and deletes itself; its answer finds no dialog to show in.
  QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
  QCoreApplication::processEvents();
}

TEST_F(WindowTest, ServerItemOpensOneDialog) {
  QAction* item = child<QAction>("ServerItem");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("数据库服务器…"));
  item->trigger();
  ServerDialog* first = window->serverDialog();
  ASSERT_NE(first, nullptr);
  // trigger() has returned with the dialog still showing, so it does not block the window as a
  // modal exec() would.
  EXPECT_TRUE(first->isVisible());
  item->trigger();
  EXPECT_EQ(window->serverDialog(), first);
}

TEST_F(WindowTest, WithoutAServerNothingForwardsAndThePanelIsHidden) {
  EXPECT_FALSE(window->forwarding());
  EXPECT_FALSE(window->serverPanel()->isVisible());
}

TEST_F(WindowTest, AServerSetInTheDialogStartsTheForwarderBesideTheInstrumentsMessages) {
  const LoopbackSocket refusing(false);  // bound, not listening: refused
  ASSERT_NE(refusing.port(), 0);
  window->openServerDialog();
  ServerDialog* dialog = window->serverDialog();
  dialog->field("ServerHost")->setText(QStringLiteral("127.0.0.1"));
  dialog->field("ServerPort")->setText(QString::number(refusing.port()));
  dialog->field("ServerDatabase")->setText(QStringLiteral("x"));
  dialog->sslModeBox()->setCurrentText(QStringLiteral("disable"));
  dialog->accept();
  // Checked with no event loop turn in between: the forwarder must already be started when
  // accept() returns.
  ASSERT_TRUE(window->forwarding());
  // Kept to the end of the test, so the window has to show and hide this one label rather than
  // make a new one.
  QLabel* panel = window->serverPanel();
  EXPECT_TRUE(panel->isVisible());
  // The forwarder's thread finds the server away; the panel's tick says so.
  QTRY_VERIFY_WITH_TIMEOUT((window->serverStatusTick(), panel->toolTip().startsWith(QStringLiteral("服务器拒绝连接"))),
                           10000);
  EXPECT_EQ(panel->text(), QStringLiteral("服务器离线，0 条待上传"));
  window->setStatusText(QStringLiteral("已连接"));
  EXPECT_EQ(window->statusText(), QStringLiteral("已连接"));
  EXPECT_EQ(panel->text(), QStringLiteral("服务器离线，0 条待上传")) << "the instrument's messages leave it alone";

  // The server taken out again: the forwarder stops and the panel goes.
  window->openServerDialog();
  // An empty host is the off switch: it is accepted, not refused as a bad field, even with the
  // port and database still filled in.
  window->serverDialog()->field("ServerHost")->setText(QString());
  window->serverDialog()->accept();
  EXPECT_FALSE(window->forwarding());
  EXPECT_FALSE(panel->isVisible());
}

}  // namespace

}  // namespace varnodek::testing
