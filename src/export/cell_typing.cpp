// Typing of table texts for the workbook: plain decimals, yy-m-d dates and h:m:s times
// become values whose number format reproduces the text; everything else stays text.
#include "export/cell_typing.h"

#include <array>
#include <charconv>
#include <optional>

#include "util/calendar.h"

namespace varnodek {

namespace {

// A double shows 15 significant digits faithfully; longer digit strings would display
// as something else.
constexpr std::size_t kMaxDigits = 15;
constexpr int kSecondsPerDay = 24 * 60 * 60;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits from pos; returns its length.
std::size_t digitRun(std::string_view text, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < text.size() && isDigit(text[pos + n])) ++n;
  return n;
}

std::optional<TypedCell> asNumber(std::string_view text) {
  std::size_t pos = 0;
  const bool signSlot = !text.empty() && (text[0] == ' ' || text[0] == '-');
  const bool negative = signSlot && text[0] == '-';
  if (signSlot) pos = 1;

  const std::size_t whole = digitRun(text, pos);
  // "007" would show as 7.
  if (whole == 0 || (whole > 1 && text[pos] == '0')) return std::nullopt;
  pos += whole;
  std::size_t decimals = 0;
  if (pos < text.size() && text[pos] == '.') {
    decimals = digitRun(text, pos + 1);
    if (decimals == 0) return std::nullopt;
    pos += 1 + decimals;
  }
  if (pos != text.size() || whole + decimals > kMaxDigits) return std::nullopt;

  const std::string_view number = text.substr(negative ? 0 : (signSlot ? 1 : 0));
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // "-0.0" has no format that shows the minus on a zero.
  if (negative && value == 0) return std::nullopt;

  std::string body = "0";
  if (decimals > 0) body += "." + std::string(decimals, '0');
  // The table's sign slot: a space before positives and zero, the minus before negatives.
  // The space is quoted: some readers (LibreOffice) drop a bare leading space in a format.
  std::string format = signSlot ? "\" \"" + body + ";-" + body : body;
  return TypedCell{TypedCell::Kind::kNumber, value, std::move(format)};
}

struct Field {
  int value = 0;
  std::size_t width = 0;
  bool leadingZero = false;
};

// Exactly three fields of one or two digits, separated by sep.
std::optional<std::array<Field, 3>> threeFields(std::string_view text, char sep) {
  std::array<Field, 3> fields;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != sep) return std::nullopt;
      ++pos;
    }
    const std::size_t width = digitRun(text, pos);
    if (width < 1 || width > 2) return std::nullopt;
    Field& f = fields[i];
    f.width = width;
    f.leadingZero = width == 2 && text[pos] == '0';
    for (std::size_t k = 0; k < width; ++k) f.value = f.value * 10 + (text[pos + k] - '0');
    pos += width;
  }
  if (pos != text.size()) return std::nullopt;
  return fields;
}

// The format letter for a field: doubled when the text keeps a leading zero.
std::string code(const Field& f, char letter) { return std::string(f.leadingZero ? 2 : 1, letter); }

std::optional<TypedCell> asDate(std::string_view text) {
  const auto fields = threeFields(text, '-');
  // A one-digit year has no year format that shows it as written.
  if (!fields || (*fields)[0].width != 2) return std::nullopt;
  const auto& [year, month, day] = *fields;
  const int y = 2000 + year.value;
  if (month.value < 1 || month.value > 12 || day.value < 1 || day.value > daysInMonth(y, month.value))
    return std::nullopt;
  const double serial = static_cast<double>(daysFromCivil(y, month.value, day.value) - daysFromCivil(1899, 12, 30));
  return TypedCell{TypedCell::Kind::kDate, serial, "yy-" + code(month, 'm') + "-" + code(day, 'd')};
}

std::optional<TypedCell> asTime(std::string_view text) {
  const auto fields = threeFields(text, ':');
  if (!fields) return std::nullopt;
  const auto& [hour, minute, second] = *fields;
  if (hour.value > 23 || minute.value > 59 || second.value > 59) return std::nullopt;
  const int seconds = (hour.value * 60 + minute.value) * 60 + second.value;
  return TypedCell{TypedCell::Kind::kTime, static_cast<double>(seconds) / kSecondsPerDay,
                   code(hour, 'h') + ":" + code(minute, 'm') + ":" + code(second, 's')};
}

}  // namespace

TypedCell typeCell(std::string_view text) {
  if (auto number = asNumber(text)) return std::move(*number);
  if (auto date = asDate(text)) return std::move(*date);
  if (auto time = asTime(text)) return std::move(*time);
  return {};
}

}  // namespace varnodek
