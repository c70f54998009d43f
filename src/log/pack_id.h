// A pack's ID as the operator reads, types and scans it: "P-0001", its row in the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "log/measurement_log.h"

namespace varnodek::log {

// "P-0001"; more digits once past 9999.
std::string packIdText(RowId id);

// "P-0001", "p-12", "P12" or a bare row number "12"; nothing for any other text or 0.
std::optional<RowId> packIdFromText(std::string_view text);

}  // namespace varnodek::log
