// Start: from process start to the first painted frame of the window. Each sample is a fresh
// process running the program's own start (`--probe`), timed from just before fork.
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "ui/host_application.h"
#include "ui/main_window.h"

namespace varnodek::bench {
namespace {

// One executable plays two parts. Without `--probe` it is the runner, which starts itself again
// for each run and reads one line from the child; with it, it is the measured program, which shows
// the window, stays in the event loop until the first frame and prints raw clock stamps. The
// runner subtracts the child's start from each stamp, so both processes have to read the same
// clock. Runs follow one another, and a single failed run ends the bench before any figures are
// reported.
constexpr int kDefaultRuns = 11;

// The program's application object, which also notes when the first event that painted the
// window has been handled completely: by then the frame is drawn and flushed.
class ProbeApplication : public HostApplication {
 public:
  using HostApplication::HostApplication;

  void watch(QWidget* window) { window_ = window; }
  std::int64_t frameNs() const { return frameNs_; }

  // A paint can arrive nested inside another event, so the stamp waits for the outermost call to
  // return. If an update request at depth 1 sends the paint at depth 2, `painted_` is set on the
  // way in, but `frameNs_` only once the depth is back to 0. A zero `frameNs_` means no frame yet,
  // which keeps later paints from moving the stamp.
  bool notify(QObject* receiver, QEvent* event) override {
    if (frameNs_ == 0 && event->type() == QEvent::Paint && window_ != nullptr && receiver->isWidgetType()) {
      const auto* w = static_cast<QWidget*>(receiver);
      if (w == window_ || window_->isAncestorOf(w)) painted_ = true;
    }
    ++depth_;
    const bool result = HostApplication::notify(receiver, event);
    --depth_;
    if (depth_ == 0 && painted_ && frameNs_ == 0) {
      frameNs_ = monotonicNs();
      // Queued, because the frame may be complete while show() is still running: a direct quit()
      // before exec() has no effect, while a posted one waits for the loop.
      QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return result;
  }

 private:
  QWidget* window_ = nullptr;
  bool painted_ = false;
  int depth_ = 0;
  std::int64_t frameNs_ = 0;
};

// As the program's main(), with time stamps on one line for the runner.
int probe(int argc, char** argv) {
  // Taken before the application object exists, so this figure covers fork, exec, library loading
  // and static initialisation.
  const std::int64_t mainNs = monotonicNs();
  ProbeApplication app(argc, argv);
  const std::int64_t appNs = monotonicNs();
  TForm1 form;
  const std::int64_t formNs = monotonicNs();
  // Must precede show(), which may already deliver paint events.
  app.watch(&form);
  form.show();
  const std::int64_t shownNs = monotonicNs();
  app.exec();
  std::printf("probe main=%lld app=%lld form=%lld shown=%lld frame=%lld\n", static_cast<long long>(mainNs),
              static_cast<long long>(appNs), static_cast<long long>(formNs), static_cast<long long>(shownNs),
              static_cast<long long>(app.frameNs()));
  // Sends the line before the window and application are torn down, so the runner need not wait
  // for that.
  std::fflush(stdout);
  return app.frameNs() != 0 ? 0 : 1;
}

struct Sample {
  double main = 0, app = 0, form = 0, shown = 0, frame = 0;
};

bool parseProbe(const std::string& line, std::int64_t startNs, Sample& s) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word != "probe") return false;
  int found = 0;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) continue;
    // Nanoseconds to milliseconds since the start: a start of 5,000,000,000 and a stamp of
    // 5,180,000,000 give 180.0.
    const double ms = static_cast<double>(std::stoll(word.substr(eq + 1)) - startNs) / 1e6;
    const std::string key = word.substr(0, eq);
    double* slot = key == "main"    ? &s.main
                   : key == "app"   ? &s.app
                   : key == "form"  ? &s.form
                   : key == "shown" ? &s.shown
                   : key == "frame" ? &s.frame
                                    : nullptr;
    if (slot != nullptr) {
      *slot = ms;
      ++found;
    }
  }
  // A probe that ended unpainted prints frame=0, which turns negative after the subtraction and is
  // refused here.
  return found == 5 && s.frame > 0;
}

int runner(int argc, char** argv) {
  const int runs = argInt(argc, argv, "--runs", kDefaultRuns);
  const std::string platform = argValue(argc, argv, "--platform", "offscreen");
  TempDir config("varnodek-start-bench");
  // The link names the running binary whatever argv[0] or the working directory is.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<Sample> samples;
  for (int i = 0; i < runs; ++i) {
    SpawnOptions options;
    options.argv = {self, "--probe"};
    options.env["QT_QPA_PLATFORM"] = platform;
    options.env["XDG_CONFIG_HOME"] = config.path().string();
    // A measurement log of the bench's own: a new one at the first start, then reopened.
    options.env["XDG_DATA_HOME"] = config.path().string();
    options.stderrTo = config.path() / "probe.err";
    Child child(options);
    const auto line = child.readLine(std::chrono::seconds(30));
    Sample s;
    if (!line || !parseProbe(*line, child.startedNs(), s)) {
      std::fprintf(stderr, "start_bench: run %d gave no first frame (see %s)\n", i + 1,
                   (config.path() / "probe.err").c_str());
      return 1;
    }
    // Gives the child time to exit, so that runs do not overlap on the shared log.
    child.wait(std::chrono::seconds(10));
    samples.push_back(s);
  }

  // Each stage gets its own median, so the printed medians need not come from the same run.
  const auto column = [&](double Sample::*field) {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.*field);
    return v;
  };
  const std::vector<double> frame = column(&Sample::frame);
  std::printf("Start: process start to the first painted frame, QT_QPA_PLATFORM=%s, %d fresh processes, on %s\n",
              platform.c_str(), runs, machineText().c_str());
  std::printf("  first painted frame, median (min .. max)  %8.1f ms (%.1f .. %.1f)\n", median(frame), minimum(frame),
              maximum(frame));
  std::printf("  medians from fork: main() entered %.1f, application %.1f, window built %.1f, shown %.1f ms\n",
              median(column(&Sample::main)), median(column(&Sample::app)), median(column(&Sample::form)),
              median(column(&Sample::shown)));

  Figures f;
  f.set("machine", machineText());
  f.set("platform", platform);
  f.set("runs", runs);
  f.set("first_frame_ms", median(frame));
  f.set("first_frame_ms_min", minimum(frame));
  f.set("first_frame_ms_max", maximum(frame));
  f.set("main_ms", median(column(&Sample::main)));
  f.set("app_ms", median(column(&Sample::app)));
  f.set("form_ms", median(column(&Sample::form)));
  f.set("shown_ms", median(column(&Sample::shown)));
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--probe") return varnodek::bench::probe(argc, argv);
  return varnodek::bench::guardedMain("start_bench", varnodek::bench::runner, argc, argv);
}
