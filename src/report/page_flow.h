// Pagination of a report: blocks (headings, paragraphs, key-value blocks, charts) placed
// whole, tables split between rows with their header on top of every part, a heading never
// left alone at the foot of a page. Pure arithmetic in millimetres.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace varnodek::report {

struct FlowBlock {
  double heightMm = 0;        // a block placed whole (a table's is not used)
  double spaceBeforeMm = 0;   // dropped at the top of a page
  bool keepWithNext = false;  // a heading: moves to the next page with the start of what follows
  bool isTable = false;
  double headerHeightMm = 0;         // a table's header, repeated on every page it spans
  std::vector<double> rowHeightsMm;  // a table's rows
};

struct FlowPiece {
  std::size_t block = 0;
  int page = 0;              // from 0
  double yMm = 0;            // from the top of the page's body
  double heightMm = 0;       // as placed: a block taller than a page is cut to the page
  std::size_t firstRow = 0;  // a table's rows in this piece: [firstRow, endRow)
  std::size_t endRow = 0;
};

struct Flow {
  std::vector<FlowPiece> pieces;
  int pages = 1;
};

// Places the blocks on pages whose body is bodyHeightMm tall; the first page's body
// starts firstPageTopMm down (below the title block). A block or a table row too tall for
// any page gets a page of its own and is cut there; nothing is ever dropped or repeated.
Flow flowBlocks(std::span<const FlowBlock> blocks, double bodyHeightMm, double firstPageTopMm = 0);

}  // namespace varnodek::report
