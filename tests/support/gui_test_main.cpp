// Test runner for the suites that paint without windows (labels, reports): one
// QGuiApplication on the offscreen platform for the whole run, as the command line makes
// its PDFs.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "report/pdf_publish.h"

int main(int argc, char** argv) {
  varnodek::report::useOffscreenPlatform();
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
