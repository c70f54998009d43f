// UTF-8 as far as the capacity reader needs it: validity, code points, the characters an ID
// may not hold, and a short, harmless rendering of outside text for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnodek::cells {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct CodePoint {
  char32_t value = kReplacementCharacter;
  std::size_t length = 1;  // bytes taken; 1 for a byte that starts no valid sequence
  bool valid = false;
};

// The code point starting at text[pos] (pos < size). Strict: no overlong forms, no
// surrogates, nothing above U+10FFFF.
CodePoint codePointAt(std::string_view text, std::size_t pos);

bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);

// Code points in a valid UTF-8 text (an invalid byte counts as one).
std::size_t codePointCount(std::string_view text);

// Characters that do not show or that change how the text around them shows: C0 and C1
// controls, DEL, bidirectional marks, embeddings, overrides and isolates (U+202E ...),
// zero-width and other invisible format characters, line and paragraph separators, the
// byte order mark, interlinear annotation marks, tags, noncharacters.
bool isHiddenOrControl(char32_t cp);

// Space-like characters trimmed from the ends of a field: ASCII space and tab, no-break
// space, the narrow and thin spaces, the ideographic (full-width) space.
bool isBlank(char32_t cp);
std::string_view trimBlanks(std::string_view text);

// Outside text made safe to put in a message: hidden and control characters written as
// <U+202E>, an invalid byte as <0xNN>, and cut after maxCodePoints with "…".
std::string shownText(std::string_view text, std::size_t maxCodePoints = 32);

}  // namespace varnodek::cells
