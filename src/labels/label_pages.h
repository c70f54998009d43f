// Where labels go on pages: one label a page for a label printer's roll, or a grid of
// labels on a sheet of A4 or Letter paper. Pure page arithmetic in millimetres.
#pragma once

#include <optional>

#include "labels/label_template.h"

namespace varnodek::labels {

enum class Paper { kA4, kLetter };

// A sheet of paper with the labels in rows and columns inside its margins.
struct LabelSheet {
  Paper paper = Paper::kA4;
  double marginMm = 10;
  double gapMm = 2;  // between neighbouring labels, across and down
};

inline constexpr double kMaxSheetMarginMm = 50;
inline constexpr double kMaxSheetGapMm = 50;

struct PageGeometry {
  double pageWidthMm = 0;
  double pageHeightMm = 0;
  int columns = 1;
  int rows = 1;
  double firstXMm = 0;  // the first label's top-left
  double firstYMm = 0;
  double pitchXMm = 0;  // from one label's left edge to the next one's
  double pitchYMm = 0;
  int labelsPerPage() const { return columns * rows; }
};

struct LabelSpot {
  int page = 0;  // from 0
  double xMm = 0;
  double yMm = 0;
};

// Portrait paper sizes.
double paperWidthMm(Paper paper);
double paperHeightMm(Paper paper);

// One label a page, the page the label's size: a roll or die-cut labels on a label printer.
PageGeometry rollPages(const LabelTemplate& t);

// As many labels as fit between the margins, the grid from the top-left margin corner.
// Nothing when not one label fits or the margin or gap is out of range.
std::optional<PageGeometry> sheetPages(const LabelTemplate& t, const LabelSheet& sheet);

// The page and top-left corner of label index (from 0).
LabelSpot spotOf(const PageGeometry& g, int index);

// Pages for count labels; 0 for none.
int pageCount(const PageGeometry& g, int count);

}  // namespace varnodek::labels
