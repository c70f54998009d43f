// Test runner for the suites that build windows: one HostApplication for the whole run, on
// the offscreen platform unless a display is asked for, with the user's settings and
// measurement log replaced by a folder of the run's own.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include "ui/host_application.h"

int main(int argc, char** argv) {
  // Test discovery runs the binary without the tests' environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Before anything reads them: settings paths are fixed at first use.
  QTemporaryDir home;
  if (home.isValid()) {
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
  }
  varnodek::HostApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
