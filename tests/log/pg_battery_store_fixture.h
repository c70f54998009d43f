// The battery-record cases on the server store (battery_store_test.cpp in pg_tests): each case a
// fresh database of the program's one test server, written as one bench. A server has no older
// schema of a bench's file to upgrade and no reader's opening, so those cases run on the bench's
// log alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/battery_records.h"
#include "log/pg_store.h"
#include "support/pg_test.h"

namespace varnodek::log::testing {

class ServerBatteryStore {
 public:
  ServerBatteryStore() {
    auto& server = varnodek::testing::testServer();
    EXPECT_TRUE(server.start()) << server.failure();
    database_ = server.freshDatabase();
    EXPECT_FALSE(database_.empty()) << server.failure();
  }

  std::unique_ptr<MeasurementLog> open() {
    if (database_.empty()) return nullptr;
    auto opened = pg::openServerStore(varnodek::testing::testServer().conninfo(database_),
                                      {"33333333-3333-4333-8333-333333333333", "工位3"}, kOpenedMs);
    EXPECT_TRUE(opened.ok()) << (opened.error ? opened.error->message : "");
    return std::move(opened.value);
  }

 private:
  static constexpr TimeMs kOpenedMs = 1709600523000;
  std::string database_;
};

}  // namespace varnodek::log::testing
