// Export: a full table of 65535 records through SaveDateToExcel into a workbook; time and
// peak memory, each run in a fresh child process so that no run inherits another's heap.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "export/workbook_export.h"
#include "sim/instrument.h"
#include "table/history_cells.h"

namespace varnodek::bench {
namespace {

constexpr int kDefaultRuns = 5;
constexpr double kKiB = 1024;
// Budgets are in MB: 10^6 bytes.
constexpr double kMB = 1e6;

struct RunResult {
  double fillMs = 0;        // the table built as a download builds it (not part of the export)
  double totalMs = 0;       // SaveDateToExcel from call to return
  double cellsMs = 0;       // cells typed and handed to libxlsxwriter
  double closeMs = 0;       // libxlsxwriter writes the XML parts and zips them
  double finishMs = 0;      // fsync, read-back check, the DataN.xlsx name
  double rssBeforeKiB = 0;  // resident size with the table built, before the export
  double peakKiB = 0;       // peak resident size during the export
  double fileBytes = 0;
  bool ok = false;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
  return 0;
}

// From here on VmHWM is the peak since now.
bool resetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return ok;
}

RunResult exportOnce(const std::filesystem::path& folder) {
  RunResult r;
  const auto fillStart = Clock::now();
  HistoryCells cells;
  for (int k = 1; k <= kMaxRecordRow; ++k) cells.ingrid(k, sim::recordTextsFor(sim::kDefaultSeed, 0, k));
  r.fillMs = msBetween(fillStart, Clock::now());

  const bool peakReset = resetPeak();
  r.rssBeforeKiB = statusKiB("VmRSS");
  Clock::time_point closeStart, closeEnd;
  ExportFileHooks hooks;
  hooks.writeWorkbook = [&](const std::filesystem::path&, const ExportFileHooks::Write& write) {
    closeStart = Clock::now();
    const int err = write();
    closeEnd = Clock::now();
    return err;
  };
  const auto start = Clock::now();
  const ExportResult result = SaveDateToExcel(cells, folder, hooks);
  const auto end = Clock::now();
  r.peakKiB = peakReset ? statusKiB("VmHWM") : 0;
  r.totalMs = msBetween(start, end);
  r.cellsMs = msBetween(start, closeStart);
  r.closeMs = msBetween(closeStart, closeEnd);
  r.finishMs = msBetween(closeEnd, end);
  r.ok = result.ok;
  std::error_code ec;
  if (result.ok) r.fileBytes = static_cast<double>(std::filesystem::file_size(result.path, ec));
  if (!result.ok) std::fprintf(stderr, "export_bench: %s\n", exportFailureText(result).c_str());
  return r;
}

// One export in a child process; also the child's whole-life peak (ru_maxrss, KiB).
bool runInChild(const std::filesystem::path& folder, RunResult& r, double& lifePeakKiB) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(fds[0]);
    const RunResult mine = exportOnce(folder);
    const bool sent = ::write(fds[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
    ::_exit(sent && mine.ok ? 0 : 1);
  }
  ::close(fds[1]);
  const bool got = ::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  lifePeakKiB = static_cast<double>(usage.ru_maxrss);
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int run(int argc, char** argv) {
  const int runs = argInt(argc, argv, "--runs", kDefaultRuns);
  TempDir dir("varnodek-export-bench");
  std::vector<double> total, cells, close, finish, peakMB, deltaMB, lifeMB, fill, fileMB;
  for (int i = 0; i < runs; ++i) {
    RunResult r;
    double life = 0;
    if (!runInChild(dir.path() / ("run" + std::to_string(i)), r, life)) {
      std::fprintf(stderr, "export_bench: run %d failed\n", i + 1);
      return 1;
    }
    total.push_back(r.totalMs);
    cells.push_back(r.cellsMs);
    close.push_back(r.closeMs);
    finish.push_back(r.finishMs);
    peakMB.push_back(r.peakKiB * kKiB / kMB);
    deltaMB.push_back((r.peakKiB - r.rssBeforeKiB) * kKiB / kMB);
    lifeMB.push_back(life * kKiB / kMB);
    fill.push_back(r.fillMs);
    fileMB.push_back(r.fileBytes / kMB);
  }

  std::printf("Export: %d records (%d rows with the header), %d runs, one child process each, on %s\n", kMaxRecordRow,
              kMaxRecordRow + 1, runs, machineText().c_str());
  std::printf("  SaveDateToExcel, median (min .. max)      %9.1f ms (%.1f .. %.1f)\n", median(total), minimum(total),
              maximum(total));
  std::printf("    cells typed and handed to libxlsxwriter %9.1f ms\n", median(cells));
  std::printf("    workbook_close: XML parts and zip       %9.1f ms\n", median(close));
  std::printf("    fsync, read-back check, DataN name      %9.1f ms\n", median(finish));
  std::printf("  peak resident size during the export      %9.1f MB\n", median(peakMB));
  std::printf("    of which the export's own (peak - before) %7.1f MB\n", median(deltaMB));
  std::printf("  child's whole-life peak (ru_maxrss)       %9.1f MB\n", median(lifeMB));
  std::printf("  workbook size                             %9.2f MB\n", median(fileMB));
  std::printf("  (building the table, not timed above      %9.1f ms)\n", median(fill));

  Figures f;
  f.set("machine", machineText());
  f.set("runs", runs);
  f.set("records", kMaxRecordRow);
  f.set("time_ms", median(total));
  f.set("time_ms_min", minimum(total));
  f.set("time_ms_max", maximum(total));
  f.set("cells_ms", median(cells));
  f.set("close_ms", median(close));
  f.set("finish_ms", median(finish));
  f.set("peak_mb", median(peakMB));
  f.set("delta_mb", median(deltaMB));
  f.set("life_peak_mb", median(lifeMB));
  f.set("file_mb", median(fileMB));
  f.set("fill_ms", median(fill));
  f.writeIfAsked(argc, argv);
  return 0;
}

}  // namespace
}  // namespace varnodek::bench

int main(int argc, char** argv) {
  return varnodek::bench::guardedMain("export_bench", varnodek::bench::run, argc, argv);
}
