// Cell IDs: a prefix and a zero-padded counter ("B01-0001"), or whatever a barcode
// scanner typed; the ID after one is the same text with its trailing number advanced.
#pragma once

#include <optional>
#include <string>

namespace varnodek::sorting {

inline constexpr int kDefaultCounterWidth = 4;

// prefix + counter padded with zeros to width: ("B01-", 7, 4) -> "B01-0007".
std::string formatCellId(const std::string& prefix, long long counter, int width = kDefaultCounterWidth);

// The ID to use after this one: its trailing digits plus one, keeping their width
// ("B01-0009" -> "B01-0010", "X99" -> "X100"); an ID without trailing digits gets "-2"
// ("LOT-A" -> "LOT-A-2").
std::string nextCellId(const std::string& id);

// The counter an automatic ID stands for: the digits after prefix ("B01-0042" with "B01-"
// -> 42). Nothing when the ID is not the prefix followed by digits alone, or the number
// is larger than maxCounter.
std::optional<long long> counterOf(const std::string& id, const std::string& prefix, long long maxCounter);

// What a scanner or the operator typed, made usable as an ID: surrounding blanks and
// control characters removed. Empty when nothing is left.
std::string cleanCellId(const std::string& typed);

}  // namespace varnodek::sorting
