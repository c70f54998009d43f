// What one label shows: a cell's ID (also its barcode), grade and figures, and where it
// sits in a pack. Plain data and the texts of its fields; pure.
#pragma once

#include <optional>
#include <string>

#include "labels/label_template.h"
#include "util/calendar.h"

namespace varnodek::labels {

// A cell's place in a built pack: its series group and its place in that group, from 1.
struct PackPosition {
  int group = 0;
  int place = 0;
  bool operator==(const PackPosition&) const = default;
};

struct LabelData {
  std::string id;
  std::string grade;
  double resistanceMilliohm = 0;
  double voltageVolt = 0;
  std::optional<double> capacityMah;
  std::optional<CivilDate> date;  // the day the cell was measured
  std::optional<std::string> packId;
  std::optional<PackPosition> position;
};

// The value a field prints, without the template's caption: "B01-0001", "A", "23.452 mΩ",
// "3.652 V", "3012 mAh", "2025-03-14", "P-0001", "S3 P2". Empty when the label has no
// such value (no capacity yet, not in a pack) or the figure is not a number.
std::string fieldValueText(FieldKind kind, const LabelData& data);

}  // namespace varnodek::labels
