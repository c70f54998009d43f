// Test runner for the suites that build windows: one HostApplication for the whole run, on
// the offscreen platform unless a display is asked for.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "ui/host_application.h"

int main(int argc, char** argv) {
  // Test discovery runs the binary without the tests' environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  varnodek::HostApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
