// A text the operator reads, kept as data by the Qt-free layers: its Chinese source with
// %1..%9 and the arguments, so a window can show it translated. VARNODEK_TEXT marks a
// source for the translation tools (lupdate reads it as QT_TRANSLATE_NOOP).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#define VARNODEK_TEXT(context, text) text

namespace varnodek {

// Each %1..%9 of the pattern replaced by that argument, in one pass: an argument that
// holds "%2" itself stays as it is. A placeholder without an argument is kept.
inline std::string substituteArgs(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

struct OperatorText {
  const char* context = "";  // the translation context the source is marked with
  const char* source = "";   // UTF-8, the Chinese text
  std::vector<std::string> args;

  bool empty() const { return source == nullptr || *source == '\0'; }
  // The Chinese text, arguments in place.
  std::string text() const { return empty() ? std::string() : substituteArgs(source, args); }
};

}  // namespace varnodek
