// Filling pages top to bottom: one pass over the blocks, a table's rows taken while they
// fit under its header.
#include "report/page_flow.h"

#include <algorithm>
#include <cmath>

namespace varnodek::report {

namespace {

// Rounding slack: rows that fit exactly are kept on the page.
constexpr double kSlackMm = 1e-6;
// A page body shorter than this is taken as this, so that every piece has room.
constexpr double kMinBodyMm = 1;

double sane(double mm) { return std::isfinite(mm) && mm > 0 ? mm : 0; }

// The least of a block that must go on a page together: a whole block, or a table's
// header and first row.
double firstPart(const FlowBlock& b) {
  if (!b.isTable) return sane(b.heightMm);
  return sane(b.headerHeightMm) + (b.rowHeightsMm.empty() ? 0 : sane(b.rowHeightsMm.front()));
}

class Pager {
 public:
  Pager(double body, double firstTop) : body_(body), y_(std::min(firstTop, body)) {}

  bool empty() const { return placedOnPage_ == 0; }
  // Nothing above: moving on to a new page would not give more room.
  bool atTop() const { return placedOnPage_ == 0 && y_ <= 0; }
  double room() const { return body_ - y_; }
  double y() const { return y_; }
  int page() const { return page_; }
  int pages() const { return page_ + 1; }

  void newPage() {
    ++page_;
    y_ = 0;
    placedOnPage_ = 0;
  }
  void advance(double mm) { y_ += mm; }
  void place(Flow& flow, FlowPiece piece) {
    piece.page = page_;
    piece.yMm = y_;
    y_ += piece.heightMm;
    ++placedOnPage_;
    flow.pieces.push_back(piece);
  }
  double body() const { return body_; }

 private:
  double body_;
  double y_;
  int page_ = 0;
  int placedOnPage_ = 0;
};

}  // namespace

Flow flowBlocks(std::span<const FlowBlock> blocks, double bodyHeightMm, double firstPageTopMm) {
  Flow flow;
  Pager pager(std::max(sane(bodyHeightMm), kMinBodyMm), sane(firstPageTopMm));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const FlowBlock& b = blocks[i];
    double space = pager.empty() ? 0 : sane(b.spaceBeforeMm);
    double need = firstPart(b);
    if (b.keepWithNext && i + 1 < blocks.size()) need += sane(blocks[i + 1].spaceBeforeMm) + firstPart(blocks[i + 1]);
    if (!pager.atTop() && space + need > pager.room() + kSlackMm) {
      pager.newPage();
      space = 0;
    }
    pager.advance(space);

    if (!b.isTable) {
      pager.place(flow, {i, 0, 0, std::min(sane(b.heightMm), pager.room()), 0, 0});
      continue;
    }
    const double header = std::min(sane(b.headerHeightMm), pager.body());
    const std::size_t rows = b.rowHeightsMm.size();
    if (rows == 0) {
      pager.place(flow, {i, 0, 0, std::min(header, pager.room()), 0, 0});
      continue;
    }
    for (std::size_t r = 0; r < rows;) {
      const double available = pager.room() - header;
      const std::size_t first = r;
      double used = 0;
      while (r < rows && used + sane(b.rowHeightsMm[r]) <= available + kSlackMm) used += sane(b.rowHeightsMm[r++]);
      if (r == first) {
        if (!pager.atTop()) {
          pager.newPage();
          continue;
        }
        // Not even one row fits on a page of its own: it is cut there.
        used = std::max(0.0, available);
        ++r;
      }
      pager.place(flow, {i, 0, 0, header + used, first, r});
      if (r < rows) pager.newPage();
    }
  }
  flow.pages = pager.pages();
  return flow;
}

}  // namespace varnodek::report
