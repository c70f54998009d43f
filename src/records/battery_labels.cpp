// A battery record read into a label's fields; the measured day is the bench's local day.
#include "records/battery_labels.h"

#include <QDateTime>
#include <cmath>

#include "log/pack_id.h"

namespace varnodek::records {

// The capture and pack overloads start from this one and then overwrite what they know better, so
// a field filled here also reaches their labels.
labels::LabelData labelDataOf(const log::BatterySummary& battery) {
  labels::LabelData d;
  d.id = battery.cellId;
  d.grade = battery.grade.value_or(std::string());
  // A figure the label has no value for prints as nothing (not a number).
  d.resistanceMilliohm = battery.resistanceMilliohm.value_or(std::nan(""));
  d.voltageVolt = battery.voltageVolt.value_or(std::nan(""));
  d.capacityMah = battery.capacityMilliampHour;
  // The capture time wins and the last measurement is only the fallback; with neither, the date
  // stays as a new label has it.
  if (const auto at = battery.capturedMs ? battery.capturedMs : battery.lastMeasuredMs) {
    // Qt turns the milliseconds into local time, so the day depends on the machine's time zone:
    // 23:30 UTC prints as the next day on a bench at UTC+1.
    const QDate day = QDateTime::fromMSecsSinceEpoch(*at).date();
    d.date = CivilDate{day.year(), day.month(), day.day()};
  }
  if (battery.packId) {
    d.packId = log::packIdText(*battery.packId);
    // Groups and positions count from 1. If either is 0 or less, the label still names the pack
    // but gets no position.
    if (battery.packGroup > 0 && battery.packPosition > 0)
      d.position = labels::PackPosition{battery.packGroup, battery.packPosition};
  }
  return d;
}

std::vector<labels::LabelData> labelDataOf(const std::vector<log::BatterySummary>& batteries) {
  std::vector<labels::LabelData> out;
  out.reserve(batteries.size());
  for (const log::BatterySummary& b : batteries) out.push_back(labelDataOf(b));
  return out;
}

std::vector<labels::LabelData> labelDataOf(const KeptPack& pack) {
  std::vector<labels::LabelData> out = labelDataOf(pack.batteries);
  const std::string packText = log::packIdText(pack.row.id);
  // Labels and places are paired by index, which relies on loadKeptPack adding one battery for
  // each pack cell, in the same order. The double bound stops at the shorter list.
  for (std::size_t i = 0; i < out.size() && i < pack.row.pack.cells.size(); ++i) {
    const log::PackCellEntry& place = pack.row.pack.cells[i];
    // Replaces the pack and place taken from the battery's own record, which may name another pack
    // or none.
    out[i].packId = packText;
    out[i].position = labels::PackPosition{place.group, place.position};
  }
  return out;
}

labels::LabelData labelDataOf(const log::CaptureRow& capture, const std::optional<log::BatterySummary>& battery) {
  // The record goes in first so that its capacity, pack ID and position survive; the assignments
  // below then replace the figures, grade and date with those of the capture.
  labels::LabelData d = battery ? labelDataOf(*battery) : labels::LabelData{};
  const log::Capture& c = capture.capture;
  d.id = c.cellId;
  d.grade = c.grade;
  d.resistanceMilliohm = c.resistanceMilliohm;
  d.voltageVolt = c.voltageVolt;
  const QDate day = QDateTime::fromMSecsSinceEpoch(c.capturedMs).date();
  d.date = CivilDate{day.year(), day.month(), day.day()};
  return d;
}

std::vector<labels::LabelData> labelDataOf(const std::vector<WorkbenchCell>& cells) {
  std::vector<labels::LabelData> out;
  out.reserve(cells.size());
  for (const WorkbenchCell& c : cells) {
    // The result can therefore be shorter than the cells, so its indexes must not be used to look
    // up a cell.
    if (c.cellId.empty()) continue;
    labels::LabelData d;
    d.id = c.cellId;
    d.grade = c.grade;
    d.resistanceMilliohm = c.resistanceMilliohm;
    d.voltageVolt = c.voltageVolt;
    if (c.onRecord) d.capacityMah = c.onRecord->capacityMilliampHour;
    const QDate day = QDateTime::fromMSecsSinceEpoch(c.capturedMs).date();
    d.date = CivilDate{day.year(), day.month(), day.day()};
    out.push_back(std::move(d));
  }
  return out;
}

log::LogResult<std::vector<labels::LabelData>> sessionLabelData(log::MeasurementLog& log, log::RowId session) {
  log::LogResult<std::vector<labels::LabelData>> out;
  const auto captures = log.captures(session);
  if (!captures.ok()) return {{}, captures.error};
  log::BatteryRecords* records = log.batteryRecords();
  for (const log::CaptureRow& c : captures.value) {
    // A capture taken back, or one a retest replaced, is not the cell's label.
    if (c.removed || c.replaced) continue;
    std::optional<log::BatterySummary> battery;
    // Without battery records the labels are still made, from the captures alone.
    if (records != nullptr) {
      auto found = records->battery(c.capture.cellId);
      // One failed lookup discards the labels gathered so far, so the caller gets either the whole
      // session or an error.
      if (!found.ok()) return {{}, found.error};
      battery = std::move(found.value);
    }
    out.value.push_back(labelDataOf(c, battery));
  }
  return out;
}

std::filesystem::path labelTemplatesPathBeside(const std::filesystem::path& profilesPath) {
  // Without this check an empty path would yield a bare "labels.json", relative to the working
  // directory.
  if (profilesPath.empty()) return {};
  return profilesPath.parent_path() / "labels.json";
}

}  // namespace varnodek::records
