// The host as the operator runs it (the window, the real serial port, the real measurement
// log at $XDG_DATA_HOME), with the operator's clicks made for it: once linked it reads one
// memory. It prints "row N" after each record the table draws and "status TEXT" for each
// status text, and "server TEXT" for the server panel's line, so a test can kill it at a
// chosen moment.
//   host_driver MEMORY [--file-size-limit BYTES]   (MEMORY: A..J, or - for none)
#include <signal.h>
#include <sys/resource.h>

#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "e2e/server_panel_print.h"
#include "table/history_cells.h"
#include "ui/host_application.h"
#include "ui/main_window.h"

namespace {

using namespace varnodek;

class DrivenWindow : public TForm1 {
 public:
  using TForm1::TForm1;
  void ingrid(int row, const RecordRowTexts& texts) override {
    TForm1::ingrid(row, texts);
    std::printf("row %d\n", row);
    std::fflush(stdout);
  }
  void setStatusText(const QString& text) override {
    TForm1::setStatusText(text);
    std::printf("status %s\n", text.toUtf8().constData());
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: host_driver MEMORY [--file-size-limit BYTES]\n");
    return 2;
  }
  const char* memory = argv[1];
  if (argc == 4 && std::strcmp(argv[2], "--file-size-limit") == 0) {
    // A full disk: writes past the limit fail with EFBIG instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[3], nullptr, 10);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  HostApplication app(argc, argv);
  WindowSeams seams;
  seams.openFile = [](const QString&) { return true; };
  DrivenWindow window(std::move(seams));
  window.link().run([](HostController& c) { c.setPause([](int) {}); });
  // Texts shown while the window was being made did not reach the override above.
  if (!window.statusText().isEmpty()) std::printf("status %s\n", window.statusText().toUtf8().constData());
  std::fflush(stdout);
  window.show();
  QTimer serverWatch;
  e2e::printServerPanel(window, serverWatch);

  const int k = memory[0] >= 'A' && memory[0] <= 'J' ? memory[0] - 'A' : -1;
  QTimer watch;
  bool started = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (started ||
        !window.link().query([](HostController& c) { return c.state().Connected && c.state().CountsReady; }))
      return;
    started = true;
    if (k < 0) {
      std::printf("linked\n");
      std::fflush(stdout);
      return;
    }
    window.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(k);
    window.ComboBox1Click();
    window.ComboBox1Change();
    window.BitBtn1Click();
  });
  watch.start(50);
  return app.exec();
}
