// Label templates: the examples as shipped, every check a template must pass, the fields'
// texts, and the page arithmetic of rolls and sheets.
#include "labels/label_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <set>

#include "labels/label_data.h"
#include "labels/label_fixture.h"
#include "labels/label_pages.h"

namespace varnodek::labels {
namespace {

using testing::exampleTemplate;
using testing::sampleLabel;

// templateProblemText gives an empty text for a template that passes, and its own reason is
// printed when one does not. Collecting names in a set catches duplicates: two examples sharing a
// name would leave fewer than three entries, and lookup by name could not tell them apart.
TEST(ExampleTemplates, ARollADieCutLabelAndACellWrapThatPassTheirChecks) {
  const std::vector<LabelTemplate> examples = exampleTemplates();
  ASSERT_EQ(examples.size(), 3u);
  std::set<std::string> names;
  for (const LabelTemplate& t : examples) {
    EXPECT_TRUE(templateProblemText(t).empty()) << t.name << ": " << templateProblemText(t).text();
    names.insert(t.name);
  }
  EXPECT_EQ(names.size(), 3u);
  const LabelTemplate roll = exampleTemplate("roll-62mm");
  EXPECT_EQ(roll.media, LabelMedia::kContinuousRoll);
  EXPECT_EQ(roll.widthMm, 62);
  const LabelTemplate die = exampleTemplate("label-29x90mm");
  EXPECT_EQ(die.media, LabelMedia::kDieCut);
  // Shorter and longer side are compared, so this case holds whichever way round the label is
  // declared. The Roll case at the end of the file fixes the direction: 90 wide by 29 high.
  EXPECT_EQ(std::min(die.widthMm, die.heightMm), 29);
  EXPECT_EQ(std::max(die.widthMm, die.heightMm), 90);
  const LabelTemplate wrap = exampleTemplate("wrap-25x10mm");
  EXPECT_EQ(wrap.widthMm, 25);
  EXPECT_EQ(wrap.heightMm, 10);
  // Between them every symbol and every field is shown.
  std::set<SymbolKind> symbols;
  std::set<FieldKind> fields;
  for (const LabelTemplate& t : examples) {
    symbols.insert(t.symbol.kind);
    for (const LabelField& f : t.fields) fields.insert(f.kind);
  }
  // The sets are measured against the full lists of kinds, so a symbol or field kind added to
  // those lists fails here until an example template uses it.
  EXPECT_EQ(symbols.size(), std::size(kAllSymbolKinds));
  EXPECT_EQ(fields.size(), std::size(kAllFieldKinds));
}

// One row of the checks: a change made to a template that passes, and the reason it must then be
// refused with.
struct CheckCase {
  const char* name;
  std::function<void(LabelTemplate&)> change;
  const char* problem;  // the source text of the reason; nullptr: still fine
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class TemplateCheck : public ::testing::TestWithParam<CheckCase> {};

// Starts from an example known to pass, so the reason reported comes from the row's own change.
TEST_P(TemplateCheck, RefusesATemplateThatCannotPrintProperly) {
  const CheckCase& c = GetParam();
  LabelTemplate t = exampleTemplate("roll-62mm");
  c.change(t);
  const OperatorText problem = templateProblemText(t);
  if (c.problem == nullptr) {
    EXPECT_TRUE(problem.empty()) << problem.text();
  } else {
    // Compares the untranslated source with its %1, %2 marks still unfilled, so the rows need not
    // repeat template names or limits. Rewording a message in the checks means changing the same
    // text here.
    EXPECT_STREQ(problem.source, c.problem) << problem.text();
  }
}

// Ordered comparisons with NaN are false, so a check written as "too small or too large" would let
// it through. The NaN rows hold the checks to refusing it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives a reference into the template, so the caller's assignment changes the template itself. If
// the kind is absent the first field is changed instead, and the template must have at least one
// field, since front() of an empty vector is undefined.
LabelField& field(LabelTemplate& t, FieldKind kind) {
  for (LabelField& f : t.fields)
    if (f.kind == kind) return f;
  return t.fields.front();
}

// The row's name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores. Rows in pairs mark a boundary: the id field at x = 26.9 mm lies on the
// symbol area and is refused, while at 27 mm it shares only an edge and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Checks, TemplateCheck,
    ::testing::Values(
        CheckCase{"NoName", [](LabelTemplate& t) { t.name.clear(); }, "标签模板没有名称"},
        CheckCase{"NameWithNewline", [](LabelTemplate& t) { t.name = "roll\n62"; },
                  "标签模板名称须为不超过 %1 字节的普通文字"},
        CheckCase{"NameTooLong", [](LabelTemplate& t) { t.name = std::string(65, 'n'); },
                  "标签模板名称须为不超过 %1 字节的普通文字"},
        CheckCase{"ChineseName", [](LabelTemplate& t) { t.name = "62毫米卷"; }, nullptr},
        CheckCase{"TooNarrow", [](LabelTemplate& t) { t.widthMm = 4.9; },
                  "模板“%1”：标签的宽和高须在 %2 到 %3 毫米之间"},
        CheckCase{"TooLong", [](LabelTemplate& t) { t.heightMm = 500.5; },
                  "模板“%1”：标签的宽和高须在 %2 到 %3 毫米之间"},
        CheckCase{"WidthNaN", [](LabelTemplate& t) { t.widthMm = kNaN; },
                  "模板“%1”：标签的宽和高须在 %2 到 %3 毫米之间"},
        CheckCase{"SymbolPastTheEdge", [](LabelTemplate& t) { t.symbol.box.xMm = 40; }, "模板“%1”：条码区须在标签之内"},
        CheckCase{"SymbolNegative", [](LabelTemplate& t) { t.symbol.box.yMm = -0.5; }, "模板“%1”：条码区须在标签之内"},
        CheckCase{"SymbolInfinite", [](LabelTemplate& t) { t.symbol.box.widthMm = kInf; },
                  "模板“%1”：条码区须在标签之内"},
        CheckCase{"SymbolZeroWidth", [](LabelTemplate& t) { t.symbol.box.widthMm = 0; },
                  "模板“%1”：条码区须在标签之内"},
        CheckCase{"QrAreaTooSmall", [](LabelTemplate& t) { t.symbol.box.heightMm = 3.9; },
                  "模板“%1”：条码区太小，%2 须至少 %3×%4 毫米"},
        CheckCase{"BarsTooLow",
                  [](LabelTemplate& t) {
                    // The least size is reported per symbol, so the kind is changed together with
                    // the height, and 2.9 mm is judged as a kCode128 area.
                    t.symbol.kind = SymbolKind::kCode128;
                    t.symbol.box.heightMm = 2.9;
                  },
                  "模板“%1”：条码区太小，%2 须至少 %3×%4 毫米"},
        CheckCase{"FieldPastTheEdge", [](LabelTemplate& t) { field(t, FieldKind::kDate).box.widthMm = 20; },
                  "模板“%1”：字段“%2”须在标签之内"},
        CheckCase{"FieldNaN", [](LabelTemplate& t) { field(t, FieldKind::kDate).box.xMm = kNaN; },
                  "模板“%1”：字段“%2”须在标签之内"},
        CheckCase{"FieldOverTheQuietZone", [](LabelTemplate& t) { field(t, FieldKind::kId).box.xMm = 26.9; },
                  "模板“%1”：字段“%2”压在条码区上"},
        CheckCase{"FieldTouchingTheSymbolArea", [](LabelTemplate& t) { field(t, FieldKind::kId).box.xMm = 27; },
                  nullptr},
        CheckCase{"FieldsOverlap", [](LabelTemplate& t) { field(t, FieldKind::kVoltage).box.yMm = 16; },
                  "模板“%1”：字段“%2”与字段“%3”重叠"},
        CheckCase{"FontTooSmall", [](LabelTemplate& t) { field(t, FieldKind::kDate).fontSizePt = 2.5; },
                  "模板“%1”：字段“%2”的字号须在 %3 到 %4 磅之间"},
        CheckCase{"FontNaN", [](LabelTemplate& t) { field(t, FieldKind::kDate).fontSizePt = kNaN; },
                  "模板“%1”：字段“%2”的字号须在 %3 到 %4 磅之间"},
        CheckCase{"FontTallerThanItsField", [](LabelTemplate& t) { field(t, FieldKind::kDate).fontSizePt = 12; },
                  "模板“%1”：字段“%2”的字号大于字段的高度"},
        CheckCase{"CaptionWithTab", [](LabelTemplate& t) { field(t, FieldKind::kResistance).caption = "R\t"; },
                  "模板“%1”：字段“%2”的说明文字须为不超过 %3 字节的普通文字"},
        CheckCase{"CaptionTooLong",
                  [](LabelTemplate& t) { field(t, FieldKind::kResistance).caption = std::string(33, 'c'); },
                  "模板“%1”：字段“%2”的说明文字须为不超过 %3 字节的普通文字"},
        CheckCase{"ChineseCaption", [](LabelTemplate& t) { field(t, FieldKind::kResistance).caption = "内阻 "; },
                  nullptr},
        CheckCase{"TooManyFields",
                  [](LabelTemplate& t) {
                    t.fields.clear();
                    // Fields 1.5 mm high are stacked 1.5 mm apart, field i starting at 1.5 * i, so
                    // neighbours touch but do not overlap. Field 16 runs from 24 to 25.5 mm. That
                    // leaves the number of fields as the thing to refuse.
                    for (int i = 0; i < 17; ++i)
                      t.fields.push_back({FieldKind::kGrade, {28, 1.5 * i, 5, 1.5}, 3, false, FieldAlign::kLeft, {}});
                  },
                  "模板“%1”：字段太多（最多 %2 个）"},
        CheckCase{"NoFieldsAtAll", [](LabelTemplate& t) { t.fields.clear(); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateCheck, TheReasonNamesTheTemplateAndTheField) {
  LabelTemplate t = exampleTemplate("wrap-25x10mm");
  // The field is picked by its index, so reordering the fields of the wrap example would change
  // which pair the reason names.
  t.fields[2].box.xMm = 10;
  const std::string text = templateProblemText(t).text();
  EXPECT_NE(text.find("wrap-25x10mm"), std::string::npos) << text;
  // Fields by their keys in the templates file, where the operator mends them.
  EXPECT_NE(text.find("“resistance”"), std::string::npos) << text;
  EXPECT_NE(text.find("“id”"), std::string::npos) << text;
}

// One row of the printed texts: a change to the sample label, and what the field must then print.
struct TextCase {
  FieldKind kind;
  std::function<void(LabelData&)> change;
  const char* text;
};

// A value that is missing, NaN or infinite prints as nothing, so no "nan" reaches a label. A tiny
// finite value is still a value: 0.0004 rounds to three decimals and prints "0.000 mΩ", not a
// blank.
TEST(FieldText, EachFieldAsPrintedAndBlankWithoutItsValue) {
  const std::vector<TextCase> cases = {
      {FieldKind::kId, [](LabelData&) {}, "B01-0001"},
      {FieldKind::kGrade, [](LabelData&) {}, "A"},
      {FieldKind::kResistance, [](LabelData&) {}, "23.456 mΩ"},
      {FieldKind::kResistance, [](LabelData& d) { d.resistanceMilliohm = 0.0004; }, "0.000 mΩ"},
      {FieldKind::kResistance, [](LabelData& d) { d.resistanceMilliohm = kNaN; }, ""},
      {FieldKind::kVoltage, [](LabelData&) {}, "3.652 V"},
      {FieldKind::kVoltage, [](LabelData& d) { d.voltageVolt = -kInf; }, ""},
      {FieldKind::kCapacity, [](LabelData&) {}, "3012 mAh"},
      {FieldKind::kCapacity, [](LabelData& d) { d.capacityMah.reset(); }, ""},
      {FieldKind::kDate, [](LabelData&) {}, "2025-03-14"},
      {FieldKind::kDate, [](LabelData& d) { d.date.reset(); }, ""},
      {FieldKind::kPack, [](LabelData&) {}, "P-0001"},
      {FieldKind::kPack, [](LabelData& d) { d.packId.reset(); }, ""},
      {FieldKind::kPosition, [](LabelData&) {}, "S3 P2"},
      {FieldKind::kPosition,
       [](LabelData& d) {
         // Numbers of three digits show that the position is neither cut nor padded to a fixed
         // width.
         d.position = PackPosition{200, 100};
       },
       "S200 P100"},
      {FieldKind::kPosition, [](LabelData& d) { d.position.reset(); }, ""},
  };
  for (const TextCase& c : cases) {
    // A fresh sample for each row, so a value reset by one row is not missing in the next.
    LabelData d = sampleLabel();
    c.change(d);
    EXPECT_EQ(fieldValueText(c.kind, d), c.text) << fieldKindKey(c.kind);
  }
}

// Keys are what a templates file holds, so a kind whose key did not read back would be lost on
// loading.
TEST(FileNames, EveryKindRoundTripsThroughItsKey) {
  for (const FieldKind k : kAllFieldKinds) EXPECT_EQ(fieldKindFromKey(fieldKindKey(k)), k);
  for (const SymbolKind k : kAllSymbolKinds) EXPECT_EQ(symbolKindFromKey(symbolKindKey(k)), k);
  // Media and alignments are written out here, not taken from a list as the kinds above are, so a
  // new value must be added to these loops by hand.
  for (const LabelMedia m : {LabelMedia::kContinuousRoll, LabelMedia::kDieCut}) EXPECT_EQ(mediaFromKey(mediaKey(m)), m);
  for (const FieldAlign a : {FieldAlign::kLeft, FieldAlign::kCentre, FieldAlign::kRight})
    EXPECT_EQ(alignFromKey(alignKey(a)), a);
  // Keys match by exact case: "id" is a key, "ID" is not. An unknown or empty key gives no value
  // instead of a default kind.
  EXPECT_FALSE(fieldKindFromKey("ID"));
  EXPECT_FALSE(symbolKindFromKey(""));
}

// One row of the sheet arithmetic. The sheet's values are paper, margin and gap, in that order, in
// millimetres.
struct SheetCase {
  const char* name;
  double widthMm;
  double heightMm;
  LabelSheet sheet;
  int columns;  // 0: does not fit
  int rows;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class Sheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Sheet, AsManyLabelsAsFitInsideTheMargins) {
  const SheetCase& c = GetParam();
  LabelTemplate t = exampleTemplate("roll-62mm");
  t.widthMm = c.widthMm;
  t.heightMm = c.heightMm;
  const std::optional<PageGeometry> g = sheetPages(t, c.sheet);
  // Zero columns stands for a sheet that must be refused. Returning here keeps the checks below
  // from reading an empty geometry.
  if (c.columns == 0) {
    EXPECT_FALSE(g);
    return;
  }
  ASSERT_TRUE(g);
  EXPECT_EQ(g->columns, c.columns);
  EXPECT_EQ(g->rows, c.rows);
  // The last label still inside the margins.
  const LabelSpot last = spotOf(*g, g->labelsPerPage() - 1);
  EXPECT_EQ(last.page, 0);
  // The small allowance absorbs rounding in the sums of sizes and gaps, which matters where labels
  // end exactly on the margin, as two of 95 mm do.
  EXPECT_LE(last.xMm + c.widthMm, g->pageWidthMm - c.sheet.marginMm + 1e-9);
  EXPECT_LE(last.yMm + c.heightMm, g->pageHeightMm - c.sheet.marginMm + 1e-9);
  // Pages count from 0, so the first index past a full page belongs to page 1.
  EXPECT_EQ(spotOf(*g, g->labelsPerPage()).page, 1);
}

// Gaps lie only between labels, so n labels of 25 mm with 2 mm gaps take 27n - 2 mm. A4 less two
// 10 mm margins is 190 by 277 mm: 7 columns take 187 and 8 would take 214, while 23 rows of 10 mm
// take 274 and 24 would take 286.
INSTANTIATE_TEST_SUITE_P(Papers, Sheet,
                         ::testing::Values(SheetCase{"WrapsOnA4", 25, 10, {Paper::kA4, 10, 2}, 7, 23},
                                           SheetCase{"RollLabelsOnLetter", 62, 29, {Paper::kLetter, 10, 2}, 3, 8},
                                           // 2 x 95 = 190 mm: exactly the width between 10 mm margins.
                                           SheetCase{"ExactFitIsKept", 95, 50, {Paper::kA4, 10, 0}, 2, 5},
                                           SheetCase{"NoMarginsNoGaps", 70, 37, {Paper::kA4, 0, 0}, 3, 8},
                                           SheetCase{"WiderThanThePaper", 200, 20, {Paper::kA4, 10, 2}, 0, 0},
                                           SheetCase{"NegativeMargin", 25, 10, {Paper::kA4, -1, 2}, 0, 0},
                                           SheetCase{"GapNaN", 25, 10, {Paper::kA4, 10, kNaN}, 0, 0},
                                           SheetCase{"MarginPastTheLimit", 25, 10, {Paper::kA4, 60, 2}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The index gives page, row and column by division. Index 400 is 2 pages of 161 and 78 over. 78 is
// 11 rows of 7 and 1 over, so x = 10 + 27 = 37 and y = 10 + 11 * 12 = 142.
TEST(Sheet, LabelsFillRowsLeftToRightThenPages) {
  LabelTemplate t = exampleTemplate("wrap-25x10mm");
  const PageGeometry g = *sheetPages(t, {Paper::kA4, 10, 2});
  ASSERT_EQ(g.labelsPerPage(), 161);
  const struct {
    int index, page;
    double x, y;
  } spots[] = {{0, 0, 10, 10},     {1, 0, 37, 10},   {6, 0, 172, 10},  {7, 0, 10, 22},
               {160, 0, 172, 274}, {161, 1, 10, 10}, {400, 2, 37, 142}};
  for (const auto& s : spots) {
    const LabelSpot got = spotOf(g, s.index);
    EXPECT_EQ(got.page, s.page) << s.index;
    EXPECT_DOUBLE_EQ(got.xMm, s.x) << s.index;
    EXPECT_DOUBLE_EQ(got.yMm, s.y) << s.index;
  }
  // Part pages round up, so one label past a full page needs a second page, and no labels need no
  // page.
  EXPECT_EQ(pageCount(g, 0), 0);
  EXPECT_EQ(pageCount(g, 161), 1);
  EXPECT_EQ(pageCount(g, 162), 2);
}

// On a roll the label's index is its page, and the label starts at the page's corner with no
// margin added.
TEST(Roll, OneLabelAPageThePageTheLabelsSize) {
  const PageGeometry g = rollPages(exampleTemplate("label-29x90mm"));
  EXPECT_EQ(g.pageWidthMm, 90);
  EXPECT_EQ(g.pageHeightMm, 29);
  EXPECT_EQ(g.labelsPerPage(), 1);
  for (int i : {0, 1, 999}) {
    const LabelSpot s = spotOf(g, i);
    EXPECT_EQ(s.page, i);
    EXPECT_EQ(s.xMm, 0);
    EXPECT_EQ(s.yMm, 0);
  }
  EXPECT_EQ(pageCount(g, 1000), 1000);
}

}  // namespace
}  // namespace varnodek::labels
