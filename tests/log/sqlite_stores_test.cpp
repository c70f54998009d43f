// The shared store suites run in log_tests on the bench's SQLite log: a file in a temporary
// folder.
#include <memory>

#include "log_fixture.h"
#include "store_fixture.h"

namespace varnodek::log::testing {

namespace {

class SqliteUnderTest final : public StoreUnderTest {
 public:
  std::unique_ptr<MeasurementLog> open() override {
    auto opened = openSqliteLog(folder_.file("log.sqlite"), kNowMs);
    EXPECT_EQ(opened.problem, OpenProblem::kNone) << opened.detail;
    return std::move(opened.log);
  }
  std::string integrity() override { return testing::integrity(folder_.file("log.sqlite")); }

 private:
  TempFolder folder_;
};

}  // namespace

const StoreKind& storeUnderTest() {
  static const StoreKind kind{"Sqlite", [] { return std::make_unique<SqliteUnderTest>(); }};
  return kind;
}

}  // namespace varnodek::log::testing
