// The varnodek-cli tests' fixture: a home of its own (ports, log, export folder) with the
// simulator on COM1, and the program run as a script runs it, its output and exit status kept.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "export/workbook_export.h"
#include "serial/serial_comm.h"
#include "sim/instrument.h"
#include "support/pty.h"
#include "support/sim_process.h"
#include "table/history_cells.h"

namespace varnodek::cli_test {

using testing::SimProcess;

inline constexpr int kWaitMs = 120000;
inline constexpr int kSimSlot = 1;
inline constexpr int kMemoryC = 2;
inline constexpr int kRecordsC = 40;
inline const std::string kRecords = "A=3,C=" + std::to_string(kRecordsC);

struct Result {
  int status = -1;
  std::string out;  // standard output, lines joined with \n
  std::string err;  // standard error
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A home of its own (ports, log, export folder), every slot but COM1 a dangling link.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    for (int slot = 2; slot <= kLastSlot; ++slot) home.link(slot, home.path() / ("absent-com" + std::to_string(slot)));
    home.exportEnvironment();
    saved_ = {{"HOME", getenvOr("HOME")}, {"XDG_DATA_HOME", getenvOr("XDG_DATA_HOME")}};
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  }
  ~CliTest() override {
    if (sim) sim->stop(kWaitMs);
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  static std::optional<std::string> getenvOr(const char* name) {
    const char* v = ::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }

  void startSim(std::vector<std::string> flags = {}) {
    flags.insert(flags.begin(), {"--slot", std::to_string(kSimSlot), "--wire", "--records", kRecords, "--verbose"});
    sim = std::make_unique<SimProcess>(flags, home.path() / "sim.log");
    ASSERT_TRUE(sim->started());
    ASSERT_FALSE(sim->waitReady(kWaitMs).empty()) << sim->log();
  }

  Result run(std::vector<std::string> args) {
    const auto errFile = home.path() / ("cli-" + std::to_string(++runs_) + ".err");
    SimProcess cli(VARNODEK_CLI_BINARY, args, errFile);
    Result r;
    if (!cli.started()) return r;
    while (const auto line = cli.readLine(kWaitMs)) r.out += *line + "\n";
    r.status = cli.waitExit(kWaitMs).value_or(-1);
    r.err = slurp(errFile);
    return r;
  }

  std::filesystem::path file(const std::string& name) const { return home.path() / name; }
  // The window's log in this home.
  std::string logPath() const { return (home.path() / "data" / "varnodek" / "log.sqlite").string(); }

  // Each command refused with its status and its reason on stderr, and output never made;
  // then output made by hand first is not replaced by the last command.
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* said;
  };
  void expectRefusals(const std::vector<Refusal>& refusals, const std::filesystem::path& output,
                      const std::vector<std::string>& wouldWriteOutput) {
    for (const Refusal& c : refusals) {
      const Result r = run(c.args);
      EXPECT_EQ(r.status, c.status) << c.said << ": " << r.err;
      EXPECT_TRUE(contains(r.err, c.said)) << r.err;
      EXPECT_FALSE(std::filesystem::exists(output)) << c.said;
    }
    std::ofstream(output) << "mine";
    EXPECT_EQ(run(wouldWriteOutput).status, cli::kExitFile);
    EXPECT_EQ(slurp(output), "mine");
  }
  std::filesystem::path exportFolder() const { return home.path() / "Varnodek"; }

  // The table the window draws for memory C, saved as the window saves it.
  std::filesystem::path windowsWorkbookOfC() {
    HistoryCells cells;
    cells.initgrid();
    for (int k = 1; k <= kRecordsC; ++k) cells.ingrid(k, sim::recordTextsFor(sim::kDefaultSeed, kMemoryC, k));
    const ExportResult saved = SaveDateToExcel(cells, home.path() / "window");
    EXPECT_TRUE(saved.ok) << saved.error;
    return saved.path;
  }

  test::ConfigHome home;
  std::unique_ptr<SimProcess> sim;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  int runs_ = 0;
};

}  // namespace varnodek::cli_test
