// A session's readings as the export's table, over a real log: every reading checked against
// its raw reply; the first failure (the log's error, a damaged reading, readings missing)
// said once, kept, and no query made after it, so no export can come out half-empty.
#include <gtest/gtest.h>

#include <filesystem>

#include "log/stored_reply.h"
#include "log_fixture.h"
#include "table/log_tables.h"

namespace varnodek::log::testing {
namespace {

class ReadingsTableTest : public LogTest {
 protected:
  RowId sessionWith(int readings) {
    const RowId s = session();
    for (int i = 0; i < readings; ++i) {
      LiveFields f;
      f.resistance = static_cast<std::uint16_t>(1000 + i);
      const auto raw = encodeLiveReply(1, f);
      RxBuffer buf{};
      EXPECT_TRUE(takeIn(buf, raw.data(), raw.size()));
      EXPECT_TRUE(log_->appendReading(s, liveReadingOf(buf, raw.size(), 1000 + i)).ok());
    }
    return s;
  }

  // Another connection changes the file as a program, or a disk, would.
  void change(const char* sql) {
    auto db = sqlite::Database::open(path_);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value.exec(sql, "change the file").ok());
  }
};

TEST_F(ReadingsTableTest, AllReadingsOfASoundSessionWithoutAFailure) {
  const RowId s = sessionWith(5000);
  ReadingsTable table(*log_, s);
  ASSERT_EQ(table.rowCount(), 5001);
  EXPECT_EQ(table.cell(0, 1), "1");
  EXPECT_EQ(table.cell(3, 5000), " 5.999");
  EXPECT_EQ(table.cell(3, 4097), " 5.096") << "a second page";
  EXPECT_EQ(table.cell(3, 2), " 1.001") << "and back to the first";
  EXPECT_TRUE(table.readFailure().empty());
}

TEST_F(ReadingsTableTest, TheFirstFailureIsKeptSaidOnceAndEndsTheReading) {
  struct Case {
    const char* name;
    const char* sql;     // what is done to the file before the table reads it
    const char* says;    // part of readFailure()
    int damagedRow = 0;  // the row named as damaged, if any
  };
  const Case cases[] = {
      {"damagedValue", "UPDATE reading SET r = 175.30 WHERE id = (SELECT min(id) + 4100 FROM reading)",
       "readings 4101 do not match their raw reply", 4101},
      {"damagedRaw", "UPDATE reading SET raw = x'01040A00' WHERE id IN (SELECT min(id) + 9 FROM reading)",
       "readings 10 do not match", 10},
      {"readingsGone", "DELETE FROM reading WHERE id > (SELECT min(id) + 4500 FROM reading)",
       "4501 of its 5000 readings could be read"},
      {"tableGone", "PRAGMA foreign_keys = OFF; DROP TABLE reading", "read readings: no such table: reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    reopen();
    const RowId s = sessionWith(5000);
    ReadingsTable table(*log_, s);
    int said = 0;
    table.setFailureShown([&] { ++said; });
    change(c.sql);
    // Down the rows as an export walks them, until the table says it cannot go on.
    int row = 1;
    for (; row < table.rowCount() && table.readFailure().empty(); ++row) (void)table.cell(1, row);
    EXPECT_NE(std::string(table.readFailure()).find(c.says), std::string::npos) << table.readFailure();
    EXPECT_EQ(said, 1);
    if (c.damagedRow != 0) {
      EXPECT_EQ(table.damagedRows(), std::vector<int>{c.damagedRow});
    }
    // Even where the log could answer again, the table does not ask: it stays failed.
    EXPECT_EQ(table.cell(1, 1), "");
    EXPECT_EQ(table.cell(1, 4999), "");
    EXPECT_EQ(said, 1);
  }
}

}  // namespace
}  // namespace varnodek::log::testing
