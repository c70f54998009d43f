// The real host program run as a child process (a driver with the operator's clicks made
// for it) against the simulator on COM3, with the measurement log in a folder of the
// test's own: start, read its printed lines, kill it, query the log file.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/sqlite_db.h"
#include "serial/port_name.h"
#include "support/pty.h"
#include "support/sim_process.h"

namespace varnodek::e2e {

class HostProcessTest : public ::testing::Test {
 protected:
  static constexpr int kWaitMs = 60000;
  static constexpr int kSimSlot = 3;

  HostProcessTest() {
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      if (slot != kSimSlot) home.link(slot, home.path() / ("absent-com" + std::to_string(slot)));
    home.exportEnvironment();
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
  }
  ~HostProcessTest() override {
    if (oldData_) {
      ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  std::string dataHome() const { return work.filePath(QStringLiteral("data")).toStdString(); }
  std::string logPath() const { return dataHome() + "/varnodek/log.sqlite"; }

  void startSim(const std::vector<std::string>& flags = {}) {
    std::vector<std::string> args = {"--slot", std::to_string(kSimSlot)};
    args.insert(args.end(), flags.begin(), flags.end());
    sim = std::make_unique<testing::SimProcess>(args, work.filePath(QStringLiteral("sim.log")).toStdString());
    ASSERT_FALSE(sim->waitReady(kWaitMs).empty()) << sim->log();
  }

  // A program of the project's, its stderr kept in the work folder.
  std::unique_ptr<testing::SimProcess> run(const std::string& program, const std::vector<std::string>& args) {
    const std::string log = work.filePath(QStringLiteral("host-%1.log").arg(++hosts_)).toStdString();
    auto p = std::make_unique<testing::SimProcess>(program, args, log);
    EXPECT_TRUE(p->started());
    return p;
  }
  std::unique_ptr<testing::SimProcess> host(const std::vector<std::string>& args) {
    return run(VARNODEK_HOST_DRIVER, args);
  }

  // Lines from a host until one equals `want` (or starts with it when prefix); the lines
  // read on the way are kept.
  bool readUntil(testing::SimProcess& p, const std::string& want, bool prefix = false) {
    for (;;) {
      const auto line = p.readLine(kWaitMs);
      if (!line) return false;
      lines.push_back(*line);
      if (*line == want || (prefix && line->rfind(want, 0) == 0)) return true;
    }
  }

  std::vector<std::string> query(const char* sql) {
    auto db = log::sqlite::Database::open(logPath());
    std::vector<std::string> out;
    if (!db.ok()) return out;
    auto st = log::sqlite::Statement::prepare(db.value, sql, "test query");
    if (!st.ok()) return out;
    log::sqlite::StatementScope scope(st.value);
    for (auto row = st.value.step(); row.ok() && row.value; row = st.value.step()) out.push_back(st.value.text(0));
    return out;
  }

  QTemporaryDir work;
  test::ConfigHome home;
  std::unique_ptr<testing::SimProcess> sim;
  std::vector<std::string> lines;

 private:
  std::optional<std::string> oldData_;
  int hosts_ = 0;
};

}  // namespace varnodek::e2e
