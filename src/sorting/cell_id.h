// Cell IDs: a prefix and a zero-padded counter ("B01-0001"), or whatever a barcode
// scanner typed, checked by one rule; the ID after one is the same text with its trailing
// number advanced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/operator_text.h"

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

// The one rule for a cell ID, wherever it comes from (typed, scanned, read from a file): at
// most kMaxCellIdCharacters characters, every one printable. No control character (a NUL
// would cut it short in a file), no bidirectional control (U+202E shows a stored ID as
// another text), no zero-width or other invisible character and no space but U+0020 (an ID
// that looks like another must be the other, so a scanned ID matches an imported one).
inline constexpr std::size_t kMaxCellIdCharacters = 64;
// The prefix leaves room for the automatic counter's digits (up to 99999999).
inline constexpr std::size_t kMaxCounterDigits = 8;
inline constexpr std::size_t kMaxCellIdPrefixCharacters = kMaxCellIdCharacters - kMaxCounterDigits;

struct CellIdCheck {
  // What was given, surrounding blanks (spaces, tabs, CR, LF: a scanner's suffix) removed.
  std::string id;
  // Why it is refused, in the operator's words; empty when it may be used (or, for an ID,
  // when nothing but blanks was given: see accepted()).
  OperatorText problem;
  bool refused() const { return !problem.empty(); }
};

// An ID may be used when !refused() and the id is not empty.
CellIdCheck checkCellId(std::string_view text);
// The prefix of automatic IDs: the same characters, empty allowed, at most
// kMaxCellIdPrefixCharacters of them; only the blanks before it are removed.
CellIdCheck checkCellIdPrefix(std::string_view text);

}  // namespace varnodek::sorting
