// Well-formed UTF-8 by the byte ranges of the Unicode standard's table of sequences.
#include "export/utf8.h"

#include "util/printable_text.h"

namespace varnodek {

namespace {

constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

// The length of the valid sequence at text[i], or 0 when none starts there.
std::size_t sequenceLength(std::string_view text, std::size_t i) { return decodeUtf8(text, i).length; }

// The length of the valid prefix.
std::size_t validPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t len = sequenceLength(text, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

}  // namespace

bool isValidUtf8(std::string_view text) { return validPrefix(text) == text.size(); }

std::string_view validUtf8(std::string_view text, std::string& scratch) {
  std::size_t i = validPrefix(text);
  if (i == text.size()) return text;
  scratch.assign(text.substr(0, i));
  while (i < text.size()) {
    const std::size_t len = sequenceLength(text, i);
    if (len == 0) {
      scratch += kReplacementChar;
      ++i;
    } else {
      scratch.append(text.substr(i, len));
      i += len;
    }
  }
  return scratch;
}

}  // namespace varnodek
