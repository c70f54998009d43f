// The behaviour tests both stores share: each suite is parameterised by the kind of store, the
// bench's SQLite log (log_tests) or the server (pg_tests), and each program instantiates the
// suites with its own kind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "log/measurement_log.h"

namespace varnodek::log::testing {

// One store of a test, made empty; open() may be called again to read what the last one wrote.
class StoreUnderTest {
 public:
  virtual ~StoreUnderTest() = default;
  virtual std::unique_ptr<MeasurementLog> open() = 0;
  // "ok" when the store's own check finds nothing wrong (the server has no such check).
  virtual std::string integrity() = 0;
};

struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<StoreUnderTest>()> make;
};
inline void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }
inline std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

// The kind this test program runs the shared suites on (each program defines it once).
const StoreKind& storeUnderTest();

#define VARNODEK_STORE_SUITE(suite) \
  INSTANTIATE_TEST_SUITE_P(Store, suite, ::testing::Values(storeUnderTest()), storeName)

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    store_ = GetParam().make();
    ASSERT_TRUE(store_);
    reopen();
  }

  void reopen() {
    log_.reset();
    log_ = store_->open();
    ASSERT_TRUE(log_);
  }

  RowId session(TimeMs startedMs = 1000, const std::string& port = "COM3", const std::string& device = "/dev/ttyUSB0") {
    const auto id = log_->beginSession({startedMs, port, device});
    EXPECT_TRUE(id.ok()) << id.error->message;
    return id.value;
  }

  std::unique_ptr<StoreUnderTest> store_;
  std::unique_ptr<MeasurementLog> log_;
};

}  // namespace varnodek::log::testing
