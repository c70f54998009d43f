// A table that cannot read all its cells (the log failed under it part-way): every save
// publishes nothing, leaves no scratch file, stops at the row that failed and gives the
// table's own reason; the CSV text and a descriptor's CSV end there too.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "export_fixture.h"

namespace varnodek::testing {
namespace {

constexpr const char* kReason = "read readings: database disk image is malformed";

// Rows of three cells; from row failAt on nothing can be read, and the failure stays.
class FailingTable final : public CellSource {
 public:
  FailingTable(int rows, int failAt) : rows_(rows), failAt_(failAt) {}
  int rowCount() const override { return rows_; }
  std::string_view cell(int column, int row) const override {
    if (!failure_.empty()) ++readsAfter_;
    if (row >= failAt_) failure_ = kReason;
    if (!failure_.empty()) return {};
    texts_ = "r" + std::to_string(row) + "c" + std::to_string(column);
    return texts_;
  }
  std::string_view readFailure() const override { return failure_; }
  // Cells asked for after the failure was known.
  int readsAfterFailure() const { return readsAfter_; }

 private:
  int rows_, failAt_;
  mutable int readsAfter_ = 0;
  mutable std::string texts_, failure_;
};

class ReadFailureTest : public ScratchFolderTest {};

TEST_F(ReadFailureTest, EverySavePublishesNothingAndGivesTheTablesReason) {
  struct Case {
    const char* name;
    std::function<ExportResult(const CellSource&, const fs::path& folder)> save;
  };
  const ColumnRange columns{0, 2};
  const Case cases[] = {
      {"numberedCsv", [&](const CellSource& t, const fs::path& f) { return SaveTableCsv(t, columns, f, "Data"); }},
      {"csvAtAPath",
       [&](const CellSource& t, const fs::path& f) { return SaveTableCsvToPath(t, columns, f / "out.csv"); }},
      {"numberedWorkbook",
       [&](const CellSource& t, const fs::path& f) { return SaveTableWorkbook(t, columns, f, "Data"); }},
      {"workbookAtAPath",
       [&](const CellSource& t, const fs::path& f) { return SaveTableWorkbookToPath(t, columns, f / "out.xlsx"); }},
      {"historyWorkbook", [&](const CellSource& t, const fs::path& f) { return SaveDateToExcel(t, f); }},
  };
  for (const Case& c : cases) {
    for (const int failAt : {0, 1, 20000}) {
      SCOPED_TRACE(std::string(c.name) + " failing at row " + std::to_string(failAt));
      const fs::path folder = root_ / (std::string(c.name) + std::to_string(failAt));
      fs::create_directories(folder);
      // Large enough that the CSV goes out in several chunks before the failure.
      const FailingTable table(60000, failAt);
      const ExportResult result = c.save(table, folder);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error, kReason);
      EXPECT_TRUE(entries(folder).empty()) << "no file, no scratch file";
      // At most the rest of the row that failed (the history sheet has ten columns).
      EXPECT_LT(table.readsAfterFailure(), 10) << "the export stops at the row that failed";
    }
  }
}

TEST_F(ReadFailureTest, TheCsvTextIsEmptyAndADescriptorsCsvEndsWithEio) {
  const FailingTable text(10, 5);
  EXPECT_EQ(csvText(text, {0, 2}), "");

  fs::create_directories(folder_);
  const fs::path path = folder_ / "stream.csv";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const FailingTable streamed(10, 5);
  EXPECT_EQ(writeCsv(streamed, {0, 2}, fd), EIO);
  ::close(fd);
  EXPECT_EQ(readFile(path).find("r5"), std::string::npos) << "nothing of the failed rows";
}

}  // namespace
}  // namespace varnodek::testing
