// Field texts of a label: the workbench's decimals (three for R and V), ISO dates.
#include "labels/label_data.h"

#include <cmath>
#include <cstdio>

namespace varnodek::labels {

namespace {

// Turns one field kind and a label's data into the text to print. Measured figures go through one
// formatter that gives an empty string for NaN or infinity, and absent optional values give an
// empty string too, so the painter skips a field with a single emptiness test. Zero is still a
// figure: a resistance of 0 prints as 0.000 mΩ.
std::string fixed(double v, int decimals, const char* unit) {
  if (!std::isfinite(v)) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", decimals, v, unit);
  return buf;
}

}  // namespace

std::string fieldValueText(FieldKind kind, const LabelData& d) {
  switch (kind) {
    case FieldKind::kId: return d.id;
    case FieldKind::kGrade: return d.grade;
    case FieldKind::kResistance: return fixed(d.resistanceMilliohm, 3, "mΩ");
    case FieldKind::kVoltage: return fixed(d.voltageVolt, 3, "V");
    case FieldKind::kCapacity: return d.capacityMah ? fixed(*d.capacityMah, 0, "mAh") : std::string();
    case FieldKind::kDate: {
      if (!d.date) return {};
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.date->year, d.date->month, d.date->day);
      return buf;
    }
    case FieldKind::kPack: return d.packId.value_or(std::string());
    case FieldKind::kPosition:
      return d.position ? "S" + std::to_string(d.position->group) + " P" + std::to_string(d.position->place)
                        : std::string();
  }
  return {};
}

}  // namespace varnodek::labels
