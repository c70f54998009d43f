// Well-formed UTF-8 by the byte ranges of the Unicode standard's table of sequences.
#include "export/utf8.h"

namespace varnodek {

namespace {

constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

// The length of the valid sequence at text[i], or 0 when none starts there.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF)
    len = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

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
