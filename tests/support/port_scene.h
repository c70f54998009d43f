// A configuration home whose comN links show each verdict of the ports check: the simulator,
// a dangling link, a pseudo-terminal held by another program (as the host holds one), one
// nobody answers on, one another program only reads, a plain file, and the port "this
// program" is linked through. Needs VARNODEK_SIM_BINARY and VARNODEK_PORT_HOLDER.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_diagnosis.h"
#include "support/pty.h"
#include "support/sim_process.h"

namespace varnodek::test {

// Generous for sanitizer runs; the simulator answers in a few milliseconds.
inline constexpr std::chrono::milliseconds kSceneAnswerWait{1500};
inline constexpr int kSceneWaitMs = 30000;

struct ExpectedRow {
  int slot;
  PortVerdict verdict;
  std::optional<long> holderPid;  // the program that must be named; none: nobody
};

class PortScene {
 public:
  static constexpr int kInstrument = 1;
  static constexpr int kMissing = 2;
  static constexpr int kBusy = 3;
  static constexpr int kNoAnswer = 4;
  static constexpr int kReadByOther = 5;
  static constexpr int kNotSerial = 6;
  static constexpr int kOwn = 7;
  static constexpr const char* kHolderProgram = "port_holder";

  PortScene() {
    home.exportEnvironment();
    std::filesystem::create_directories(devDir());
    home.link(kMissing, home.path() / "unplugged-ttyUSB0");
    home.link(kBusy, busy.slavePath());
    home.link(kNoAnswer, silent.slavePath());
    home.link(kReadByOther, read.slavePath());
    std::ofstream(home.path() / "notes.txt") << "not a serial device\n";
    home.link(kNotSerial, home.path() / "notes.txt");
    home.link(kOwn, own.slavePath());

    sim = std::make_unique<testing::SimProcess>(std::vector<std::string>{"--slot", std::to_string(kInstrument)},
                                                home.path() / "sim.log");
    if (sim->waitReady(kSceneWaitMs).empty()) {
      problem = "simulator: " + sim->log();
      return;
    }
    // Held through the link, as the host holds a port: the lock file's name is the path's.
    busyHolder = hold({home.linkPath(kBusy).string()}, "busy");
    reader = hold({"--plain", read.slavePath()}, "reader");
  }

  // Politely, so the holder's lock file goes with it.
  ~PortScene() {
    for (auto* p : {reader.get(), busyHolder.get(), sim.get()})
      if (p) p->stop(kSceneWaitMs);
  }

  bool ready() const { return problem.empty(); }

  // The home's links only: the machine's own /dev/ttyS* never take a slot here.
  PortDiagnosisOptions options() const {
    PortDiagnosisOptions o(kSceneAnswerWait);
    o.roots.configHome = home.path();
    o.roots.devDir = devDir();
    o.ownDevice = own.slavePath();
    return o;
  }

  std::vector<ExpectedRow> expected() const {
    std::vector<ExpectedRow> rows = {
        {kInstrument, PortVerdict::kInstrument, std::nullopt},
        {kMissing, PortVerdict::kMissing, std::nullopt},
        {kBusy, PortVerdict::kBusy, busyHolder ? std::optional<long>(busyHolder->pid()) : std::nullopt},
        {kNoAnswer, PortVerdict::kNoAnswer, std::nullopt},
        {kReadByOther, PortVerdict::kNoAnswer, reader ? std::optional<long>(reader->pid()) : std::nullopt},
        {kNotSerial, PortVerdict::kCannotOpen, std::nullopt},
        {kOwn, PortVerdict::kInUseHere, std::nullopt},
    };
    for (int slot = kOwn + 1; slot <= kLastSlot; ++slot) rows.push_back({slot, PortVerdict::kNoDevice, std::nullopt});
    return rows;
  }

  std::filesystem::path devDir() const { return home.path() / "dev"; }

  ConfigHome home;
  Pty busy;
  Pty silent;
  Pty read;
  Pty own;
  std::unique_ptr<testing::SimProcess> sim;
  std::unique_ptr<testing::SimProcess> busyHolder;
  std::unique_ptr<testing::SimProcess> reader;
  std::string problem;

 private:
  std::unique_ptr<testing::SimProcess> hold(const std::vector<std::string>& args, const std::string& name) {
    auto p = std::make_unique<testing::SimProcess>(VARNODEK_PORT_HOLDER, args, home.path() / (name + ".log"));
    const auto line = p->readLine(kSceneWaitMs);
    if (!line || *line != "holding") problem = name + ": " + line.value_or("no answer") + " " + p->log();
    return p;
  }
};

}  // namespace varnodek::test
