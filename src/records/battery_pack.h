// Packs built from the battery records: the batteries a filter or a list of IDs gives, the
// pack builder run on their R, V and capacity, the pack kept in the records, and a kept pack
// read back with its cells' figures, the spares for a failed cell ranked. No widgets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "log/battery_records.h"
#include "sorting/pack_builder.h"

namespace varnodek::records {

// More batteries than this from one filter are not read: a pack of 200S×100P with as many
// spares again is half of it.
inline constexpr std::size_t kMaxPackCandidates = 50000;

// The batteries a pack can be built from, and those named or matched that cannot.
struct PackCandidates {
  std::vector<log::BatterySummary> batteries;  // R and V known, neither scrapped nor in a pack
  std::vector<std::string> unknown;            // IDs without a record
  std::vector<std::string> unmeasured;         // no R or V yet
  std::vector<std::string> inPack;             // in a pack already
  std::vector<std::string> scrapped;
  bool cut = false;  // the filter matched more than kMaxPackCandidates
  std::optional<log::LogError> error;
  bool ok() const { return !error.has_value(); }
};

PackCandidates candidatesByFilter(log::BatteryRecords& records, const log::BatteryFilter& filter);
// Each ID once, in the order given.
PackCandidates candidatesByIds(log::BatteryRecords& records, const std::vector<std::string>& cellIds);

// The builder's cells for the batteries, in the same order (capacity when the record has one).
std::vector<sorting::PackCell> packCellsOf(const std::vector<log::BatterySummary>& batteries);

// What the records keep of a built pack (the groups of result, indexes into batteries).
log::BatteryPackRequest packToKeep(const std::vector<log::BatterySummary>& batteries,
                                   const sorting::PackResult& result, const sorting::PackRequest& request,
                                   log::TimeMs madeMs, std::string holderName, std::string holderProfileJson);

// A kept pack with each place's battery as the records hold it now.
struct KeptPack {
  log::PackRow row;
  std::vector<log::BatterySummary> batteries;  // one a place, by group then position
  std::vector<sorting::PackCell> cells;        // their figures, the same order
  std::vector<sorting::PackGroup> groups;      // S groups, indexes into cells (an emptied place missing)
  sorting::PackSpreads spreads;                // under the request it was read with
  sorting::PackBounds bounds;                  // the lower bounds for these cells (a full pack)
  bool capacityKnown = false;                  // every cell has a capacity
};

// The pack, its figures under request's objective; none when there is no such pack.
log::LogResult<std::optional<KeptPack>> loadKeptPack(log::BatteryRecords& records, log::RowId packId,
                                                     const sorting::PackRequest& request);

// The spares ranked for the failed cell's place; an unknown cell is a problem.
struct SpareRanking {
  sorting::ReplacementResult result;  // indexes past the pack's cells are spares
  std::vector<log::BatterySummary> spares;  // result's spare indexes minus the pack's cell count
};
SpareRanking rankSpares(const KeptPack& pack, const std::string& failedCellId,
                        const std::vector<log::BatterySummary>& spares, const sorting::PackRequest& request);

}  // namespace varnodek::records
