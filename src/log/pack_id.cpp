// Pack IDs to and from their text.
#include "log/pack_id.h"

#include <charconv>
#include <cstdio>

namespace varnodek::log {

std::string packIdText(RowId id) {
  char text[32];
  // Pads to at least four digits and cuts none off: 7 gives "P-0007", 12345 gives "P-12345".
  std::snprintf(text, sizeof text, "P-%04lld", static_cast<long long>(id));
  return text;
}

std::optional<RowId> packIdFromText(std::string_view text) {
  if (!text.empty() && (text.front() == 'P' || text.front() == 'p')) {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  }
  // Eighteen digits fit in a RowId, so from_chars below cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  RowId id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Text left over ("12x") is refused, and so is a minus sign's negative number.
  if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

}  // namespace varnodek::log
