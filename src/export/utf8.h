// UTF-8 checks the export applies to table texts and names before they go into a file.
#pragma once

#include <string>
#include <string_view>

namespace varnodek {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// text itself when it is valid UTF-8; otherwise a copy in scratch with each byte that
// starts no valid sequence replaced by U+FFFD, as spreadsheet programs and the csv reader
// would otherwise reject the whole file.
std::string_view validUtf8(std::string_view text, std::string& scratch);

}  // namespace varnodek
