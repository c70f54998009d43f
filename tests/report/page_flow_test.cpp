// Report pagination: tables of block sequences with where every piece lands, and the
// invariants (every row once, in order, under its header, inside the page) over random
// documents.
#include "report/page_flow.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "util/splitmix64.h"

namespace varnodek::report {
namespace {

// Sets only the height and the space before; all other fields keep the defaults of FlowBlock.
FlowBlock block(double height, double space = 0) {
  FlowBlock b;
  b.heightMm = height;
  b.spaceBeforeMm = space;
  return b;
}

// A block that must not be left alone at the foot of a page, away from the start of what follows
// it.
FlowBlock heading(double height, double space = 0) {
  FlowBlock b = block(height, space);
  b.keepWithNext = true;
  return b;
}

// heightMm keeps its default, since a table's height comes from its parts: a 10 mm header and 18
// rows of 5 mm fill a 100 mm page.
FlowBlock table(double header, std::vector<double> rows, double space = 0) {
  FlowBlock b;
  b.isTable = true;
  b.headerHeightMm = header;
  b.rowHeightsMm = std::move(rows);
  b.spaceBeforeMm = space;
  return b;
}

// Rows are half-open, firstRow up to but not including endRow. Both stay 0 for a block that is no
// table.
struct Expected {
  std::size_t block;
  int page;
  double y;
  double height;
  std::size_t firstRow = 0;
  std::size_t endRow = 0;
};

// body is the usable height of a page and firstTop the y at which page 0 starts, below the title
// block; later pages start at 0.
struct FlowCase {
  const char* name;
  std::vector<FlowBlock> blocks;
  double body;
  double firstTop;
  int pages;
  std::vector<Expected> pieces;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class Flowing : public ::testing::TestWithParam<FlowCase> {};

TEST_P(Flowing, PlacesEveryPieceWhereAReaderExpectsIt) {
  const FlowCase& c = GetParam();
  const Flow flow = flowBlocks(c.blocks, c.body, c.firstTop);
  EXPECT_EQ(flow.pages, c.pages);
  // Fatal, because the loop below indexes both lists together.
  ASSERT_EQ(flow.pieces.size(), c.pieces.size());
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    const FlowPiece& got = flow.pieces[i];
    const Expected& want = c.pieces[i];
    EXPECT_EQ(got.block, want.block) << "piece " << i;
    EXPECT_EQ(got.page, want.page) << "piece " << i;
    EXPECT_DOUBLE_EQ(got.yMm, want.y) << "piece " << i;
    EXPECT_DOUBLE_EQ(got.heightMm, want.height) << "piece " << i;
    EXPECT_EQ(got.firstRow, want.firstRow) << "piece " << i;
    EXPECT_EQ(got.endRow, want.endRow) << "piece " << i;
  }
}

std::vector<double> rows(std::size_t n, double height) { return std::vector<double>(n, height); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In "HeadingStaysWhenATableRowFitsUnderIt", 70 + 8 + 10 + 2 × 5 = 98 fits in 100 and a third row
// would reach 103, so rows 0 and 1 stay and the other 18 follow under a repeated header. In
// "HeadingGoesWithTheStartOfWhatFollows", 80 + 4 + 8 + 2 + 30 = 124 does not fit, so the heading
// moves too: it loses its 4 mm at the page top, and the next block starts at 8 + 2 = 10. NaN and
// negative sizes count as 0, and a body of 0 gives pieces 1 mm high, each on its own page.
INSTANTIATE_TEST_SUITE_P(
    Documents, Flowing,
    ::testing::Values(
        FlowCase{"BlocksFillAPageThenTheNext",
                 {block(40), block(40), block(40)},
                 100,
                 0,
                 2,
                 {{0, 0, 0, 40}, {1, 0, 40, 40}, {2, 1, 0, 40}}},
        FlowCase{"SpaceBeforeIsDroppedAtThePageTop",
                 {block(40), block(40, 10), block(30, 10)},
                 100,
                 0,
                 2,
                 {{0, 0, 0, 40}, {1, 0, 50, 40}, {2, 1, 0, 30}}},
        FlowCase{"HeadingGoesWithTheStartOfWhatFollows",
                 {block(80), heading(8, 4), block(30, 2)},
                 100,
                 0,
                 2,
                 {{0, 0, 0, 80}, {1, 1, 0, 8}, {2, 1, 10, 30}}},
        FlowCase{"HeadingStaysWhenATableRowFitsUnderIt",
                 {block(70), heading(8), table(10, rows(20, 5))},
                 100,
                 0,
                 2,
                 {{0, 0, 0, 70}, {1, 0, 70, 8}, {2, 0, 78, 20, 0, 2}, {2, 1, 0, 100, 2, 20}}},
        FlowCase{"TableSplitsBetweenRowsWithItsHeaderOnEveryPage",
                 {table(10, rows(30, 5))},
                 100,
                 0,
                 2,
                 {{0, 0, 0, 100, 0, 18}, {0, 1, 0, 70, 18, 30}}},
        FlowCase{"TitleBlockTakesTheTopOfPageOne",
                 {table(10, rows(20, 5))},
                 100,
                 30,
                 2,
                 {{0, 0, 30, 70, 0, 12}, {0, 1, 0, 50, 12, 20}}},
        FlowCase{"ABlockTooTallForWhatIsLeftGoesToTheNextPage", {block(50, 0)}, 100, 60, 2, {{0, 1, 0, 50}}},
        FlowCase{"ABlockTallerThanAPageIsCutOnAPageOfItsOwn",
                 {block(20), block(150), block(10)},
                 100,
                 0,
                 3,
                 {{0, 0, 0, 20}, {1, 1, 0, 100}, {2, 2, 0, 10}}},
        FlowCase{"ARowTallerThanAPageIsCutOnAPageOfItsOwn",
                 {table(10, {5, 200, 5})},
                 100,
                 0,
                 3,
                 {{0, 0, 0, 15, 0, 1}, {0, 1, 0, 100, 1, 2}, {0, 2, 0, 15, 2, 3}}},
        FlowCase{"RowsThatFitExactlyStay", {table(10, rows(9, 10))}, 100, 0, 1, {{0, 0, 0, 100, 0, 9}}},
        FlowCase{"AnEmptyTableIsItsHeader", {table(10, {}), block(5)}, 100, 0, 1, {{0, 0, 0, 10}, {1, 0, 10, 5}}},
        FlowCase{"NoBlocksIsOneEmptyPage", {}, 100, 20, 1, {}},
        FlowCase{"NotANumberCountsNothing",
                 {block(kNaN), block(-5, kNaN), table(kNaN, {kNaN, 5})},
                 100,
                 0,
                 1,
                 {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 5, 0, 2}}},
        FlowCase{"NoBodyStillPlacesEverythingOnce",
                 {block(5), block(5), table(2, {3})},
                 0,
                 0,
                 3,
                 {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 2, 0, 1, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flowing, RandomDocumentsKeepEveryRowOnceInOrderInsideThePage) {
  // A fixed seed, so a failing document comes up again on the next run.
  SplitMix64 random(2025);
  for (int doc = 0; doc < 300; ++doc) {
    std::vector<FlowBlock> blocks;
    const int count = 1 + static_cast<int>(random.next() % 12);
    for (int i = 0; i < count; ++i) {
      const double space = static_cast<double>(random.next() % 6);
      switch (random.next() % 3) {
        // Heights reach 121 mm while the body can be as low as 60, so some blocks are taller than
        // a page.
        case 0: blocks.push_back(block(1 + random.uniform() * 120, space)); break;
        case 1: blocks.push_back(heading(4 + random.uniform() * 6, space)); break;
        default: {
          // From 0 to 79 rows, so tables without rows occur too. About one row in twenty may be up
          // to 152 mm high, which can exceed a page.
          std::vector<double> heights(random.next() % 80);
          for (double& h : heights) h = 2 + random.uniform() * (random.next() % 20 == 0 ? 150 : 12);
          blocks.push_back(table(3 + random.uniform() * 10, heights, space));
        }
      }
    }
    const double body = 60 + random.uniform() * 200;
    // Stays under 50 while the body is at least 60, so page 0 has at least 10 mm left for content.
    const double firstTop = random.uniform() * 50;
    const Flow flow = flowBlocks(blocks, body, firstTop);

    // For each block, nextRow is the row its next piece must start with, and seen counts its
    // pieces.
    std::vector<std::size_t> nextRow(blocks.size(), 0);
    std::vector<int> seen(blocks.size(), 0);
    int lastPage = 0;
    // Starts at firstTop, so the first piece on page 0 may not reach up into the title block.
    double lastBottom = firstTop;
    for (const FlowPiece& p : flow.pieces) {
      ASSERT_LT(p.block, blocks.size());
      EXPECT_GE(p.page, lastPage);
      // Positions start again at the top of each page, so overlap only means something between
      // pieces on the same page.
      if (p.page == lastPage) {
        EXPECT_GE(p.yMm + 1e-9, lastBottom) << "pieces overlap";
      }
      lastPage = p.page;
      lastBottom = p.yMm + p.heightMm;
      EXPECT_LE(p.yMm + p.heightMm, body + 1e-6) << "piece past the page";
      ++seen[p.block];
      const FlowBlock& b = blocks[p.block];
      // A table without rows yields just its header, with firstRow equal to endRow, so the check
      // that a piece holds at least one row must leave it out.
      if (b.isTable && !b.rowHeightsMm.empty()) {
        EXPECT_EQ(p.firstRow, nextRow[p.block]) << "rows skipped or repeated";
        EXPECT_GT(p.endRow, p.firstRow);
        nextRow[p.block] = p.endRow;
      }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_GE(seen[i], 1) << "block " << i << " lost";
      if (blocks[i].isTable) {
        // Together with the gapless check above, this proves that no row was dropped at the end;
        // an empty table passes with 0 equal to 0.
        EXPECT_EQ(nextRow[i], blocks[i].rowHeightsMm.size());
      } else {
        // Only tables may be split. A block taller than a page is cut short, not continued, so it
        // still has one piece.
        EXPECT_EQ(seen[i], 1);
      }
    }
    // The loop has shown that page numbers do not fall, so the last piece is on the last page.
    EXPECT_EQ(flow.pages, flow.pieces.empty() ? 1 : flow.pieces.back().page + 1);
  }
}

}  // namespace
}  // namespace varnodek::report
