// The command line's way to PDFs: a program linked with Qt Gui and not Qt Widgets makes a
// labels PDF without a display, even when the environment names a desktop platform.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "support/pdf_tools.h"
#include "support/program_run.h"

namespace varnodek::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> bareEnvironment(const QTemporaryDir& home, std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.path().toStdString(),
                                  "XDG_RUNTIME_DIR=" + home.path().toStdString(), "LANG=C.UTF-8"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

struct EnvCase {
  const char* name;
  std::vector<std::string> extra;
};

class OffscreenPdf : public ::testing::TestWithParam<EnvCase> {};

TEST_P(OffscreenPdf, LabelsPdfIsMadeWithoutADisplay) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string out = (fs::path(dir.path().toStdString()) / "labels.pdf").string();
  const std::vector<std::string> env = bareEnvironment(dir, GetParam().extra);
  const ProgramOutput run =
      runProgram(VARNODEK_LABELS_PDF_PROBE, {out, "label-29x90mm", "B01-0001", "B01-0002"}, {true, &env});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(pdfInfo(out).pages, 2);
  const std::string text = pdfText(out);
  EXPECT_NE(text.find("B01-0002"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, OffscreenPdf,
    ::testing::Values(EnvCase{"NoDisplayNoPlatform", {}},
                      // A desktop's setting where there is no desktop: it would stop a
                      // QGuiApplication on the xcb platform.
                      EnvCase{"DesktopPlatformWithoutItsDisplay", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:9876"}},
                      EnvCase{"WaylandNamed", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=none"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffscreenPdf, TheProgramLinksNoWidgets) {
  const ProgramOutput run = runProgram(VARNODEK_READELF, {"-d", VARNODEK_LABELS_PDF_PROBE}, {true, nullptr});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("libQt6Gui"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("libQt6Widgets"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("libQt6PrintSupport"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace varnodek::testing
