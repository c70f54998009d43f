// The 测量记录 window on a large log (made by log_bench --keep): opening it with its lists,
// showing a 65535-record download, showing a session of many readings, each until painted.
#include <QApplication>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "log/sqlite_log.h"
#include "ui/log_window.h"

namespace varnodek::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Until every posted event (the paint included) has been handled.
void settle(QWidget& w) {
  // A direct repaint finishes the painting before it returns, and processEvents then handles what
  // is left in the queue, so both fall before the caller reads the clock.
  w.repaint();
  QApplication::processEvents();
}

int run(int argc, char** argv) {
  const std::string path = argValue(argc, argv, "--log", "");
  const int runs = argInt(argc, argv, "--runs", 11);
  if (path.empty()) {
    std::fprintf(stderr, "usage: log_window_bench --log PATH [--runs N] [--json FILE]\n");
    return 2;
  }
  // Qt needs the application object before any widget is built; a missing path has already
  // returned 2 by now.
  QApplication app(argc, argv);
  // Opened once, outside the loop, so no figure includes opening the file itself. It also outlives
  // every window, which only borrows a raw pointer to it.
  log::OpenedLog opened = log::openSqliteLog(path, 0);
  if (!opened.log) {
    std::fprintf(stderr, "log_window_bench: %s\n", opened.detail.c_str());
    return 1;
  }
  std::vector<double> openMs, downloadMs, sessionMs;
  std::int64_t readings = 0, records = 0;
  for (int r = 0; r < runs; ++r) {
    LogWindowSeams seams;
    seams.openLog = [&] { return opened.log.get(); };
    seams.exportFolder = std::filesystem::temp_directory_path();
    // The clock starts before the constructor, so building the window counts as well as showing
    // it.
    auto t0 = Clock::now();
    LogWindow window(seams);
    window.show();
    settle(window);
    openMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    // The largest download and the largest session in the list.
    int download = -1, session = -1;
    long long mostRecords = -1, mostReadings = -1;
    // This search is untimed. Starting the maxima at -1 lets a row with a count of 0 be picked,
    // and the strict comparison keeps the first of equal rows.
    for (int row = 0; row < window.list()->rowCount(); ++row) {
      const QString kind = window.list()->item(row, 1)->text();
      // Takes the number before the first slash, so "120/500" gives 120; text without a slash is
      // read whole.
      const long long n = window.list()->item(row, 4)->text().section(QLatin1Char('/'), 0, 0).toLongLong();
      if (kind == QStringLiteral("下载") && n > mostRecords) {
        mostRecords = n;
        download = row;
      } else if (kind != QStringLiteral("下载") && n > mostReadings) {
        mostReadings = n;
        session = row;
      }
    }
    records = mostRecords;
    readings = mostReadings;
    // Restarted here to leave the search out of the download's time.
    t0 = Clock::now();
    window.showEntry(download);
    settle(window);
    downloadMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    t0 = Clock::now();
    // The same window still shows the download, so this time covers the change from one entry to
    // the other.
    window.showEntry(session);
    settle(window);
    sessionMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("Log window on %s (%d runs, medians), on %s\n", path.c_str(), runs, machineText().c_str());
  std::printf("  open the window and list sessions and downloads, painted  %8.2f ms\n", median(openMs));
  std::printf("  show the largest download (%lld records), painted          %8.2f ms\n", records, median(downloadMs));
  std::printf("  show the largest session (%lld readings), painted          %8.2f ms\n", readings, median(sessionMs));
  Figures f;
  f.set("machine", machineText());
  f.set("open_ms", median(openMs));
  f.set("download_records", static_cast<double>(records));
  f.set("show_download_ms", median(downloadMs));
  f.set("session_readings", static_cast<double>(readings));
  f.set("show_session_ms", median(sessionMs));
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("log_window_bench", varnodek::bench::run, argc, argv);
}
