// The CSV export: the bytes of each kind of field, the whole file read back by Python's
// csv module, numbered files that never replace one, and failed writes that leave nothing.
#include "export/csv_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/export_faults.h"
#include "export/export_fixture.h"
#include "protocol/reply.h"
#include "support/csv_readback.h"
#include "support/sample_record.h"
#include "table/history_cells.h"

using namespace varnodek;
using namespace varnodek::testing;

namespace {

// ---- fields: the text, its bytes in the file, and the text a reader gets back ----

struct FieldCase {
  // Labels failures and is also the first cell of the case's row when the saved file is read back,
  // so it must be a plain word that reads back unchanged.
  const char* name;
  std::string text;
  // The exact bytes between the separators, with the surrounding quotes where the field needs
  // them.
  std::string field;
  // Set only where the writer changes the text itself, by an apostrophe or a replacement
  // character. Quoting alone is undone by the reader, so "a,b" leaves this empty and the tests
  // fall back to text.
  std::optional<std::string> readAs;  // when not the text itself
};

// U+FFFD, the replacement character, in UTF-8. It stands in for bytes that are not valid UTF-8,
// one for each bad byte in these cases: the three bytes of the encoded surrogate give three of
// them.
const std::string kFffd = "\xEF\xBF\xBD";

// Two tests run this table: one compares the bytes of each field, the other reads a saved file
// back, with case i in record i + 1. The InvalidBytes literal is split because a hex escape takes
// as many hex digits as follow, so "\xFFb" would be read as one escape. InvalidBytesAndComma shows
// that replacing and quoting both apply to one field.
const std::vector<FieldCase> kFieldCases = {
    {"Plain", "Pass", "Pass", {}},
    {"Number", "-20.0", "-20.0", {}},
    {"Chinese", "内阻(mΩ)", "内阻(mΩ)", {}},
    {"Empty", "", "", {}},
    {"InnerSpace", "a b", "a b", {}},
    {"TabAndSemicolon", "a\tb;c", "a\tb;c", {}},
    {"Comma", "a,b", "\"a,b\"", {}},
    {"Quote", "say \"hi\"", "\"say \"\"hi\"\"\"", {}},
    {"OnlyAQuote", "\"", "\"\"\"\"", {}},
    {"CarriageReturn", "a\rb", "\"a\rb\"", {}},
    {"LineFeed", "两行\n文字", "\"两行\n文字\"", {}},
    {"CrLf", "a\r\nb", "\"a\r\nb\"", {}},
    {"LeadingSpace", " 0.123", "\" 0.123\"", {}},
    {"TrailingSpace", "12 ", "\"12 \"", {}},
    {"OnlySpaces", "     ", "\"     \"", {}},
    {"InvalidBytes",
     "a\xFF"
     "b\xC3",
     "a" + kFffd + "b" + kFffd, "a" + kFffd + "b" + kFffd},
    {"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
    {"InvalidBytesAndComma", "\xFF,", "\"" + kFffd + ",\"", kFffd + ","},
    {"OutsideTheBasicPlane", "\xF0\x9F\x94\x8B", "\xF0\x9F\x94\x8B", {}},
    // Texts a spreadsheet program would run as formulas keep an apostrophe before them; a
    // number with a minus stays a number, a plus is not how our tables write one.
    {"Formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
    {"PlusFormula", "+A1", "'+A1", "'+A1"},
    {"MinusFormula", "-1+2", "'-1+2", "'-1+2"},
    {"AtFormula", "@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
    {"TabFirst", "\t=1", "'\t=1", "'\t=1"},
    {"CarriageReturnFirst", "\r=1", "\"'\r=1\"", "'\r=1"},
    {"PlusSignedNumber", "+5", "'+5", "'+5"},
    {"MinusSignedNumber", "-20.0", "-20.0", {}},
    {"MinusAlone", "-", "'-", "'-"},
};

// A std::string, so that literals can be added to it with +.
std::string bom() { return std::string(kUtf8Bom); }

TEST(CsvTextTest, EachKindOfFieldIsWrittenAsReadersExpect) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.name);
    // The case comes first in its record and "end" follows, so a field that is closed too early or
    // too late also spoils the separator and the neighbour.
    const TextTable table({{"名", "值"}, {c.text, "end"}});
    // For the Comma case this expects the mark, the header record, then "a,b" in quotes, a comma,
    // end and CR LF. The header cells are checked as unquoted.
    EXPECT_EQ(csvText(table, {0, 1}), bom() + "名,值\r\n" + c.field + ",end\r\n");
  }
}

TEST(CsvTextTest, ChosenColumnsOnlyInTheirOrder) {
  const TextTable table({{"a", "b", "c", "d", "e"}, {"1", "2", "3", "4", "5"}});
  const struct {
    // Both ends are included: {1, 3} writes three columns, b to d, and {2, 2} writes just c.
    ColumnRange columns;
    // Every record ends in CR LF, the last one too, and has no comma after its last field.
    const char* records;
  } cases[] = {
      {{0, 4}, "a,b,c,d,e\r\n1,2,3,4,5\r\n"},
      {{1, 3}, "b,c,d\r\n2,3,4\r\n"},
      {{2, 2}, "c\r\n3\r\n"},
      {{4, 4}, "e\r\n5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns.first) + ".." + std::to_string(c.columns.last));
    EXPECT_EQ(csvText(table, c.columns), bom() + c.records);
  }
}

TEST(CsvTextTest, EmptyTableIsTheMarkAloneAndAHeaderIsOneRecord) {
  // The range is valid though the table has no rows, so the result is still the mark and not the
  // empty string that an invalid range gives.
  EXPECT_EQ(csvText(TextTable(), {0, 1}), bom());
  EXPECT_EQ(csvText(TextTable({{"编号", "日期"}}), {0, 1}), bom() + "编号,日期\r\n");
  // A one-column record of one empty field is an empty line, as RFC 4180 writes it.
  EXPECT_EQ(csvText(TextTable({{"h"}, {""}}), {0, 0}), bom() + "h\r\n\r\n");
}

TEST(CsvTextTest, InvalidRangeGivesNothing) {
  const TextTable table({{"a", "b"}});
  // A negative first column and a last column before the first. The result lacks even the mark,
  // which tells a refused range from an empty table.
  for (const ColumnRange columns : {ColumnRange{-1, 1}, ColumnRange{1, 0}}) EXPECT_EQ(csvText(table, columns), "");
}

// ---- descriptors ----

TEST(WriteCsvTest, WritesTheSameBytesAtTheDescriptorsOffset) {
  // Rows enough to cross several write chunks.
  TextTable table({{"编号", "内阻(mΩ)", "备注"}});
  // The shortest record, r = 1, takes 25 bytes: 1 for the number, 8 for the quoted " 0.123", 12
  // for the quoted note, 2 commas and CR LF. 10000 records are therefore at least 250000 bytes,
  // above the 200000 asserted below. The notes hold quotes and line ends, so a chunk may also end
  // inside a quoted field.
  for (int r = 1; r <= 10000; ++r)
    table.rows.push_back({std::to_string(r), " 0.123", "a,\"b\"\r\n" + std::to_string(r)});
  std::string name = ::testing::TempDir() + "varnodek-csv-XXXXXX";
  // mkstemp replaces the X's in place, hence the writable data(). The name is unlinked right after
  // the open is checked: the file lives on through fd, and nothing stays behind if a later
  // assertion ends the test.
  const int fd = ::mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ::unlink(name.c_str());
  // Moves the offset to 1. The export must go on from there and keep this byte, which a writer
  // that starts at offset 0 would overwrite.
  ASSERT_EQ(::write(fd, "x", 1), 1);

  EXPECT_EQ(writeCsv(table, {0, 2}, fd), 0);

  const std::string expected = "x" + csvText(table, {0, 2});
  ASSERT_GT(expected.size(), 200000u);
  // One byte more than expected, so a file that is too long shows up as a difference and is not
  // cut to the right length by the read.
  std::string got(expected.size() + 1, '\0');
  // Reads from the start whatever the descriptor's offset is after the export.
  const ssize_t n = ::pread(fd, got.data(), got.size(), 0);
  ::close(fd);
  ASSERT_GE(n, 0);
  got.resize(static_cast<std::size_t>(n));
  // EXPECT_TRUE on the comparison instead of EXPECT_EQ, which would print both texts of over
  // 200000 bytes on failure.
  EXPECT_TRUE(got == expected) << "file differs from csvText (" << got.size() << " vs " << expected.size() << " bytes)";
}

TEST(WriteCsvTest, ErrorsAreValues) {
  const TextTable table({{"a"}});
  // The error number is the return value, so the test doesn't look at errno.
  EXPECT_EQ(writeCsv(table, {0, 0}, -1), EBADF);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The descriptor is good here, so EINVAL can come only from the range, whose last column is
  // before its first.
  EXPECT_EQ(writeCsv(table, {1, 0}, fds[1]), EINVAL);
  ::close(fds[1]);
  char c;
  // The write end is closed first: with a writer still open, reading an empty pipe would block.
  // With none left, read returns 0 if nothing was written and 1 if even one byte was.
  EXPECT_EQ(::read(fds[0], &c, 1), 0) << "an invalid range wrote bytes";
  ::close(fds[0]);
}

// ---- saved files read back by Python's csv module ----

class CsvExportTest : public ScratchFolderTest {
 protected:
  static CsvReadback readBack(const fs::path& file) { return readCsvBack(file.string()); }
};

TEST_F(CsvExportTest, EveryKindOfFieldReadsBackAsItsText) {
  TextTable table({{"编号", "内容", "尾"}});
  // One record for each case, the name before the text and "end" after it. A field that swallowed
  // a separator or a line end would shift the cells or the number of records.
  for (const FieldCase& c : kFieldCases) table.rows.push_back({c.name, c.text, "end"});

  const ExportResult result = SaveTableCsv(table, {0, 2}, folder_, "Data");

  ASSERT_TRUE(result.ok) << result.error;
  // The test doesn't create folder_, so the export has to make it, and numbering starts at 1.
  EXPECT_EQ(result.path, folder_ / "Data1.csv");
  const CsvReadback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  ASSERT_TRUE(rb.parsed) << rb.raw;
  EXPECT_TRUE(rb.bom);
  // The header adds one record. This is an ASSERT because the loop below indexes rows by case.
  ASSERT_EQ(rb.rows.size(), kFieldCases.size() + 1) << rb.raw;
  EXPECT_EQ(rb.rows[0], (std::vector<std::string>{"编号", "内容", "尾"}));
  for (std::size_t i = 0; i < kFieldCases.size(); ++i) {
    const FieldCase& c = kFieldCases[i];
    SCOPED_TRACE(c.name);
    // A formula such as +A1 is expected back with its apostrophe, from readAs; a quoted field is
    // expected back as its plain text.
    EXPECT_EQ(rb.rows[i + 1], (std::vector<std::string>{c.name, c.readAs.value_or(c.text), "end"}));
  }
}

// Records as a download puts them into the history table, every column but the row numbers.
TEST_F(CsvExportTest, HistoryTableReadsBackCellForCell) {
  HistoryCells cells;
  for (int n = 1; n <= 40; ++n) {
    RecordFields r = sampleRecord(n);
    r.rangeCode = static_cast<std::uint8_t>(n % 4);
    r.voltageFlag = static_cast<std::uint8_t>(n % 2);
    // Raw values are 16 bits wide, with negatives in two's complement: n = 3 gives 65536 - 60 =
    // 65476, which is -60, and n = 5 gives 25. Multiples of 7 are tested first, so n = 21 has no
    // reading although 3 divides it too.
    r.temperature =
        n % 7 == 0 ? kRawTemperatureNoReading : static_cast<std::uint16_t>(n % 3 == 0 ? 65536 - 20 * n : 5 * n);
    // Runs through 0 to 4. Record 5 gets 0, which leaves the blank cell checked at the end of the
    // test.
    r.verdict = static_cast<std::uint8_t>(n % 5);
    RxBuffer buf{};
    const auto bytes = encodeRecordReply(1, r);
    ASSERT_TRUE(takeIn(buf, bytes.data(), bytes.size()));
    // The record number is also the row, as row 0 is the header. The texts come from an encoded
    // reply taken in and decoded, not from the fields directly.
    ASSERT_TRUE(cells.ingrid(n, recordCellTexts(buf)));
  }

  // Column 0, the row numbers, is left out, so table column c is field c - 1 in the file. The last
  // column is included, which makes kGridColumns - 1 fields.
  const ExportResult result = SaveTableCsv(cells, {1, kGridColumns - 1}, folder_, "Data");

  ASSERT_TRUE(result.ok) << result.error;
  const CsvReadback rb = readBack(result.path);
  ASSERT_EQ(rb.status, 0) << rb.raw;
  ASSERT_TRUE(rb.parsed) << rb.raw;
  EXPECT_TRUE(rb.bom);
  ASSERT_EQ(rb.rows.size(), static_cast<std::size_t>(cells.rowCount()));
  EXPECT_EQ(rb.rows[0][0], "编号");
  EXPECT_EQ(rb.rows[0][3], "内阻(mΩ)");
  // Each cell's text, but a number without its sign slot's space, and nothing for a blank.
  const auto field = [&](int c, int r) {
    // The header row is passed as text even above a column of numbers.
    return csvFieldOf(std::string(cells.cell(c, r)), r > 0 && cells.kind(c, r) == ColumnKind::kNumber);
  };
  for (int r = 0; r < cells.rowCount(); ++r) {
    // Checked before the fields are indexed, since a short record would be read past its end.
    ASSERT_EQ(rb.rows[static_cast<std::size_t>(r)].size(), static_cast<std::size_t>(kGridColumns - 1));
    for (int c = 1; c < kGridColumns; ++c)
      EXPECT_EQ(rb.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)], field(c, r))
          << "row " << r << " column " << c;
  }
  // Record 3: a negative temperature, 7: no temperature and no verdict.
  EXPECT_EQ(rb.rows[3][5].front(), '-');
  // Field 5 is table column 6, the temperature; field 9 below is table column 10, the verdict.
  EXPECT_EQ(rb.rows[7][5], "");
  EXPECT_EQ(rb.rows[5][9], "");
}

// ---- numbering ----

struct NumberingCase {
  const char* name;
  const char* baseName;
  // Files made before the export, each holding "existing " and its own name, so that a changed or
  // swapped file is noticed.
  std::vector<std::string> existing;
  // Links to a path that doesn't exist. A check that follows links sees no file there, yet the
  // name is taken.
  std::vector<std::string> danglingLinks;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it, it would
// dump the bytes of the struct.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

class CsvNumberingTest : public CsvExportTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(CsvNumberingTest, TakesTheSmallestFreeNumberAndLeavesOthersAlone) {
  const NumberingCase& c = GetParam();
  fs::create_directories(folder_);
  std::set<std::string> expected;
  for (const std::string& name : c.existing) {
    writeFile(folder_ / name, "existing " + name);
    expected.insert(name);
  }
  for (const std::string& name : c.danglingLinks) {
    // The target lies outside the export folder. Opening the link for creation would make
    // root_/nowhere, which is checked for after the export.
    fs::create_symlink(root_ / "nowhere", folder_ / name);
    expected.insert(name);
  }

  const ExportResult result = SaveTableCsv(TextTable({{"h"}, {"1"}}), {0, 0}, folder_, c.baseName);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, folder_ / c.expected);
  EXPECT_EQ(readFile(result.path), bom() + "h\r\n1\r\n");
  for (const std::string& name : c.existing) EXPECT_EQ(readFile(folder_ / name), "existing " + name);
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  // Exactly one name is added to those from before, so a scratch file left behind fails the
  // comparison.
  expected.insert(c.expected);
  EXPECT_EQ(entries(folder_), expected);
}

// The number is the first free one, not the highest plus one: with Data1 and Data3 present the
// export takes Data2. Only the exact name counts as taken, so Data1.xlsx and the lower-case
// data1.csv don't block Data1.csv. The number goes straight after the base name, and a dot in it
// starts no extension: "run 2.b" becomes "run 2.b1.csv".
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvNumberingTest,
    ::testing::Values(
        NumberingCase{"EmptyFolder", "Data", {}, {}, "Data1.csv"},
        NumberingCase{"OneAndTwoPresent", "Data", {"Data1.csv", "Data2.csv"}, {}, "Data3.csv"},
        NumberingCase{"GapIsFilled", "Data", {"Data1.csv", "Data3.csv"}, {}, "Data2.csv"},
        NumberingCase{
            "WorkbooksAndOtherNamesIgnored", "Data", {"Data1.xlsx", "Data.csv", "data1.csv"}, {}, "Data1.csv"},
        NumberingCase{"DanglingLinkCountsAsTaken", "Data", {}, {"Data1.csv"}, "Data2.csv"},
        NumberingCase{"OwnBaseName", "测量记录", {"Data1.csv", "测量记录1.csv"}, {}, "测量记录2.csv"},
        NumberingCase{"BaseWithSpaceAndDot", "run 2.b", {}, {}, "run 2.b1.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CsvExportTest, EveryExportMakesANewFile) {
  for (int n = 1; n <= 3; ++n) {
    const TextTable table({{"n"}, {std::to_string(n)}});
    const ExportResult result = SaveTableCsv(table, {0, 0}, folder_, "Data");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, folder_ / ("Data" + std::to_string(n) + ".csv"));
  }
  EXPECT_EQ(entries(folder_), (std::set<std::string>{"Data1.csv", "Data2.csv", "Data3.csv"}));
  // Read after the third export, so it shows that the second file still holds its own row.
  EXPECT_EQ(readFile(folder_ / "Data2.csv"), bom() + "n\r\n2\r\n");
}

// ---- refused before anything is made ----

TEST_F(CsvExportTest, RefusedArgumentsCreateNothing) {
  // Two columns, so {0, 1} is valid and the cases with a bad base name have just that one reason
  // to be refused.
  const TextTable table({{"a", "b"}});
  const struct {
    const char* name;
    std::string baseName;
    ColumnRange columns;
    const char* reason;
  } cases[] = {
      {"EmptyBase", "", {0, 1}, kInvalidBaseNameReason},
      {"Dot", ".", {0, 1}, kInvalidBaseNameReason},
      {"DotDot", "..", {0, 1}, kInvalidBaseNameReason},
      {"Hidden", ".Data", {0, 1}, kInvalidBaseNameReason},
      {"Slash", "a/b", {0, 1}, kInvalidBaseNameReason},
      {"UpAndOut", "../Data", {0, 1}, kInvalidBaseNameReason},
      {"Backslash", "a\\b", {0, 1}, kInvalidBaseNameReason},
      {"WindowsReserved", "a:b*c?", {0, 1}, kInvalidBaseNameReason},
      {"LineBreak", "a\nb", {0, 1}, kInvalidBaseNameReason},
      {"Delete", "a\x7F", {0, 1}, kInvalidBaseNameReason},
      {"NotUtf8", "a\xFF", {0, 1}, kInvalidBaseNameReason},
      {"NegativeColumn", "Data", {-1, 1}, kInvalidColumnsReason},
      {"LastBeforeFirst", "Data", {1, 0}, kInvalidColumnsReason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportResult result = SaveTableCsv(table, c.columns, folder_, c.baseName);
    EXPECT_FALSE(result.ok);
    // No file name has been chosen at this point, so the result names the folder.
    EXPECT_EQ(result.path, folder_);
    EXPECT_EQ(result.error, c.reason);
    // Looks in root_, not folder_: the export folder itself must not have been made, and a file
    // from "../Data" would land here.
    EXPECT_TRUE(entries(root_).empty());
  }
}

// ---- failed writes: nothing partial, nothing temporary, nothing existing changed ----

// The CSV's own: a writer that claims success but left more than it was given.
std::vector<FaultCase> csvFaults() {
  // No text in bigTable() contains an X, so writing one over any byte changes the file while its
  // length stays the same.
  std::vector<FaultCase> faults = writeFaults("X");
  faults.push_back({"WriterClaimsSuccessButFileIsLonger",
                    [] {
                      return writeHook([](const fs::path& temp, const ExportFileHooks::Write& write) {
                        const int rc = write();
                        // The temporary stream is closed at the end of this statement, so the
                        // extra 7 bytes are in the file before the hook returns the writer's own
                        // result.
                        std::ofstream(temp, std::ios::binary | std::ios::app) << "extra\r\n";
                        return rc;
                      });
                    },
                    "Input/output error"});
  return faults;
}

TextTable bigTable() {
  TextTable table({{"编号", "内阻(mΩ)", "判定结果"}});
  // Each record is at least 17 bytes, so the file is over 34000 bytes and a cut at half or damage
  // at a third falls among the records.
  for (int r = 1; r <= 2000; ++r) table.rows.push_back({std::to_string(r), " 0.123", "Pass"});
  return table;
}

class CsvFaultTest : public CsvExportTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CsvFaultTest, ReportsTheReasonAndLeavesEveryFileAsItWas) {
  const FaultCase& c = GetParam();
  fs::create_directories(folder_);
  // Takes the first number, so the failing export aims at Data2.csv and has a neighbour that it
  // must leave alone.
  writeFile(folder_ / "Data1.csv", "first");

  const ExportResult result = SaveTableCsv(bigTable(), {0, 2}, folder_, "Data", c.hooks());

  EXPECT_FALSE(result.ok);
  // A failed write still reports the file it was meant for, unlike refused arguments, which report
  // the folder.
  EXPECT_EQ(result.path, folder_ / "Data2.csv");
  EXPECT_EQ(result.error, c.reason);
  EXPECT_EQ(readFile(folder_ / "Data1.csv"), "first");
  EXPECT_EQ(entries(folder_), std::set<std::string>{"Data1.csv"});
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvFaultTest, ::testing::ValuesIn(csvFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// A real write failure: a file-size limit makes the writes past it fail.
TEST_F(CsvExportTest, WriteThatHitsTheFileSizeLimitLeavesNoFile) {
  const TextTable table = bigTable();
  // Measured before the limit is set, so that half of it is sure to fall inside the file.
  const std::size_t size = csvText(table, {0, 2}).size();
  fs::create_directories(folder_);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit fails with EFBIG, whose message is the one expected below.
  const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // back. The limit holds for the whole process, so it is restored before the checks, whose output
  // may itself go to a file.
  limit.rlim_cur = static_cast<rlim_t>(size / 2);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

  const ExportResult result = SaveTableCsv(table, {0, 2}, folder_, "Data");

  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.path, folder_ / "Data1.csv");
  EXPECT_EQ(result.error, "File too large");
  EXPECT_TRUE(entries(folder_).empty());
}

}  // namespace
