// Batteries whose combined grade needs the profile's rules: captured in a sorting session whose
// profile asks for a capacity, so the capacity imported later decides between A and B. For the
// tests that the server works such grades out as the bench does, instead of marking them stale.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "log/measurement_log.h"
#include "workbench/profile_json.h"

namespace varnodek::testing {

// A: up to 30 mΩ and at least 3000 mAh; B: up to 40 mΩ.
inline sorting::GradeProfile capacityProfile() {
  sorting::GradeProfile p;
  p.name = "cap";
  sorting::GradeBin a{"A", "#00AA00", 30, std::nullopt, 3.0, 4.3};
  a.minCapacity = 3000;
  sorting::GradeBin b{"B", "#0000AA", 40, std::nullopt, 3.0, 4.3};
  p.bins = {a, b};
  p.selfDischargeRestDays = 7;
  p.selfDischargeLimitMillivoltPerDay = 1.0;
  return p;
}

// Both cells at 25 mΩ: 待定 until their capacities are known, then A and B.
inline const std::vector<std::pair<std::string, double>> kGradedCapacities = {{"G-1", 3100}, {"G-2", 2900}};

// The server's grades of them, cell:grade:stale in cell order.
inline constexpr const char* kGradesOnServer =
    "SELECT string_agg(cell_id || ':' || coalesce(grade, '-') || ':' || grade_stale, ',' ORDER BY cell_id)"
    " FROM battery WHERE cell_id LIKE 'G-%'";
inline constexpr const char* kGradedByTheRules = "G-1:A:false,G-2:B:false";

// The cells captured through the given log in a session graded by capacityProfile; "" or what failed.
inline std::string captureGradedCells(log::MeasurementLog& store, log::TimeMs atMs) {
  const auto sorting = store.beginSortSession({"容量分选", profileToJson(capacityProfile()), atMs});
  if (!sorting.ok()) return "sort session: " + sorting.error->message;
  for (const auto& [cell, mah] : kGradedCapacities) {
    log::Capture c;
    c.cellId = cell;
    c.capturedMs = ++atMs;
    c.resistanceMilliohm = 25;
    c.voltageVolt = 3.6;
    c.grade = "A";
    if (auto done = store.appendCapture(sorting.value, c); !done.ok()) return "capture: " + done.error->message;
  }
  return {};
}

}  // namespace varnodek::testing
