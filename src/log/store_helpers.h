// Pieces both stores share: errors as values, a method body that never throws, LIKE patterns
// and JSON arrays for bound filter values.
#pragma once

#include <charconv>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/measurement_log.h"

namespace varnodek::log {

template <typename T>
LogResult<T> failed(const std::optional<LogError>& error) {
  return LogResult<T>{T{}, error};
}

inline LogResult<RowId> notFound(const char* operation, const char* what, RowId id) {
  return LogResult<RowId>{0, LogError{operation, std::string("no ") + what + " " + std::to_string(id)}};
}

// Runs a method's body; an exception (out of memory) becomes the method's error value.
template <typename Body>
auto guarded(const char* operation, Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  try {
    return body();
  } catch (const std::exception& e) {
    Result out;
    out.error = LogError{operation, e.what()};
    return out;
  } catch (...) {
    Result out;
    out.error = LogError{operation, "unexpected failure"};
    return out;
  }
}

// "%text%" with LIKE's own characters escaped (backslash), so the text matches only as itself.
inline std::string likePattern(std::string_view text) {
  std::string pattern = "%";
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

// A JSON array of strings: quotes, backslashes and control characters escaped (the rest is
// UTF-8 as it is). A list of values bound as one parameter.
inline std::string jsonArray(const std::vector<std::string>& values) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (const char c : values[i]) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (b < 0x20) {
        out += "\\u00";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      } else {
        out += c;
      }
    }
    out += '"';
  }
  return out + "]";
}

// The memory index when the whole text is one memory letter (A..J, any case).
inline std::optional<int> memoryLetter(std::string_view text, int memories) {
  if (text.size() != 1) return std::nullopt;
  const char c = text[0];
  const int index = (c >= 'a' && c <= 'z') ? c - 'a' : c - 'A';
  if (index < 0 || index >= memories) return std::nullopt;
  return index;
}

// A number as the history keeps it in text: the shortest text that reads back the same.
inline std::string numberText(double value) {
  char text[32];
  const auto done = std::to_chars(text, text + sizeof text, value);
  return std::string(text, done.ptr);
}

inline std::string optionalText(const std::optional<double>& value) {
  return value ? numberText(*value) : std::string();
}

inline std::optional<TimeMs> newest(std::initializer_list<std::optional<TimeMs>> times) {
  std::optional<TimeMs> out;
  for (const auto& t : times)
    if (t && (!out || *t > *out)) out = t;
  return out;
}

}  // namespace varnodek::log
