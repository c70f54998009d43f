// The UTF-8 decoder follows the well-formed byte sequences table of the Unicode standard
// (chapter 3), so what it accepts is exactly what iconv and Qt accept as UTF-8.
#include "cells/unicode_text.h"

#include <cstdio>

namespace varnodek::cells {

namespace {

// Reads UTF-8 one code point at a time and builds validity, counting, trimming and display on that
// single step. A bad byte is reported with a length of 1, so the loops that advance by the length
// move on and end whatever the input holds. Two classifiers for hidden and for blank characters
// work on decoded values, so they need a valid code point first.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

CodePoint codePointAt(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char c = at(0);
  if (c < 0x80) return {c, 1, true};
  std::size_t length = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {};
  }
  // Tested before any later byte is read, so a sequence cut off at the end of the text is a bad
  // byte and not a read past the end.
  if (left < length) return {};
  const unsigned char second = at(1);
  if (second < lo || second > hi) return {};
  // Each following byte adds six bits: E2 84 A6 gives 2, then 0x84, then U+2126.
  cp = (cp << 6) | (second & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    if (!continuation(at(i))) return {};
    cp = (cp << 6) | (at(i) & 0x3F);
  }
  return {cp, length, true};
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // A shortcut for ASCII, which needs no decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint cp = codePointAt(text, i);
    if (!cp.valid) return false;
    i += cp.length;
  }
  return true;
}

// Picks the shortest form by size: U+03A9 is below 0x800 and becomes CE A9. The value is not
// checked, so callers must pass a code point that UTF-8 can hold, not a surrogate.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t codePointCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += codePointAt(text, i).length) ++n;
  return n;
}

bool isHiddenOrControl(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  if (cp == 0x00AD || cp == 0x061C || cp == 0x180E)
    return true;                                  // soft hyphen, Arabic letter mark, Mongolian separator
  if (cp >= 0x200B && cp <= 0x200F) return true;  // zero-width characters, LRM, RLM
  if (cp >= 0x2028 && cp <= 0x202E) return true;  // separators, embeddings, overrides
  if (cp >= 0x2060 && cp <= 0x206F) return true;  // word joiner, isolates, deprecated format
  if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return true;
  // The mask drops the plane and the lowest bit, so one test catches the last two values of each
  // plane, such as U+FFFE and U+1FFFF.
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return true;  // noncharacters
  if (cp >= 0xE0000 && cp <= 0xE007F) return true;                             // tags
  return false;
}

bool isBlank(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == 0x2009 || cp == 0x202F || cp == 0x3000;
}

std::string_view trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const CodePoint cp = codePointAt(text, begin);
    if (!cp.valid || !isBlank(cp.value)) break;
    begin += cp.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && continuation(static_cast<unsigned char>(text[start]))) --start;
    const CodePoint cp = codePointAt(text, start);
    // The code point must reach exactly to `end`. In a space followed by a stray 0x80 the step
    // back lands on the space, whose length is 1 and not 2, so the bad byte is kept and trimming
    // stops.
    if (!cp.valid || cp.length != end - start || !isBlank(cp.value)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string shownText(std::string_view text, std::size_t maxCodePoints) {
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Tested only while text remains, so a text of exactly maxCodePoints gets no "…". An escape
    // counts as one, however long it is written.
    if (shown == maxCodePoints) {
      out += "…";
      break;
    }
    const CodePoint cp = codePointAt(text, i);
    // The longest escape, <U+10FFFF>, takes 10 characters and the closing NUL.
    char escape[16];
    if (!cp.valid) {
      std::snprintf(escape, sizeof escape, "<0x%02X>", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
      out += escape;
    } else if (isHiddenOrControl(cp.value) || cp.value == kReplacementCharacter) {
      // U+FFFD is spelled out too, so a place where decoding lost bytes shows as <U+FFFD>.
      std::snprintf(escape, sizeof escape, "<U+%04X>", static_cast<unsigned>(cp.value));
      out += escape;
    } else {
      out.append(text.substr(i, cp.length));
    }
    i += cp.length;
    ++shown;
  }
  return out;
}

}  // namespace varnodek::cells
