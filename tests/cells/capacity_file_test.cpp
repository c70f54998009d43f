// Capacity files read through a mapping: files written by Python's csv module and codecs
// in the encodings and shapes other testers write, the mapping against the file, the
// problems a preview marks and the verdict an all-or-nothing import relies on.
#include "cells/capacity_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/python_run.h"

namespace varnodek::cells {
namespace {

using K = ReadProblemKind;

// Beijing time for every date in these files, whatever the machine's zone.
const TypingOptions kBeijing{fixedUtcOffset(8 * 60)};

// Binary mode keeps line ends, byte order marks and bytes that are not UTF-8 just as they are in
// the file. A file that cannot be opened gives an empty string, so a missing fixture shows up in
// the expectations of the test that asked for it.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs the Python script once for the whole suite into a fresh temporary folder. The folder is a
// static member because the suite's set-up and tear-down are static; the tests share its files and
// must only read them.
class PythonFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X in place, so this has to be a writable array, and folder_ can
    // take the name only after the call.
    char pattern[] = "/tmp/varnodek-cells-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const auto run = testing::runPythonScript(VARNODEK_SYSTEM_PYTHON, VARNODEK_TESTS_DIR "/make_capacity_files.py",
                                              {folder_.string()});
    // The script's output is part of the failure message, otherwise a Python error would show only
    // as a status.
    ASSERT_EQ(run.status, 0) << run.output;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
  static std::string file(const char* name) { return slurp(folder_ / name); }

  static inline std::filesystem::path folder_;
};

// Names the two columns an import needs and leaves the capacity's unit unchosen, so it has to come
// from the header or the cell.
CapacityMapping byHeader(std::string id, std::string capacity) {
  CapacityMapping m;
  m.id.header = std::move(id);
  m.capacity.header = std::move(capacity);
  return m;
}

// Keeps the order in which the problems were reported, so comparing with a vector checks the order
// as well as the kinds.
std::vector<K> kindsOf(const CapacityFile& f) {
  std::vector<K> out;
  for (const auto& p : f.problems) out.push_back(p.kind);
  return out;
}

// Reads the file in two ways: first with encoding and separator detected, then with the wrong
// encoding forced, to show that wrong bytes are reported and not turned into IDs.
TEST_F(PythonFiles, Gb18030WithSemicolonsAndDecimalCommas) {
  const std::string bytes = file("gb18030_semicolon.csv");
  CapacityMapping m = byHeader("电池编号", "容量(mAh)");
  m.dcResistance.header = "内阻(mΩ)";
  m.endVoltage.header = "终止电压(V)";
  m.testDate.header = "测试时间";
  const CsvTable table = readTable(bytes);
  EXPECT_EQ(table.encoding, TextEncoding::Gb18030);
  EXPECT_EQ(table.separator, Separator::Semicolon);
  EXPECT_TRUE(table.hasHeader);
  const CapacityFile f = readCapacities(table, m, kBeijing);
  EXPECT_TRUE(f.problems.empty()) << problemMessage(f.problems.front());
  // Each row lists line, ID, mAh, Wh, resistance in mΩ, voltage in V, time in ms, and whether it
  // is readable. Lines count from 1 with the header, so the data starts at 2. The times are 60000
  // ms apart, one minute per row.
  const std::vector<CapacityRow> expected = {
      {2, "B01-0001", 3012.5, {}, 25.3, 2.751, 1798693500000, true},
      {3, "B01-0002", 2998.0, {}, 26.1, 2.748, 1798693560000, true},
      {4, "电芯-甲", 3001, {}, 24.9, 2.760, 1798693620000, true},
  };
  EXPECT_EQ(f.rows, expected);
  EXPECT_TRUE(f.verdict().importable);
  EXPECT_TRUE(f.repeats.empty());

  // The same file forced through UTF-8: every Chinese cell is undecodable, and says so.
  CapacityMapping wrong = m;
  wrong.read.encoding = TextEncoding::Utf8;
  // The Chinese headers cannot be matched once the bytes are read as UTF-8, so the columns are
  // chosen by index. Otherwise the mapping would fail first and no cell would be read.
  wrong.id = {{}, 0};
  wrong.capacity = {{}, 1};
  // With the header unreadable, the unit has to be chosen as well.
  wrong.capacityUnit = Unit::MilliampHour;
  // These three were mapped by Chinese headers too and would fail as columns not found.
  wrong.dcResistance = wrong.endVoltage = wrong.testDate = {};
  const CapacityFile garbled = readCapacityFile(bytes, wrong, {}, kBeijing);
  ASSERT_FALSE(garbled.verdict().importable);
  const ReadProblem first = *garbled.verdict().firstProblem;
  EXPECT_EQ(first.kind, K::Undecodable);
  EXPECT_EQ(first.line, 4);
  EXPECT_EQ(first.column, 0u);
  EXPECT_EQ(first.detail, "UTF-8");
}

// The header gives ampere-hours but the rows are expected in mAh, so 3012 stands for 3.012 Ah.
TEST_F(PythonFiles, Utf8WithBomAmpereHoursAndQuotedFields) {
  CapacityMapping m = byHeader("Cell ID", "Capacity [Ah]");
  m.dcResistance.header = "dcir (mohm)";  // ASCII case aside
  const CsvTable table = readTable(file("utf8_bom.csv"));
  EXPECT_TRUE(table.byteOrderMark);
  EXPECT_EQ(table.header(0), "Cell ID") << "the byte order mark is not part of the first header";
  EXPECT_EQ(table.field(2, 3), "multi\nline");
  const CapacityFile f = readCapacities(table, m, kBeijing);
  const std::vector<CapacityRow> expected = {
      {2, "A-1", 3012, {}, 31.5, {}, {}, true},
      {3, "容量电芯", 2900, {}, {}, {}, {}, true},  // an empty optional cell is not known, no problem
  };
  EXPECT_EQ(f.rows, expected);
  EXPECT_TRUE(f.verdict().importable);
}

// The capacity column may hold energy instead: with a Wh header the value goes to the energy
// field, the mAh field stays empty, and the file can still be imported. The voltage is turned from
// mV into V, 2750 into 2.750.
TEST_F(PythonFiles, TabsEnergyAndMillivolts) {
  CapacityMapping m = byHeader("ID", "Energy(Wh)");
  m.endVoltage.header = "Voltage(mV)";
  const CapacityFile f = readCapacityFile(file("tabs.txt"), m, {}, kBeijing);
  const std::vector<CapacityRow> expected = {
      {2, "T1", {}, 11.1, {}, 2.750, {}, true},
      {3, "T2", {}, 10.95, {}, 2.745, {}, true},
  };
  EXPECT_EQ(f.rows, expected);
  EXPECT_TRUE(f.verdict().importable);
}

TEST_F(PythonFiles, HeaderlessByIndexWithTheUnitChosen) {
  CapacityMapping m;
  m.id.index = 0;
  m.capacity.index = 1;
  const std::string bytes = file("headerless.csv");
  // The missing unit is the only problem reported, because the cells are not read while the
  // mapping itself fails.
  EXPECT_EQ(kindsOf(readCapacityFile(bytes, m)), std::vector{K::CapacityUnitUnknown}) << "no header to read it from";
  m.capacityUnit = Unit::AmpHour;
  const CapacityFile f = readCapacityFile(bytes, m);
  const std::vector<CapacityRow> expected = {
      {1, "H1", 3012000, {}, {}, {}, {}, true},
      {2, "H2", 2999000, {}, {}, {}, {}, true},
  };
  EXPECT_EQ(f.rows, expected);
}

TEST_F(PythonFiles, ABadRowMakesTheFileUnimportableAndIsNamed) {
  const CapacityFile f = readCapacityFile(file("bad_row.csv"), byHeader("ID", "Capacity(mAh)"));
  const ImportVerdict v = f.verdict();
  ASSERT_FALSE(v.importable);
  EXPECT_EQ(v.problemCount, 1u);
  ASSERT_TRUE(v.firstProblem);
  EXPECT_EQ(v.firstProblem->line, 4);
  // Columns count from 0 in the problem and from 1 in the message, so index 1 is shown as 第2列.
  // Lines count from 1 in both.
  EXPECT_EQ(v.firstProblem->column, 1u);
  EXPECT_EQ(v.firstProblem->kind, K::NotANumber);
  EXPECT_EQ(problemMessage(*v.firstProblem), "第4行，第2列（Capacity(mAh)）：“30x2”不是数字");
  // A window's translation is asked for the place, the reason and the way they are joined.
  const Say marked = [](const OperatorText& t) { return "<" + t.text() + ">"; };
  EXPECT_EQ(problemMessage(*v.firstProblem, marked), "<<第4行，第2列（Capacity(mAh)）>：<“30x2”不是数字>>");
  // The preview still has every row, the bad one marked.
  ASSERT_EQ(f.rows.size(), 4u);
  EXPECT_TRUE(f.rows[1].readable);
  EXPECT_FALSE(f.rows[2].readable);
  EXPECT_EQ(f.rows[2].id, "G3");
  EXPECT_FALSE(f.rows[2].capacityMilliampHour);
}

TEST_F(PythonFiles, RepeatedIdsAreReportedWithAllTheirLines) {
  const CapacityFile f = readCapacityFile(file("repeats.csv"), byHeader("ID", "Capacity(mAh)"));
  const std::vector<RepeatedId> expected = {{"G1", {2, 4}, true}, {"G2", {3, 6}, false}};
  EXPECT_EQ(f.repeats, expected);
  EXPECT_TRUE(f.verdict().importable) << "repeats are reported, the importer decides";
  EXPECT_EQ(f.rows.size(), 5u);
}

TEST_F(PythonFiles, HostileIdsAreRefusedAndShownHarmlessly) {
  const CapacityFile f = readCapacityFile(file("hostile_ids.csv"), byHeader("ID", "Capacity(mAh)"));
  ASSERT_EQ(f.rows.size(), 8u);
  // A case without a problem must give a readable row with the ID shown. A refused ID is expected
  // to come back empty, so the raw text is only found in the problem.
  const struct {
    int line;
    std::optional<K> problem;
    std::string id;
  } cases[] = {
      {2, K::IdHiddenCharacter, ""},
      {3, K::IdHiddenCharacter, ""},
      {4, K::IdTooLong, ""},
      {5,
       {},
       [] {
         std::string s;
         // 64 characters are 192 bytes in UTF-8, and the ID is accepted: the limit counts
         // characters, not bytes.
         for (int i = 0; i < 64; ++i) s += "电";
         return s;
       }()},
      {6, {}, "padded"},
      {7, K::IdHiddenCharacter, ""},
      {8, K::IdEmpty, ""},
      {9, {}, "全角空格"},
  };
  for (const auto& c : cases) {
    // Looked up by line number, so a case does not depend on its place in the rows.
    const CapacityRow* row = nullptr;
    for (const auto& r : f.rows)
      if (r.line == c.line) row = &r;
    ASSERT_NE(row, nullptr) << c.line;
    EXPECT_EQ(row->id, c.id) << c.line;
    EXPECT_EQ(row->readable, !c.problem) << c.line;
    // Stays null when the line has no problem, which is compared below as an empty optional.
    const ReadProblem* p = nullptr;
    for (const auto& q : f.problems)
      if (q.line == c.line) p = &q;
    EXPECT_EQ(p ? std::optional(p->kind) : std::nullopt, c.problem) << c.line;
  }
  // The override is shown as a code, so the message reads left to right as written.
  EXPECT_EQ(f.problems.front().shown, "A<U+202E>evil");
  EXPECT_EQ(reasonText(f.problems[1]).text(), "编号“tab<U+0001>”含有控制字符或不可见字符");
  EXPECT_EQ(f.problems[2].detail, "64");
}

// Mapping of a small file given inline.
CapacityFile read(const std::string& text, const CapacityMapping& m) { return readCapacityFile(text, m, {}, kBeijing); }

TEST(CapacityMapping, ColumnsAndUnitsAgainstTheFile) {
  // Six columns, indexes 0 to 5. Cap and cap differ only in case and carry no unit, which the
  // cases on ambiguous names and unknown units rely on.
  const std::string text = "ID,Capacity(mAh),Cap,cap,IR,V\nA1,3012,1,2,25,4.1\n";
  // Starts each time from a mapping that fits and applies one change, so the problems reported
  // come from that change alone. The role is returned too, to check that the right column is
  // blamed.
  const auto problemsOf = [&](auto change) {
    CapacityMapping m = byHeader("ID", "Capacity(mAh)");
    change(m);
    const CapacityFile f = read(text, m);
    std::vector<std::pair<K, MappedColumn>> out;
    for (const auto& p : f.problems) out.emplace_back(p.kind, p.role);
    return out;
  };
  using Got = std::vector<std::pair<K, MappedColumn>>;
  const struct {
    const char* what;
    Got got;
    Got expected;
  } cases[] = {
      {"fits", problemsOf([](CapacityMapping&) {}), {}},
      {"by index",
       problemsOf([](CapacityMapping& m) {
         // Chosen by index without a unit: it is still read from that column's header, (mAh).
         m.capacity = {{}, 1};
       }),
       {}},
      {"ID not chosen", problemsOf([](CapacityMapping& m) { m.id = {}; }), {{K::ColumnNotChosen, MappedColumn::Id}}},
      {"not found",
       problemsOf([](CapacityMapping& m) { m.capacity.header = "容量"; }),
       {{K::ColumnNotFound, MappedColumn::Capacity}}},
      // "Cap" and "cap": exact first, so "Cap" is found; "CAP" matches both ignoring case.
      {"exact before case",
       problemsOf([](CapacityMapping& m) {
         m.capacity.header = "Cap";
         // Chosen because the header Cap names no unit; without it this case would fail like "unit
         // unknown" below.
         m.capacityUnit = Unit::MilliampHour;
       }),
       {}},
      {"ambiguous",
       problemsOf([](CapacityMapping& m) {
         m.capacity.header = "CAP";
         m.capacityUnit = Unit::MilliampHour;
       }),
       {{K::ColumnAmbiguous, MappedColumn::Capacity}}},
      {"out of range",
       problemsOf([](CapacityMapping& m) {
         // The first index past the end, as the last of the six columns is 5.
         m.dcResistance = {{}, 6};
       }),
       {{K::ColumnOutOfRange, MappedColumn::DcResistance}}},
      {"used twice",
       problemsOf([](CapacityMapping& m) { m.endVoltage.header = "ID"; }),
       {{K::ColumnUsedTwice, MappedColumn::EndVoltage}}},
      {"unit unknown",
       problemsOf([](CapacityMapping& m) { m.capacity.header = "Cap"; }),
       {{K::CapacityUnitUnknown, MappedColumn::Capacity}}},
      {"unit of another quantity",
       problemsOf([](CapacityMapping& m) { m.capacityUnit = Unit::Volt; }),
       {{K::UnitNotForColumn, MappedColumn::Capacity}}},
      {"resistance in volts",
       problemsOf([](CapacityMapping& m) {
         // The column exists, so only the unit can be at fault.
         m.dcResistance.header = "IR";
         m.dcResistanceUnit = Unit::Millivolt;
       }),
       {{K::UnitNotForColumn, MappedColumn::DcResistance}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // The mapping's problems name it, not a line; nothing is typed when the mapping fails.
  CapacityMapping m = byHeader("Cell", "Capacity(mAh)");
  const CapacityFile f = read(text, m);
  EXPECT_TRUE(f.rows.empty());
  ASSERT_EQ(f.problems.size(), 1u);
  EXPECT_EQ(problemMessage(f.problems[0]), "编号列：文件中没有“Cell”列");
  // Index 9 is named as column 10 in the message, while 6 is the plain number of columns in the
  // file.
  m.id = {{}, 9};
  EXPECT_EQ(problemMessage(read(text, m).problems[0]), "编号列：没有第 10 列：文件只有 6 列");
}

TEST(CapacityMapping, UnitsFromTheHeaderTheMappingAndTheCell) {
  // Shows which unit wins. A chosen unit beats the header, so 3012 under [Ah] stays 3012 mAh. A
  // unit glued to the number beats the header if it measures the same quantity: 3.0Ah under mAh
  // gives 3000, but 11.1Wh is refused. The last two cases show the comma: before three digits it
  // may separate thousands and is refused, before one digit it is a decimal mark.
  const struct {
    const char* what;
    std::string text;
    std::optional<Unit> chosen;
    std::optional<double> mah;
    std::optional<double> wh;
    std::optional<K> problem;
  } cases[] = {
      {"header mAh", "ID,容量(mAh)\nA,3012\n", {}, 3012, {}, {}},
      {"header Ah", "ID,Capacity [Ah]\nA,3.012\n", {}, 3012, {}, {}},
      {"header Wh", "ID,Energy(Wh)\nA,11.1\n", {}, {}, 11.1, {}},
      {"chosen over the header", "ID,Capacity [Ah]\nA,3012\n", Unit::MilliampHour, 3012, {}, {}},
      {"glued unit of the same quantity wins", "ID,容量(mAh)\nA,3.0Ah\n", {}, 3000, {}, {}},
      {"glued mWh in a Wh column", "ID,Energy(Wh)\nA,11100mWh\n", {}, {}, 11.1, {}},
      {"glued energy in a capacity column", "ID,容量(mAh)\nA,11.1Wh\n", {}, {}, {}, K::WrongUnit},
      {"glued volts in a capacity column", "ID,容量(mAh)\nA,3.7V\n", {}, {}, {}, K::WrongUnit},
      {"unknown glued unit", "ID,容量(mAh)\nA,3012mA\n", {}, {}, {}, K::UnknownUnit},
      {"negative", "ID,容量(mAh)\nA,-5\n", {}, {}, {}, K::Negative},
      {"empty", "ID,容量(mAh)\nA,\n", {}, {}, {}, K::CapacityEmpty},
      {"row too short", "ID,容量(mAh)\nA\n", {}, {}, {}, K::MissingCell},
      {"quoted thousands in a comma file", "ID,容量(mAh)\nA,\"3,012\"\n", {}, {}, {}, K::ThousandsSeparator},
      {"quoted decimal comma in a comma file", "ID,容量(mAh)\nA,\"3012,5\"\n", {}, 3012.5, {}, {}},
  };
  for (const auto& c : cases) {
    // The header is left empty and the column chosen by index, so the cases can vary the header's
    // text freely.
    CapacityMapping m = byHeader("ID", "");
    m.capacity = {{}, 1};
    m.capacityUnit = c.chosen;
    const CapacityFile f = read(c.text, m);
    ASSERT_EQ(f.rows.size(), 1u) << c.what;
    EXPECT_EQ(f.rows[0].capacityMilliampHour, c.mah) << c.what;
    EXPECT_EQ(f.rows[0].energyWattHour, c.wh) << c.what;
    // Compares only the first problem; a file without any must match a case without one.
    EXPECT_EQ(f.problems.empty() ? std::nullopt : std::optional(f.problems[0].kind), c.problem) << c.what;
  }
}

TEST(CapacityFile, OptionalCellsEmptyMissingOrBad) {
  // Maps all the optional columns, to show which gaps are accepted and which make a row
  // unreadable.
  CapacityMapping m = byHeader("ID", "Cap(mAh)");
  m.dcResistance.header = "IR(Ω)";
  m.endVoltage.header = "V";
  m.testDate.header = "Date";
  const CapacityFile f = read(
      "ID,Cap(mAh),IR(Ω),V,Date\n"
      "A1,3000,0.025,4.1,2026-06-01 08:00\n"
      "A2,3000,,,\n"
      "A3,3000\n"
      "A4,3000,x,4.1,2026-06-01\n"
      "A5,3000,0.025,-1,05/06/2026\n",
      m);
  ASSERT_EQ(f.rows.size(), 5u);
  // The header gives Ω and the field is in mΩ: 0.025 times 1000 is 25.
  EXPECT_EQ(f.rows[0].dcResistanceMilliohm, 25) << "Ω from the header, in mΩ";
  // 08:00 at UTC+8 is midnight UTC, so the stamp is a whole number of days: 1780272000000 /
  // 86400000 = 20605.
  EXPECT_EQ(f.rows[0].testedAtMs, 1780272000000);
  EXPECT_TRUE(f.rows[1].readable) << "empty optional cells are not known, no problem";
  EXPECT_TRUE(f.rows[2].readable) << "a row that ends before optional columns has them empty";
  EXPECT_FALSE(f.rows[3].readable);
  EXPECT_TRUE(f.rows[3].endVoltageVolt) << "the row's other cells are still read for the preview";
  std::vector<std::tuple<int, std::size_t, K>> got;
  // Dereferencing the column is valid here because each of the expected problems belongs to a
  // cell.
  for (const auto& p : f.problems) got.emplace_back(p.line, *p.column, p.kind);
  const std::vector<std::tuple<int, std::size_t, K>> expected = {
      {5, 2, K::NotANumber}, {6, 3, K::Negative}, {6, 4, K::DateOrderUnclear}};
  EXPECT_EQ(got, expected);
}

TEST(CapacityFile, MixedDecimalMarksRefuseTheRarerOne) {
  CapacityMapping m = byHeader("ID", "Cap(mAh)");
  m.dcResistance.header = "IR";
  // Two decimal commas and one point: 3.012 may be German for 3012.
  const CapacityFile f = read("ID;Cap(mAh);IR\nA;2999,5;25,1\nB;3.012;26\n", m);
  ASSERT_EQ(f.problems.size(), 1u);
  EXPECT_EQ(f.problems[0].kind, K::MixedDecimalMarks);
  EXPECT_EQ(f.problems[0].line, 3);
  // The detail names the mark the file was taken to use, not the one refused.
  EXPECT_EQ(f.problems[0].detail, ",");
  EXPECT_FALSE(f.rows[1].capacityMilliampHour) << "never misread";
  EXPECT_EQ(f.rows[1].dcResistanceMilliohm, 26) << "a number without a mark is no party to it";
  // One kind of mark throughout: read.
  EXPECT_TRUE(read("ID;Cap(mAh);IR\nA;2999,5;25,1\nB;3,012;26\n", m).verdict().importable);
  // A tie in a semicolon file: the point loses.
  const CapacityFile tie = read("ID;Cap(mAh);IR\nA;2999,5;25.1\n", m);
  ASSERT_EQ(tie.problems.size(), 1u);
  // Column 2 holds 25.1. One comma stands against one point, and the point is refused.
  EXPECT_EQ(tie.problems[0].column, 2u);
}

TEST(CapacityFile, AChosenDecimalMarkReadsItAndRefusesTheOther) {
  CapacityMapping m = byHeader("ID", "Cap(mAh)");
  m.dcResistance.header = "IR";
  const struct {
    const char* name;
    DecimalMarkChoice mark;
    const char* text;
    // One entry per row of the file, checked by index against the rows read.
    std::vector<std::optional<double>> capacities;  // nullopt: refused
    std::vector<std::tuple<int, std::size_t, K, std::string>> problems;
  } cases[] = {
      // Detected: the majority's comma wins, the point refused as mixed.
      {"detect",
       DecimalMarkChoice::Detect,
       "ID;Cap(mAh);IR\nA;2999,5;25,1\nB;3.012;26\n",
       {2999.5, std::nullopt},
       {{3, 1, K::MixedDecimalMarks, ","}}},
      // The operator knows better than the majority: the points are decimals, the commas refused.
      {"point",
       DecimalMarkChoice::Point,
       "ID;Cap(mAh);IR\nA;2999,5;25,1\nB;3.012;26\n",
       {std::nullopt, 3.012},
       {{2, 1, K::OtherDecimalMark, "."}, {2, 2, K::OtherDecimalMark, "."}}},
      {"comma",
       DecimalMarkChoice::Comma,
       "ID;Cap(mAh);IR\nA;2999,5;25,1\nB;3.012;26\n",
       {2999.5, std::nullopt},
       {{3, 1, K::OtherDecimalMark, ","}}},
      // A quoted comma before three digits in a comma file: refused as a possible thousands
      // separator unless the comma is chosen as the decimal mark.
      {"comma file, detect", DecimalMarkChoice::Detect, "ID,Cap(mAh),IR\nA,\"3,012\",25\n", {std::nullopt},
       {{2, 1, K::ThousandsSeparator, ""}}},
      {"comma file, comma", DecimalMarkChoice::Comma, "ID,Cap(mAh),IR\nA,\"3,012\",25\n", {3.012}, {}},
      // Whole numbers fit either mark.
      {"whole numbers", DecimalMarkChoice::Point, "ID;Cap(mAh);IR\nA;3000;25\n", {3000.0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mapping is shared by the cases, and the mark is the only part of it that changes.
    m.decimalMark = c.mark;
    const CapacityFile f = read(c.text, m);
    // Must hold before the loop, which indexes both vectors by the same i.
    ASSERT_EQ(f.rows.size(), c.capacities.size());
    for (std::size_t i = 0; i < f.rows.size(); ++i) EXPECT_EQ(f.rows[i].capacityMilliampHour, c.capacities[i]) << i;
    std::vector<std::tuple<int, std::size_t, K, std::string>> got;
    // The detail tells the two refusals apart from a plain bad number: it names the mark in force,
    // "." when the point was chosen and "," when the comma was chosen or detected.
    for (const auto& p : f.problems) got.emplace_back(p.line, *p.column, p.kind, p.detail);
    EXPECT_EQ(got, c.problems);
  }
  m.decimalMark = DecimalMarkChoice::Point;
  const CapacityFile said = read("ID;Cap(mAh);IR\nA;2999,5;25\n", m);
  ASSERT_EQ(said.problems.size(), 1u);
  EXPECT_EQ(problemMessage(said.problems[0]), "第2行，第2列（Cap(mAh)）：“2999,5”的小数点不是所选的“.”，无法确定数值");
}

TEST(CapacityFile, NoRowsTableProblemsAndTheirOrder) {
  const CapacityMapping m = byHeader("ID", "Cap(mAh)");
  // An empty file reports the lack of rows and not that the mapped columns are missing, although
  // it has no header to find them in.
  EXPECT_EQ(kindsOf(read("", m)), std::vector{K::NoDataRows});
  EXPECT_EQ(kindsOf(read("ID,Cap(mAh)\n", m)), std::vector{K::NoDataRows});
  EXPECT_EQ(kindsOf(read("ID,Cap(mAh)\n,\n  ,\n", m)), std::vector{K::NoDataRows}) << "blank rows are no data";
  ReadLimits noFields;
  // With no bytes allowed per field, both fields of "A,1" are too long and no data row is left, so
  // a problem of the file and two of its cells arise together.
  noFields.maxFieldBytes = 0;
  CapacityMapping byIndex;
  byIndex.id.index = 0;
  byIndex.capacity.index = 1;
  byIndex.capacityUnit = Unit::MilliampHour;
  EXPECT_EQ(kindsOf(readCapacityFile("A,1\n", byIndex, noFields)),
            (std::vector{K::NoDataRows, K::FieldTooLong, K::FieldTooLong}))
      << "the file's own problem comes first";

  ReadLimits limits;
  limits.maxColumns = 3;
  limits.maxFieldBytes = 8;
  const CapacityFile f = readCapacityFile("ID,Cap(mAh),N\nA,x,123456789,z\nB,1,2\nC,\"2\n", m, limits);
  std::vector<std::tuple<int, std::optional<std::size_t>, K>> got;
  for (const auto& p : f.problems) got.emplace_back(p.line, p.column, p.kind);
  const std::vector<std::tuple<int, std::optional<std::size_t>, K>> expected = {
      {2, 1, K::NotANumber},    {2, 2, K::FieldTooLong}, {2, 3, K::TooManyColumns},
      {4, 1, K::UnclosedQuote}, {4, 1, K::NotANumber},  // the rest of the file, "2\n", is no number
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(f.problems[1].header, "N") << "the table's own problems name the header too";
  EXPECT_FALSE(f.rows[0].readable);
  // The row between two bad ones is read normally, so a problem stays with its own row.
  EXPECT_TRUE(f.rows[1].readable);
  EXPECT_FALSE(f.rows[2].readable) << "a row with a table problem is not readable";
}

TEST(CapacityFile, ProblemsAreCountedAllButKeptUpToTheirLimit) {
  std::string text = "ID,Cap(mAh)\n";
  // 500 more than are kept, so the number kept and the number counted must differ.
  const std::size_t bad = kMaxKeptProblems + 500;
  // Each row has exactly one fault, the x, so the number of rows equals the expected number of
  // problems.
  for (std::size_t i = 0; i < bad; ++i) text += "A" + std::to_string(i) + ",x\n";
  const CapacityFile f = read(text, byHeader("ID", "Cap(mAh)"));
  // The list stops at its limit while problemCount goes on, and the verdict reports the full
  // count. The rows are not cut by this limit.
  EXPECT_EQ(f.problems.size(), kMaxKeptProblems);
  EXPECT_EQ(f.problemCount, bad);
  EXPECT_EQ(f.verdict().problemCount, bad);
  // The problems kept are the first ones in the file, starting on the line after the header.
  EXPECT_EQ(f.problems.front().line, 2);
  EXPECT_EQ(f.rows.size(), bad);
}

TEST(FileShape, SavedMappingsFitFilesOfTheSameShape) {
  // Each sample changes one aspect of the first: next its line ends and data, renamed a header,
  // wider the number of columns, semicolons the separator.
  const std::string first = "ID,容量(mAh)\nA1,3012\n";
  const std::string next = "ID,容量(mAh)\r\nB7,2999\r\nB8,3001\r\n";
  const std::string renamed = "ID,Capacity(mAh)\nA1,3012\n";
  const std::string wider = "ID,容量(mAh),IR\nA1,3012,25\n";
  const std::string semicolons = "ID;容量(mAh)\nA1;3012\n";
  CapacityMapping m = byHeader("ID", "容量(mAh)");
  m.name = "Charger X";
  m.shape = peekShape(first);
  // A shape is the number of columns and the header texts; neither the data nor the separator is
  // part of it.
  EXPECT_EQ(m.shape, (FileShape{2, {"ID", "容量(mAh)"}}));
  EXPECT_EQ(shapeSignature(m.shape), "2\x1FID\x1F容量(mAh)");
  EXPECT_TRUE(mappingFits(m, first));
  EXPECT_TRUE(mappingFits(m, next));
  EXPECT_TRUE(mappingFits(m, semicolons)) << "the separator is detected, the shape is the same";
  EXPECT_FALSE(mappingFits(m, renamed));
  EXPECT_FALSE(mappingFits(m, wider));
  EXPECT_FALSE(mappingFits(m, ""));
  // A mapping that fixes the separator reads the file that way.
  m.read.separator = Separator::Tab;
  m.shape = peekShape(first, m.read);
  // The file has no tab, so its whole first line is a single column.
  EXPECT_EQ(m.shape.columnCount, 1u);
  EXPECT_FALSE(mappingFits(m, first)) << "its ID and capacity columns are not both there";
  // Headerless files: the column count alone.
  CapacityMapping byIndex;
  byIndex.id.index = 0;
  byIndex.capacity.index = 1;
  // The line is taken as data, so its texts do not become headers that later files would have to
  // repeat.
  byIndex.shape = peekShape("H1,3012\n");
  EXPECT_TRUE(mappingFits(byIndex, "Z9,1\nZ8,2\n"));
  // Three columns against the two saved: the mapped indexes 0 and 1 exist, but the file is still
  // refused.
  EXPECT_FALSE(mappingFits(byIndex, "Z9,1,5\n"));
}

}  // namespace
}  // namespace varnodek::cells
