// UTF-8 decoded a character at a time, and the one rule for texts a person types as a name
// or an ID: printable characters only. Pure, for every layer (sorting, cells, export).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnodek {

struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes; 0 when no valid sequence starts there
};

// The character at text[at], by the byte ranges of the Unicode standard's table of
// well-formed sequences (no overlong forms, surrogates or values past U+10FFFF).
inline Utf8Char decodeUtf8(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {b, 1};
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  if (at + len > text.size()) return {};
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return {};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

// Why a character may not stand in a name or an ID.
enum class Unprintable {
  kNone,
  kNotUtf8,       // bytes that are no text
  kControl,       // C0 and C1 controls, DEL, the line and paragraph separators
  kBidiControl,   // marks, embeddings, overrides and isolates: U+202E shows a text reversed
  kInvisible,     // zero-width and other characters that draw nothing: "A\u200B1" looks like "A1"
  kUnusualSpace,  // a space other than U+0020 (no-break, full-width ...): "LOT 42" twice, unequal
};

inline Unprintable classify(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return Unprintable::kControl;
  if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
    return Unprintable::kBidiControl;
  if (c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
      (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) ||
      (c >= 0x206A && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
      (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF))
    return Unprintable::kInvisible;
  if (c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
    return Unprintable::kUnusualSpace;
  return Unprintable::kNone;
}

struct PrintableCheck {
  Unprintable problem = Unprintable::kNone;
  char32_t codePoint = 0;      // the first character refused (kNotUtf8: the byte)
  std::size_t characters = 0;  // characters counted (all of them when none was refused)
};

// The first character of text that may not stand in a name or an ID, and the length in
// characters.
inline PrintableCheck checkPrintable(std::string_view text) {
  PrintableCheck check;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char ch = decodeUtf8(text, at);
    if (ch.length == 0) return {Unprintable::kNotUtf8, static_cast<unsigned char>(text[at]), check.characters};
    if (const Unprintable u = classify(ch.codePoint); u != Unprintable::kNone)
      return {u, ch.codePoint, check.characters};
    ++check.characters;
    at += ch.length;
  }
  return check;
}

// "U+202E": how a message names a character it cannot show.
inline std::string codePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
  std::string name = "U+";
  for (int i = digits - 1; i >= 0; --i) name += kHex[(c >> (4 * i)) & 0xF];
  return name;
}

}  // namespace varnodek
