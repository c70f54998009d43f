// Whole exports, read back by openpyxl: numbering, sheet contents and cell types, and the
// faults (folder, permissions, races, failed writes) that must leave every file as it was.
#include "export/workbook_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_faults.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"
#include "support/permissions_bind.h"
#include "support/workbook_readback.h"

using namespace varnodek;
using namespace varnodek::testing;
namespace fs = std::filesystem;

namespace {

// Column 0 holds the row label and is not exported. Columns 1 to 10 land in sheet columns A to J,
// so table column c is sheet column c counted from 1.
constexpr int kTableColumns = 11;
using Row = std::array<std::string, kTableColumns>;

// A table held in memory, which the helpers below fill through the public rows. Row 0 is the
// header, so record n of a generated table sits at index n.
class Table : public CellSource {
 public:
  std::vector<Row> rows;
  int rowCount() const override { return static_cast<int>(rows.size()); }
  // The view points into the stored string, so rows must stay unchanged while a caller still uses
  // it. Both indexes must be in range; they go straight to the containers.
  std::string_view cell(int column, int row) const override {
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
};

// The blank first text belongs to the label column; the other ten are what A1 to J1 must read back
// as.
const Row kHeader = {" ",       "编号",     "日期",     "时间",     "内阻(mΩ)", "电压(V)",
                     "温度(℃)", "R_FW阈值", "R_WP阈值", "V_WP阈值", "判定结果"};

// Cells start as a single space, not as an empty string. The export must turn such a text into an
// empty cell, which is what blank() expects further down.
Row blankRow(const std::string& label = " ") {
  Row row;
  row.fill(" ");
  row[0] = label;
  return row;
}

// The table right after start: header, 13 blank rows, labels "1" and "2".
Table initialTable() {
  Table t;
  t.rows.push_back(kHeader);
  // Index 1 to 13 gives 13 rows below the header, so the sheet is expected to span rows 1 to 14.
  // The labels sit in column 0 and must not show up in it.
  for (int r = 1; r < 14; ++r) t.rows.push_back(blankRow(r <= 2 ? std::to_string(r) : " "));
  return t;
}

// A row as the download writes it: the record texts of a real record reply.
Row recordRow(const RecordFields& fields) {
  // Going through an encoded reply and the receive buffer, instead of writing texts by hand, makes
  // the row hold what the protocol code really produces for these fields.
  RxBuffer buf{};
  const auto bytes = encodeRecordReply(1, fields);
  // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a function
  // that returns a Row.
  EXPECT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
  const RecordTexts texts = recordCellTexts(buf);
  Row row;
  row[0] = std::to_string(fields.number);
  // The record texts start at the number column, so they move one place right to leave column 0
  // for the label. At most ten texts fit.
  for (std::size_t c = 0; c < texts.size(); ++c) row[c + 1] = texts[c];
  return row;
}

// Puts text i in column 1 of table row i + 1, which is cell A(i + 2) of the sheet; the rest of the
// row stays blank.
Table tableOf(const std::vector<std::string>& column1Texts) {
  Table t;
  t.rows.push_back(kHeader);
  for (const std::string& text : column1Texts) {
    Row row = blankRow();
    row[1] = text;
    t.rows.push_back(row);
  }
  return t;
}

// Records 1..n with varying values, for tables of some size.
Table recordTable(int n) {
  Table t;
  t.rows.push_back(kHeader);
  // An int variable inside braces may not narrow to a smaller integer type, hence the explicit
  // casts. They also wrap: word(i * 37) passes 65,535 at i = 1772, where 65,564 becomes 28.
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  auto word = [](int v) { return static_cast<std::uint16_t>(v); };
  for (int i = 1; i <= n; ++i) {
    // Days stay within 1 to 28, so the date is valid in whichever month it falls. The verdict runs
    // through 0 to 3, and 0 gives an empty cell; ManyRecordsAllArrive counts on that.
    const RecordFields f{.number = word(i),
                         .year = 21,
                         .month = byte(i % 12 + 1),
                         .day = byte(i % 28 + 1),
                         .hour = byte(i % 24),
                         .minute = byte(i % 60),
                         .second = byte(i * 7 % 60),
                         .resistance = word(i * 37),
                         .rangeCode = byte(i % 4),
                         .voltage = word(3000 + i),
                         .voltageFlag = byte(i % 2),
                         .temperature = word(200 + i % 100),
                         .rFw = 100,
                         .rWp = 50,
                         .vWp = 3600,
                         .verdict = byte(i % 4)};
    t.rows.push_back(recordRow(f));
  }
  return t;
}

// Reads bytes as they are. A file that cannot be opened gives an empty string, so comparing with
// the expected content also notices a file that has gone.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the file or replaces its content; the parent folder must exist. The stream closes on
// return, so the content is in the file before the next step runs.
void writeFile(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// Lists names without following links, so a dangling link counts, and so does a leftover scratch
// file, hidden or not. A folder that does not exist throws and fails the test.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Both numbers count from 1, and a single letter is enough for columns 1 to 26: (10, 4) gives
// "J4".
std::string cellRef(int column, int row) {
  return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row);
}

// ---- read-back through openpyxl ----

using varnodek::testing::Readback;
using varnodek::testing::SheetCell;

// The qualified name matters: an unqualified readBack would find this function first, and since a
// string converts to a path it would call itself without end.
Readback readBack(const fs::path& workbook) { return varnodek::testing::readBack(workbook.string()); }

// Columns A..K carry the centred style.
void expectCentredColumns(const Readback& rb) {
  // One column entry can cover a range from min to max. Spreading the ranges into a set accepts
  // one entry for 1 to 11 as well as eleven separate ones.
  std::set<int> centred;
  for (const auto& c : rb.columns)
    if (c.align == "center")
      for (int i = c.min; i <= c.max; ++i) centred.insert(i);
  // Eleven columns, one more than carry data: K is styled although nothing is written to it.
  for (int c = 1; c <= 11; ++c) EXPECT_TRUE(centred.count(c)) << "column " << c << " not centred\n" << rb.raw;
}

// What a sheet cell must read back as.
struct Expected {
  // The kind selects which of the other fields expectCell compares. kBlank means the cell must be
  // absent from the read-back, so text, number and format are then ignored.
  enum Kind { kString, kNumber, kDateTime, kTime, kBlank } kind;
  std::string text;  // kString: the exact text; kDateTime/kTime: ISO text
  double number = 0;
  std::string format = "General";
};

// Leaves the format at its default, so a text cell must also carry "General" and not a leftover
// number or date format.
Expected str(std::string text) { return {Expected::kString, std::move(text)}; }
// A text of spaces alone: an empty cell, which the reader does not list.
Expected blank() { return {Expected::kBlank, {}}; }
// The format is given each time because the value alone cannot show how many decimals appear:
// 4.000 and 4 read back as the same number.
Expected num(double v, std::string format) { return {Expected::kNumber, {}, v, std::move(format)}; }
// The ISO text includes midnight, as in "2021-01-30T00:00:00", because the reader reports a date
// cell as a datetime.
Expected dateCell(std::string iso, std::string format) {
  return {Expected::kDateTime, std::move(iso), 0, std::move(format)};
}
// Only a time of day, with no date part: "09:05:00".
Expected timeCell(std::string iso, std::string format) {
  return {Expected::kTime, std::move(iso), 0, std::move(format)};
}

// Checks presence, alignment, format, type and value of one cell. The trace names the cell, since
// callers run this in loops.
void expectCell(const Readback& rb, const std::string& ref, const Expected& e) {
  SCOPED_TRACE(ref);
  const auto it = rb.cells.find(ref);
  // Handled before the presence check, because here a missing cell is the expected outcome.
  if (e.kind == Expected::kBlank) {
    EXPECT_EQ(it, rb.cells.end()) << "a cell of spaces alone is empty, not a string of spaces\n" << rb.raw;
    return;
  }
  // ASSERT leaves the function, so the end iterator is never dereferenced below.
  ASSERT_NE(it, rb.cells.end()) << "missing cell\n" << rb.raw;
  const SheetCell& c = it->second;
  EXPECT_EQ(c.align, "center");
  EXPECT_EQ(c.format, e.format);
  switch (e.kind) {
    case Expected::kString:
      EXPECT_EQ(c.type, "str");
      EXPECT_EQ(c.value, e.text);
      break;
    case Expected::kNumber:
      // A whole number can come back as int and a fraction as float; either will do, since the
      // value is compared as a double.
      EXPECT_TRUE(c.type == "int" || c.type == "float") << c.type;
      EXPECT_DOUBLE_EQ(std::stod(c.value), e.number);
      break;
    case Expected::kDateTime:
      EXPECT_EQ(c.type, "datetime");
      EXPECT_EQ(c.value, e.text);
      break;
    case Expected::kTime:
      EXPECT_EQ(c.type, "time");
      EXPECT_EQ(c.value, e.text);
      break;
    // Already returned above; the case only completes the switch over the enum.
    case Expected::kBlank: break;
  }
}

// Two sections: the first, for positive numbers and zero, puts a literal space where the second
// puts the minus sign. So 0.123 shows as " 0.123", just as the table writes it, and digits line up
// with negative values. The digit in the constant's name is the number of decimals.
const char* const kSignSlot3 = "\" \"0.000;-0.000";
const char* const kSignSlot2 = "\" \"0.00;-0.00";
const char* const kSignSlot1 = "\" \"0.0;-0.0";
const char* const kSignSlot0 = "\" \"0;-0";

// ---- fixture: a scratch folder per test ----

class ExportTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the six X characters in place, so it needs a writable string and not a
  // literal. The export folder is only named here, not created, so tests that skip
  // create_directories also show that the save makes it.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "varnodek-export-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "Varnodek";
  }
  void TearDown() override {
    // Restore write access that a permission case took away before removing everything.
    std::error_code ec;
    // The walk yields a folder before it enters it, so rights added here are in place by the time
    // its content is read. Without write access to a folder, remove_all could not delete what is
    // inside.
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // The folder holds exactly these names (no temporary file, no partial workbook).
  void expectFolderHolds(const std::set<std::string>& names) { EXPECT_EQ(entries(folder_), names); }

  // Unique for this test and removed with everything in it, so files placed next to the export
  // folder are cleaned up too.
  fs::path root_;
  fs::path folder_;
};

// ---- numbering ----

struct NumberingCase {
  // One starting state of the export folder and the file name the next save must take.
  const char* name;
  std::vector<std::string> existing;
  std::vector<std::string> danglingLinks;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface and not TestWithParam: the latter would bring in a second ::testing::Test
// base beside the one from ExportTest.
class ExportNumberingTest : public ExportTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(ExportNumberingTest, TakesTheSmallestFreeNumberAndLeavesOthersAlone) {
  const NumberingCase& c = GetParam();
  fs::create_directories(folder_);
  std::set<std::string> before;
  for (const std::string& name : c.existing) {
    // The content repeats the name, so a file that was overwritten or swapped with another shows
    // up in the comparison afterwards.
    writeFile(folder_ / name, "existing " + name);
    before.insert(name);
  }
  for (const std::string& name : c.danglingLinks) {
    // The target does not exist. A check that follows links would call the name free, and writing
    // through the link would create "nowhere", which is tested for below.
    fs::create_symlink(root_ / "nowhere", folder_ / name);
    before.insert(name);
  }

  const ExportResult result = SaveDateToExcel(initialTable(), folder_);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / c.expected);
  for (const std::string& name : c.existing) EXPECT_EQ(readFile(folder_ / name), "existing " + name);
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  before.insert(c.expected);
  expectFolderHolds(before);
  EXPECT_EQ(readBack(result.path).status, 0);
}

// With 1 and 3 present the answer is 2, so the search does not simply go past the highest number.
// Names that differ in case, extension or the missing digit do not take up a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNumberingTest,
    ::testing::Values(NumberingCase{"EmptyFolder", {}, {}, "Data1.xlsx"},
                      NumberingCase{"OneAndTwoPresent", {"Data1.xlsx", "Data2.xlsx"}, {}, "Data3.xlsx"},
                      NumberingCase{"GapIsFilled", {"Data1.xlsx", "Data3.xlsx"}, {}, "Data2.xlsx"},
                      NumberingCase{"OtherNamesIgnored", {"Data.xlsx", "data1.xlsx", "Data1.xls"}, {}, "Data1.xlsx"},
                      NumberingCase{"DanglingLinkCountsAsTaken", {}, {"Data1.xlsx"}, "Data2.xlsx"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same unchanged table is saved three times: equal content must not lead to a file being
// reused.
TEST_F(ExportTest, EveryExportMakesANewFile) {
  const Table table = initialTable();
  for (int n = 1; n <= 3; ++n) {
    const ExportResult result = SaveDateToExcel(table, folder_);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, folder_ / ("Data" + std::to_string(n) + ".xlsx"));
  }
  expectFolderHolds({"Data1.xlsx", "Data2.xlsx", "Data3.xlsx"});
}

TEST_F(ExportTest, CreatesTheFolderWithParents) {
  // None of "a", "b" or the last folder exists yet, so three levels have to be made.
  const fs::path deep = root_ / "a" / "b" / "Varnodek";
  const ExportResult result = SaveDateToExcel(initialTable(), deep);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, deep / "Data1.xlsx");
  EXPECT_EQ(entries(deep), std::set<std::string>{"Data1.xlsx"});
}

TEST_F(ExportTest, PublishedFileHasTheUsualPermissions) {
  // A fixed mask makes the result independent of the caller's environment: 0666 without 022 is
  // 0644. The mask belongs to the whole process, so it is put back before an ASSERT can leave the
  // test.
  const mode_t mask = ::umask(022);
  const ExportResult result = SaveDateToExcel(initialTable(), folder_);
  ::umask(mask);
  ASSERT_TRUE(result.ok) << result.error;
  struct stat st {};
  ASSERT_EQ(::stat(result.path.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// ---- contents ----

TEST_F(ExportTest, HeaderAndThreeRecordsFillFourRowsOfTypedCells) {
  Table table;
  table.rows.push_back(kHeader);
  // Fields in the order recordTable names them. 0x007B is 123, which range code 0 shows as 0.123;
  // voltage 4000 with flag 0 is 4.000; temperature 253 is in tenths, 25.3.
  RecordFields r1{1, 21, 1, 30, 9, 5, 0, 0x007B, 0, 4000, 0, 253, 100, 50, 3600, 1};
  // The other scalings: range code 5 shows 1234 without decimals, voltage flag 1 makes 1234 into
  // 12.34, and 0xFF38 is -200 as a signed 16-bit value, so -20.0.
  RecordFields r2{2, 21, 12, 31, 23, 59, 59, 1234, 5, 1234, 1, 0xFF38, 0, 0, 0, 3};
  // Impossible date and time, no-reading temperature, unknown verdict: all stay text.
  RecordFields r3{3, 5, 13, 1, 24, 0, 0, 50, 0, 0, 0, 22222, 65535, 7, 9, 9};
  for (const auto& r : {r1, r2, r3}) table.rows.push_back(recordRow(r));
  // The table's own texts, so the expectations below read against them.
  ASSERT_EQ(table.rows[1][4], " 0.123");
  // If the protocol texts change, the test stops here and points at them, instead of failing later
  // in the workbook cells.
  ASSERT_EQ(table.rows[2][6], "-20.0");
  ASSERT_EQ(table.rows[3][2], "5-13-1");

  const ExportResult result = SaveDateToExcel(table, folder_);
  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, std::vector<std::string>{"Sheet1"});
  expectCentredColumns(rb);

  // Indexed by sheet row and column, both from 0. In the last row a voltage of 0 must be a real
  // zero, while the missing temperature and verdict must be empty cells.
  const std::vector<std::vector<Expected>> expected = {
      {str("编号"), str("日期"), str("时间"), str("内阻(mΩ)"), str("电压(V)"), str("温度(℃)"), str("R_FW阈值"),
       str("R_WP阈值"), str("V_WP阈值"), str("判定结果")},
      {num(1, "0"), dateCell("2021-01-30T00:00:00", "yy-m-d"), timeCell("09:05:00", "h:m:s"), num(0.123, kSignSlot3),
       num(4, kSignSlot3), num(25.3, kSignSlot1), num(100, "0"), num(50, "0"), num(3600, "0"), str("Pass")},
      {num(2, "0"), dateCell("2021-12-31T00:00:00", "yy-m-d"), timeCell("23:59:59", "h:m:s"), num(1234, kSignSlot0),
       num(12.34, kSignSlot2), num(-20, kSignSlot1), num(0, "0"), num(0, "0"), num(0, "0"), str("Fail")},
      {num(3, "0"), str("5-13-1"), str("24:0:0"), num(0.05, kSignSlot3), num(0, kSignSlot3), blank(),
       num(65535, "0"), num(7, "0"), num(9, "0"), blank()},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 1; c <= 10; ++c) expectCell(rb, cellRef(c, r + 1), expected[r][c - 1]);
  // Row numbers are not exported, and nothing lies beyond J4 (F4 and J4 are empty).
  EXPECT_EQ(rb.cells.size(), 38u) << rb.raw;
}

TEST_F(ExportTest, InitialTableExportsItsHeaderAndBlankCells) {
  const ExportResult result = SaveDateToExcel(initialTable(), folder_);
  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // The table column and the sheet column are the same number here, because the label column 0 is
  // left out and sheet columns count from 1.
  for (int c = 1; c <= 10; ++c) expectCell(rb, cellRef(c, 1), str(kHeader[static_cast<std::size_t>(c)]));
  for (int r = 2; r <= 14; ++r)
    for (int c = 1; c <= 10; ++c) expectCell(rb, cellRef(c, r), blank());
  // The total also catches cells outside the loops above, such as the labels "1" and "2" if they
  // were exported.
  EXPECT_EQ(rb.cells.size(), 10u) << "the header; the blank rows are empty cells";
}

// With no row below the header not even the header is written. The save still succeeds and leaves
// a readable workbook with one formatted, empty sheet.
TEST_F(ExportTest, OneRowTableExportsOnlyTheFormatting) {
  Table table;
  table.rows.push_back(kHeader);
  const ExportResult result = SaveDateToExcel(table, folder_);
  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.sheets, std::vector<std::string>{"Sheet1"});
  EXPECT_TRUE(rb.cells.empty()) << rb.raw;
  expectCentredColumns(rb);
}

// Texts a table could hold beyond the instrument's own, and how they land in the sheet.
TEST_F(ExportTest, OddTextsStayExactlyAsWritten) {
  // A text becomes a number, date or time only where the cell can show it unchanged: "007" and "12
  // " would lose characters and stay strings, while "05-01-02" becomes a date whose format keeps
  // the zeros. The split literals stop the hex escape from taking the following "b" as another
  // digit. The last case is an encoded surrogate, not valid UTF-8, and gives one U+FFFD per byte.
  const std::vector<std::pair<std::string, Expected>> cases = {
      {"OL", str("OL")},
      {"-----", str("-----")},
      {"12 ", str("12 ")},
      {"007", str("007")},
      {" 12 ", str(" 12 ")},
      {"21-13-1", str("21-13-1")},
      {"0:0:0", timeCell("00:00:00", "h:m:s")},
      {"05-01-02", dateCell("2005-01-02T00:00:00", "yy-mm-dd")},
      {"<&>\"'", str("<&>\"'")},
      {"两行\n文字", str("两行\n文字")},
      {"\xF0\x9F\x94\x8B", str("\xF0\x9F\x94\x8B")},
      // Not UTF-8: each bad byte becomes U+FFFD instead of making the workbook unreadable.
      {"a\xFF"
       "b\xC3",
       str("a\xEF\xBF\xBD"
           "b\xEF\xBF\xBD")},
      {"\xED\xA0\x80", str("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
  };
  // Taken from the cases themselves, so index i means the same text in the table and in the check
  // below.
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.first);
  const ExportResult result = SaveDateToExcel(tableOf(texts), folder_);
  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // Index 0 is in A2, below the header.
  for (std::size_t i = 0; i < cases.size(); ++i) expectCell(rb, cellRef(1, static_cast<int>(i) + 2), cases[i].second);
}

TEST_F(ExportTest, ManyRecordsAllArrive) {
  const Table table = recordTable(2000);
  const ExportResult result = SaveDateToExcel(table, folder_);
  ASSERT_TRUE(result.ok) << result.error;
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // Every fourth record has no verdict: an empty cell.
  EXPECT_EQ(rb.cells.size(), 2001u * 10 - 500);
  // The header takes row 1, so record n is in row n + 1.
  expectCell(rb, "A2001", num(2000, "0"));
  expectCell(rb, "J2001", blank());
  // Record 1998: 1998 % 4 is 2, which reads "Warning". Record 2000 above has remainder 0 and so no
  // verdict.
  expectCell(rb, "J1999", str("Warning"));
}

// ---- the folder cannot be made ----

struct FolderCase {
  // A plain file stands where the export needs a folder, either at the folder's own path or at its
  // parent's.
  const char* name;
  const char* blocker;  // a plain file, relative to the scratch root
  const char* folder;   // the export folder, relative to the scratch root
  const char* reason;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ExportFolderTest : public ExportTest, public ::testing::WithParamInterface<FolderCase> {};

// The failure comes before a file name is chosen, so the result names the folder. The last check
// shows that nothing was created beside the blocking file.
TEST_P(ExportFolderTest, FailsWithTheReasonAndTouchesNothing) {
  const FolderCase& c = GetParam();
  writeFile(root_ / c.blocker, "not a folder");
  const fs::path folder = root_ / c.folder;

  const ExportResult result = SaveDateToExcel(initialTable(), folder);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder);
  EXPECT_EQ(result.error, c.reason);
  EXPECT_EQ(readFile(root_ / c.blocker), "not a folder");
  EXPECT_EQ(entries(root_), std::set<std::string>{c.blocker});
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFolderTest,
                         ::testing::Values(FolderCase{"FileInItsPlace", "Varnodek", "Varnodek", "Not a directory"},
                                           FolderCase{"FileAsParent", "home", "home/Varnodek", "Not a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- real permissions (root's override set aside for them; the seam cases below also stand in) ----

TEST_F(ExportTest, ReadOnlyFolderCannotTakeTheFile) {
  const test::PermissionsBind permissions;
  // Root is not held back by mode bits; if they cannot be made to apply, the save would succeed
  // and the test would prove nothing.
  if (!permissions.binds()) GTEST_SKIP() << "cannot make file permissions bind this process";
  fs::create_directories(folder_);
  writeFile(folder_ / "Data1.xlsx", "old");
  // 0500 still allows listing and entering the folder, so the search finds Data1.xlsx taken and
  // settles on Data2.xlsx. Only the creation fails, and the result names the file that could not
  // be made.
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  const ExportResult result = SaveDateToExcel(initialTable(), folder_);
  ::chmod(folder_.c_str(), 0700);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Data2.xlsx");
  EXPECT_EQ(result.error, "Permission denied");
  expectFolderHolds({"Data1.xlsx"});
  EXPECT_EQ(readFile(folder_ / "Data1.xlsx"), "old");
}

TEST_F(ExportTest, ReadOnlyParentCannotTakeTheFolder) {
  const test::PermissionsBind permissions;
  if (!permissions.binds()) GTEST_SKIP() << "cannot make file permissions bind this process";
  // Here the export folder itself does not exist and cannot be created, so the result names the
  // folder, not a numbered file as in the test above.
  ASSERT_EQ(::chmod(root_.c_str(), 0500), 0);
  const ExportResult result = SaveDateToExcel(initialTable(), folder_);
  ::chmod(root_.c_str(), 0700);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_);
  EXPECT_EQ(result.error, "Permission denied");
  EXPECT_FALSE(fs::exists(folder_));
}

// ---- the name is taken between the check and the creation ----


class ExportPublishTest : public ExportTest, public ::testing::WithParamInterface<std::tuple<Publish, bool>> {};

// Runs with each way of giving the finished file its name, with and without another file getting
// there first.
TEST_P(ExportPublishTest, NeverReplacesAFileThatAppearedMeanwhile) {
  const auto [how, race] = GetParam();
  fs::create_directories(folder_);
  writeFile(folder_ / "Data1.xlsx", "first");
  int calls = 0;
  // The callback can run again when the save tries the next number. The counter limits the
  // intruder to the first attempt, so Data2.xlsx is lost and the second attempt gets Data3.xlsx.
  const ExportFileHooks hooks = publishHooks(how, [&](const fs::path& target) {
    // Another program takes Data2.xlsx after the free-name check chose it.
    if (race && calls++ == 0) writeFile(target, "intruder");
  });

  const ExportResult result = SaveDateToExcel(initialTable(), folder_, hooks);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / (race ? "Data3.xlsx" : "Data2.xlsx"));
  EXPECT_EQ(readFile(folder_ / "Data1.xlsx"), "first");
  // The intruder's content must survive: the naming step has to refuse an existing target, since
  // the earlier free-name check no longer holds.
  if (race) {
    EXPECT_EQ(readFile(folder_ / "Data2.xlsx"), "intruder");
    expectFolderHolds({"Data1.xlsx", "Data2.xlsx", "Data3.xlsx"});
  } else {
    expectFolderHolds({"Data1.xlsx", "Data2.xlsx"});
  }
  const Readback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  EXPECT_EQ(rb.cells.size(), 10u) << "the header; the blank rows are empty cells";
}

// Three ways times two outcomes, six tests.
INSTANTIATE_TEST_SUITE_P(Ways, ExportPublishTest,
                         ::testing::Combine(::testing::Values(Publish::kLink, Publish::kRename, Publish::kCopy),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so both
                           // parts are joined with an underscore.
                           return publishName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_NameTakenMeanwhile" : "_NameFree");
                         });

TEST_F(ExportTest, GivesUpWhenEveryNameKeepsBeingTaken) {
  ExportFileHooks hooks;
  // EEXIST sends the export on to the next number, and here that never helps. The save must stop
  // after a limited number of attempts, report the last reason and remove its scratch file.
  hooks.link = [](const fs::path&, const fs::path&) { return EEXIST; };
  const ExportResult result = SaveDateToExcel(initialTable(), folder_, hooks);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "File exists");
  expectFolderHolds({});
}

// ---- failed writes: nothing partial, nothing temporary, nothing existing changed ----

// The workbook's own: the finished file's name refused.
std::vector<FaultCase> workbookFaults() {
  // Starts from the write faults shared with other exports and adds the one that strikes after the
  // workbook is complete.
  std::vector<FaultCase> faults = writeFaults("\x55\xAA\x55");
  faults.push_back({"NamingRefused",
                    [] {
                      ExportFileHooks hooks;
                      // EACCES ends the save with its own reason. It differs from EEXIST, which
                      // means try the next number, and from EPERM, which means try another way of
                      // naming the file.
                      hooks.link = [](const fs::path&, const fs::path&) { return EACCES; };
                      return hooks;
                    },
                    "Permission denied"});
  return faults;
}

class ExportFaultTest : public ExportTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExportFaultTest, ReportsTheReasonAndLeavesEveryFileAsItWas) {
  const FaultCase& c = GetParam();
  fs::create_directories(folder_);
  writeFile(folder_ / "Data1.xlsx", "first");

  // The hooks are built anew for this save, so no state is carried over from another test.
  const ExportResult result = SaveDateToExcel(recordTable(200), folder_, c.hooks());

  EXPECT_FALSE(result.ok);
  // Data2.xlsx was chosen but not created; the result still names it so the user learns which file
  // is missing.
  EXPECT_EQ(result.path, folder_ / "Data2.xlsx");
  EXPECT_EQ(result.error, c.reason);
  EXPECT_EQ(readFile(folder_ / "Data1.xlsx"), "first");
  expectFolderHolds({"Data1.xlsx"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFaultTest, ::testing::ValuesIn(workbookFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// 40,000 characters exceed the 32,767 a cell can hold. This save refuses the whole workbook,
// whereas SaveTableWorkbook cuts an overlong ID and reports it. Only the presence of a reason is
// checked, not its wording.
TEST_F(ExportTest, CellTextBeyondTheSheetLimitFailsInsteadOfTruncating) {
  const ExportResult result = SaveDateToExcel(tableOf({std::string(40000, 'x')}), folder_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Data1.xlsx");
  EXPECT_FALSE(result.error.empty());
  expectFolderHolds({});
}

// A real write failure: a file-size limit makes every write past it fail, in the workbook
// itself, in the writer's scratch files or in the copy.
class FileSizeLimitTest : public ExportTest {
 protected:
  // The limit in force is saved first, because both limitTo and the restore build on it.
  void SetUp() override {
    ExportTest::SetUp();
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // export can report.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  // Restores the limit and the handler even when a test left early through an ASSERT; both belong
  // to the process and would otherwise affect the tests that follow.
  void TearDown() override {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
    ExportTest::TearDown();
  }
  void limitTo(std::uintmax_t bytes) {
    // Starts from the saved limits and lowers only the soft one. The hard limit stays, so an
    // ordinary user can raise the soft limit again afterwards.
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  // Called straight after the save, because the limit applies to the whole process and not just to
  // the export.
  void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

class ExportFileSizeLimitTest : public FileSizeLimitTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExportFileSizeLimitTest, FailedWritesLeaveNoFile) {
  const Table table = recordTable(3000);
  // Saved without a limit and in a folder of its own, to learn the finished size without taking a
  // number in the folder under test.
  const ExportResult reference = SaveDateToExcel(table, root_ / "reference");
  ASSERT_TRUE(reference.ok) << reference.error;
  const auto size = fs::file_size(reference.path);

  fs::create_directories(folder_);
  writeFile(folder_ / "Data1.xlsx", "first");
  // The limit in quarters of the finished workbook's size: below it the workbook itself
  // comes out short, above it only the writer's (much larger) scratch parts do. The
  // writer reports success in both cases; the read-back check must not.
  limitTo(size * static_cast<std::uintmax_t>(GetParam()) / 4);
  const ExportResult result = SaveDateToExcel(table, folder_);
  lift();

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Data2.xlsx");
  // Not "File too large": the writer does not pass on the failed write, so the reason comes from
  // the check that reads the workbook back.
  EXPECT_EQ(result.error, "Input/output error");
  EXPECT_EQ(readFile(folder_ / "Data1.xlsx"), "first");
  expectFolderHolds({"Data1.xlsx"});
}

// 2 quarters limit files to half the finished size, 8 quarters to twice that size.
INSTANTIATE_TEST_SUITE_P(QuartersOfTheWorkbook, ExportFileSizeLimitTest, ::testing::Values(2, 8));

TEST_F(FileSizeLimitTest, CopyThatFailsHalfwayIsRemoved) {
  fs::create_directories(folder_);
  writeFile(folder_ / "Data1.xlsx", "first");
  ExportFileHooks hooks;
  // EPERM means hard links are not possible here, so the export goes on to the exclusive rename.
  hooks.link = [](const fs::path&, const fs::path&) { return EPERM; };
  // Neither hard links nor an exclusive rename: the export copies, and the disk fills up
  // half-way through the copy.
  hooks.renameNoReplace = [this](const fs::path& temp, const fs::path&) {
    // At this point the scratch workbook is complete, so its size is known and the new limit
    // affects only the copy. EINVAL then says this rename is not supported, which leads to that
    // copy.
    limitTo(fs::file_size(temp) / 2);
    return EINVAL;
  };
  const ExportResult result = SaveDateToExcel(recordTable(500), folder_, hooks);
  lift();

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Data2.xlsx");
  // In contrast to the workbook writer, the copy reports the system's own reason. The half-written
  // Data2.xlsx must be gone as well as the scratch file.
  EXPECT_EQ(result.error, "File too large");
  EXPECT_EQ(readFile(folder_ / "Data1.xlsx"), "first");
  expectFolderHolds({"Data1.xlsx"});
}

// ---- the box text and the default folder ----

TEST(ExportFailureTextTest, NamesPathAndReasonOnTheSecondLine) {
  // The initialiser gives success flag, path and reason, in that order.
  const ExportResult failed{false, "/home/op/Varnodek/Data3.xlsx", "No space left on device"};
  EXPECT_EQ(exportFailureText(failed),
            "无法创建Xls文件，请确认是否安装EXCEL\n/home/op/Varnodek/Data3.xlsx: No space left on device");
  // A result that succeeded has no failure text, so the path alone must not produce a message.
  EXPECT_EQ(exportFailureText(ExportResult{true, "/home/op/Varnodek/Data3.xlsx", {}}), "");
}

TEST_F(ExportTest, FailureTextOfARealFailure) {
  // A plain file at the folder's own path, so the text must name the folder and not a numbered
  // file.
  writeFile(folder_, "in the way");
  const ExportResult result = SaveDateToExcel(initialTable(), folder_);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(exportFailureText(result),
            std::string(kExportFailureMessage) + "\n" + folder_.string() + ": Not a directory");
}

// These tests change HOME for the whole process, so the fixture keeps the old value and puts it
// back.
class DefaultFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  void TearDown() override {
    // An unset HOME is not the same as an empty one, so it is restored by unsetting it; the
    // optional keeps the two apart.
    if (saved_)
      ::setenv("HOME", saved_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  // Reads the account database, which does not depend on HOME, so it gives an independent
  // expectation. Empty if the user has no entry.
  static fs::path accountHome() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? fs::path(pw->pw_dir) : fs::path();
  }
  std::optional<std::string> saved_;
};

TEST_F(DefaultFolderTest, IsVarnodekInHome) {
  ::setenv("HOME", "/srv/bench-operator", 1);
  EXPECT_EQ(defaultExportFolder(), fs::path("/srv/bench-operator/Varnodek"));
}

TEST_F(DefaultFolderTest, WithoutAUsableHomeFallsBackToTheAccountsHome) {
  // Without an account entry the expected path would be a bare "Varnodek", and the comparisons
  // below would mean nothing.
  ASSERT_FALSE(accountHome().empty());
  ::unsetenv("HOME");
  // Three unusable values follow: unset, empty and relative. A relative one would make the folder
  // depend on the working directory.
  EXPECT_EQ(defaultExportFolder(), accountHome() / "Varnodek");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(defaultExportFolder(), accountHome() / "Varnodek");
  ::setenv("HOME", "relative/home", 1);
  EXPECT_EQ(defaultExportFolder(), accountHome() / "Varnodek");
}

}  // namespace
