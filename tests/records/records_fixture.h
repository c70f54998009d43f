// Test helpers for the battery records' services: a measurement log in a temporary folder with
// the profile grader attached, sorting sessions graded by a small profile, files as bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "log/battery_records.h"
#include "log/log_fixture.h"
#include "records/profile_grader.h"
#include "support/graded_cells.h"
#include "workbench/profile_json.h"

namespace varnodek::records::testing {

using log::testing::TempFolder;

// A: up to 30 mΩ and at least 3000 mAh; B: up to 40 mΩ.
using varnodek::testing::capacityProfile;

class RecordsTest : public log::testing::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    ASSERT_TRUE(log_->batteryRecords());
    ASSERT_TRUE(attachGrader(*log_).ok());
  }
  log::BatteryRecords& records() { return *log_->batteryRecords(); }

  log::RowId sortSession(const sorting::GradeProfile& profile = capacityProfile(), log::TimeMs startedMs = 1000) {
    const auto id = log_->beginSortSession({"s", profileToJson(profile), startedMs});
    EXPECT_TRUE(id.ok());
    return id.value;
  }
  log::RowId capture(log::RowId session, const std::string& cellId, log::TimeMs atMs, double r = 25, double v = 3.6) {
    log::Capture c;
    c.cellId = cellId;
    c.capturedMs = atMs;
    c.resistanceMilliohm = r;
    c.voltageVolt = v;
    c.grade = "A";
    const auto id = log_->appendCapture(session, c);
    EXPECT_TRUE(id.ok()) << (id.error ? id.error->message : "");
    return id.value;
  }
  std::optional<log::BatterySummary> battery(const std::string& cellId) {
    const auto b = records().battery(cellId);
    EXPECT_TRUE(b.ok());
    return b.value;
  }
};

}  // namespace varnodek::records::testing
