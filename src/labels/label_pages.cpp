// Label page arithmetic: grid counts with a small slack so that labels that fit exactly
// are not lost to rounding.
#include "labels/label_pages.h"

#include <cmath>

namespace varnodek::labels {

namespace {

// Works out a page grid from label and paper sizes, then maps a running label index onto it.
// rollPages and sheetPages fill the same PageGeometry, so spotOf and pageCount need not know which
// medium it is. A roll keeps the default one by one grid.
constexpr double kSlackMm = 1e-6;

// How many items of size with gap between them fit in length.
int fitting(double length, double size, double gap) {
  // Written as a negation so that a NaN size is refused along with zero and negative ones.
  if (!(size > 0) || length + kSlackMm < size) return 0;
  // The first label needs no gap, each further one needs size + gap: 190 mm with 62 mm labels and
  // 2 mm gaps gives 1 + floor(128 / 64) = 3.
  return 1 + static_cast<int>(std::floor((length - size + kSlackMm) / (size + gap)));
}

}  // namespace

double paperWidthMm(Paper paper) { return paper == Paper::kLetter ? 215.9 : 210.0; }
double paperHeightMm(Paper paper) { return paper == Paper::kLetter ? 279.4 : 297.0; }

PageGeometry rollPages(const LabelTemplate& t) {
  PageGeometry g;
  g.pageWidthMm = t.widthMm;
  g.pageHeightMm = t.heightMm;
  g.pitchXMm = t.widthMm;
  g.pitchYMm = t.heightMm;
  return g;
}

std::optional<PageGeometry> sheetPages(const LabelTemplate& t, const LabelSheet& sheet) {
  if (!std::isfinite(sheet.marginMm) || !std::isfinite(sheet.gapMm) || sheet.marginMm < 0 || sheet.gapMm < 0 ||
      sheet.marginMm > kMaxSheetMarginMm || sheet.gapMm > kMaxSheetGapMm)
    return std::nullopt;
  PageGeometry g;
  g.pageWidthMm = paperWidthMm(sheet.paper);
  g.pageHeightMm = paperHeightMm(sheet.paper);
  g.columns = fitting(g.pageWidthMm - 2 * sheet.marginMm, t.widthMm, sheet.gapMm);
  g.rows = fitting(g.pageHeightMm - 2 * sheet.marginMm, t.heightMm, sheet.gapMm);
  if (g.columns <= 0 || g.rows <= 0) return std::nullopt;
  g.firstXMm = sheet.marginMm;
  g.firstYMm = sheet.marginMm;
  g.pitchXMm = t.widthMm + sheet.gapMm;
  g.pitchYMm = t.heightMm + sheet.gapMm;
  return g;
}

LabelSpot spotOf(const PageGeometry& g, int index) {
  const int perPage = g.labelsPerPage() > 0 ? g.labelsPerPage() : 1;
  const int columns = g.columns > 0 ? g.columns : 1;
  // Labels fill a row before moving down: with 3 columns and 9 rows, index 31 is page 1, place 4,
  // so column 1, row 1.
  const int onPage = index % perPage;
  return {index / perPage, g.firstXMm + (onPage % columns) * g.pitchXMm, g.firstYMm + (onPage / columns) * g.pitchYMm};
}

int pageCount(const PageGeometry& g, int count) {
  if (count <= 0) return 0;
  const int perPage = g.labelsPerPage() > 0 ? g.labelsPerPage() : 1;
  return (count + perPage - 1) / perPage;
}

}  // namespace varnodek::labels
