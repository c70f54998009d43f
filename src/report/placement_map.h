// The placement map of a pack: its S groups drawn in series order, each with its cells' IDs,
// R and capacity and the group's sums, for the bench where the pack is assembled. Painted by
// QPainter into any area (a window, a printer's page, a PDF) at the largest size that fits.
#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace varnodek::report {

struct PlacementCell {
  QString id;
  double resistanceMilliohm = 0;
  std::optional<double> capacityMah;
};

struct PlacementGroup {
  std::vector<PlacementCell> cells;  // by position in the group
  double parallelMilliohm = 0;
  std::optional<double> capacityMah;  // Σ, when every cell's is known
};

struct PlacementMap {
  std::vector<PlacementGroup> groups;  // S1 (the pack's negative end) first
};

// The map's size at full scale, in millimetres, laid out in columns rows of groups.
struct PlacementLayout {
  int groupsPerRow = 1;
  int rows = 1;
  double widthMm = 0;
  double heightMm = 0;
  double scale = 1;  // of full size, to fit the area
};

// The groups a row that lets the map be largest in an area of widthMm × heightMm.
PlacementLayout placementLayout(const PlacementMap& map, double widthMm, double heightMm);

// Paints the map inside area (device units), never larger than full size.
void paintPlacementMap(QPainter& painter, const QRectF& area, const PlacementMap& map);

}  // namespace varnodek::report
