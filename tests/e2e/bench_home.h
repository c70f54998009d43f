// One bench of several on this machine, as the tests of benches sharing a server run them: a
// home of its own (config and data folders, so its own settings, log and bench identity), its
// own simulator on its own pseudo-terminal, and its host program, each started with that home.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>
#include <QVariant>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/sqlite_db.h"
#include "serial/port_name.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace varnodek::e2e {

class BenchHome {
 public:
  static constexpr int kWaitMs = 60000;
  static constexpr int kSimSlot = 3;

  explicit BenchHome(std::string name) : name_(std::move(name)) {
    std::filesystem::create_directories(configDir() / "varnodek");
    std::filesystem::create_directories(dataDir());
    // Only the simulator's port: the scan finds nothing of the machine's own.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      if (slot != kSimSlot)
        std::filesystem::create_symlink(root() / ("absent-com" + std::to_string(slot)),
                                        configDir() / "varnodek" / ("com" + std::to_string(slot)));
    settings({{"bench/name", QString::fromStdString(name_)}});
  }

  const std::string& name() const { return name_; }
  std::filesystem::path root() const { return dir_.path().toStdString(); }
  std::filesystem::path configDir() const { return root() / "config"; }
  std::filesystem::path dataDir() const { return root() / "data"; }
  std::filesystem::path logPath() const { return dataDir() / "varnodek" / "log.sqlite"; }
  std::filesystem::path settingsPath() const { return configDir() / "varnodek" / "varnodek.conf"; }

  // Writes keys of the program's settings file, as the program itself keeps them.
  void settings(const std::map<QString, QVariant>& values) const {
    QSettings file(QString::fromStdString(settingsPath().string()), QSettings::IniFormat);
    for (const auto& [key, value] : values) file.setValue(key, value);
    file.sync();
  }
  QString setting(const QString& key) const {
    QSettings file(QString::fromStdString(settingsPath().string()), QSettings::IniFormat);
    return file.value(key).toString();
  }
  // The UUID the host made for the bench the first time it ran.
  std::string benchId() const { return setting(QStringLiteral("bench/id")).toStdString(); }

  // A program of the project's with this home, its stderr in the home.
  std::unique_ptr<testing::SimProcess> run(const std::string& program, const std::vector<std::string>& args) {
    const testing::ScopedEnv config("XDG_CONFIG_HOME", configDir().c_str());
    const testing::ScopedEnv data("XDG_DATA_HOME", dataDir().c_str());
    // The command line's server is the settings' unless a test names one.
    const testing::ScopedEnv server("VARNODEK_SERVER", nullptr);
    const std::string log = (root() / ("run-" + std::to_string(++runs_) + ".log")).string();
    auto p = std::make_unique<testing::SimProcess>(program, args, log);
    EXPECT_TRUE(p->started()) << program;
    return p;
  }

  void startSim(const std::vector<std::string>& flags) {
    std::vector<std::string> args = {"--slot", std::to_string(kSimSlot)};
    args.insert(args.end(), flags.begin(), flags.end());
    sim = run(VARNODEK_SIM_BINARY, args);
    ASSERT_FALSE(sim->waitReady(kWaitMs).empty()) << sim->log();
  }
  void stopSim() {
    if (sim) {
      ASSERT_TRUE(sim->stop(kWaitMs));
    }
    sim.reset();
  }

  void startHost(const std::string& program, const std::vector<std::string>& args) {
    host = run(program, args);
    lines.clear();
  }

  // Lines from the host until one starts with want; the lines read on the way are kept.
  bool readUntil(const std::string& want, int timeoutMs = kWaitMs) {
    const auto deadline = QDeadlineTimer(timeoutMs);
    while (!deadline.hasExpired()) {
      const auto line = host->readLine(static_cast<int>(deadline.remainingTime()));
      if (!line) return false;
      lines.push_back(*line);
      if (line->rfind(want, 0) == 0) return true;
    }
    return false;
  }
  // Takes in what the host has printed so far without waiting.
  void drain() {
    while (const auto line = host->readLine(0)) lines.push_back(*line);
  }
  // The server panel's lines the host printed, in order ("server " taken off).
  std::vector<std::string> serverLines() {
    drain();
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind("server ", 0) == 0) out.push_back(l.substr(7));
    return out;
  }

  // The first column of a query of the bench's log; nothing when the log cannot be read.
  std::optional<std::vector<std::string>> local(const std::string& sql) const {
    auto db = log::sqlite::Database::open(logPath().string());
    if (!db.ok()) return std::nullopt;
    db.value.setBusyTimeout(2000);
    auto st = log::sqlite::Statement::prepare(db.value, sql.c_str(), "test query");
    if (!st.ok()) return std::nullopt;
    log::sqlite::StatementScope scope(st.value);
    std::vector<std::string> out;
    for (auto row = st.value.step(); row.ok() && row.value; row = st.value.step()) out.push_back(st.value.text(0));
    return out;
  }
  int localCount(const std::string& table) const {
    const auto n = local("SELECT count(*) FROM " + table);
    return n && !n->empty() ? std::stoi(n->front()) : -1;
  }

  std::unique_ptr<testing::SimProcess> sim;
  std::unique_ptr<testing::SimProcess> host;
  std::vector<std::string> lines;

 private:
  std::string name_;
  QTemporaryDir dir_;
  int runs_ = 0;
};

}  // namespace varnodek::e2e
