// The host as the operator runs it (the window, the real serial port, the real log and
// profiles), with the sorting workbench opened from its menu at a 250 ms poll. It prints
// "captured ID GRADE R" for each cell the table shows, "offered TEXT" and a "session NAME (N
// cells ...)" line a session offered when the resume bar shows, and with --resume takes the
// newest offer up and prints "resumed N" and "cell ID GRADE R"
// for each cell brought back, and "server TEXT" for the server panel's line, so a test can
// kill it at a chosen capture.
//   workbench_driver [--resume]
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <cstring>

#include "e2e/server_panel_print.h"
#include "ui/host_application.h"
#include "ui/main_window.h"
#include "ui/workbench_cells_model.h"
#include "ui/workbench_window.h"

namespace {

using namespace varnodek;

constexpr int kDriverPollMs = 250;

void printCell(const char* what, const WorkbenchCell& c) {
  std::printf("%s %s %s %.3f\n", what, c.cellId.c_str(), c.grade.c_str(), c.resistanceMilliohm);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool resume = argc > 1 && std::strcmp(argv[1], "--resume") == 0;
  HostApplication app(argc, argv);
  WindowSeams seams;
  seams.openFile = [](const QString&) { return true; };
  TForm1 window(std::move(seams));
  window.link().run([](HostController& c) { c.setPause([](int) {}); });
  window.show();
  QTimer serverWatch;
  e2e::printServerPanel(window, serverWatch);

  window.openWorkbench();
  WorkbenchWindow* w = window.workbench();
  w->setPollInterval(kDriverPollMs);
  WorkbenchCellsModel& model = w->model();
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&model](const QModelIndex&, int first, int last) {
    for (int r = first; r <= last; ++r) printCell("captured", model.cells()[static_cast<std::size_t>(r)]);
  });
  auto* bar = w->findChild<QWidget*>(QStringLiteral("ResumeBar"));
  if (bar != nullptr && !bar->isHidden()) {
    std::printf("offered %s\n", w->findChild<QLabel*>(QStringLiteral("ResumeText"))->text().toUtf8().constData());
    // Each session offered, newest first, as the chooser lists them.
    auto* chooser = w->findChild<QComboBox*>(QStringLiteral("ResumeChooser"));
    for (int i = 0; chooser != nullptr && i < chooser->count(); ++i)
      std::printf("session %s\n", chooser->itemText(i).toUtf8().constData());
    std::fflush(stdout);
    if (resume) {
      w->findChild<QPushButton*>(QStringLiteral("ResumeButton"))->click();
      std::printf("resumed %zu\n", model.cells().size());
      for (const WorkbenchCell& c : model.cells()) printCell("cell", c);
    }
  }
  std::fflush(stdout);
  return app.exec();
}
