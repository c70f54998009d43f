// Counter arithmetic on the decimal digits themselves, so a code longer than any integer
// type (a 20-digit barcode) still advances by one.
#include "sorting/cell_id.h"

#include <algorithm>
#include <vector>

#include "util/printable_text.h"

namespace varnodek::sorting {

std::string formatCellId(const std::string& prefix, long long counter, int width) {
  std::string digits = std::to_string(counter < 0 ? 0 : counter);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return prefix + digits;
}

std::string nextCellId(const std::string& id) {
  std::size_t start = id.size();
  while (start > 0 && id[start - 1] >= '0' && id[start - 1] <= '9') --start;
  if (start == id.size()) return id + "-2";
  std::string out = id;
  for (std::size_t i = out.size(); i-- > start;) {
    if (out[i] != '9') {
      ++out[i];
      return out;
    }
    out[i] = '0';
  }
  // All nines: one digit more.
  out.insert(start, 1, '1');
  return out;
}

std::optional<long long> counterOf(const std::string& id, const std::string& prefix, long long maxCounter) {
  if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  long long n = 0;
  for (std::size_t i = prefix.size(); i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9') return std::nullopt;
    n = n * 10 + (id[i] - '0');
    if (n > maxCounter) return std::nullopt;
  }
  return n;
}

namespace {

constexpr const char* kTextContext = "CellId";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text, bool end) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (end && !text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

OperatorText said(const char* source, std::vector<std::string> args = {}) {
  return OperatorText{kTextContext, source, std::move(args)};
}

CellIdCheck checked(std::string_view text, std::size_t maxCharacters, bool trimEnd) {
  CellIdCheck out;
  const std::string_view id = trimmed(text, trimEnd);
  const PrintableCheck printable = checkPrintable(id);
  const std::string character = codePointName(printable.codePoint);
  switch (printable.problem) {
    case Unprintable::kNone: break;
    case Unprintable::kNotUtf8: out.problem = said(VARNODEK_TEXT("CellId", "不是有效的文字（UTF-8）")); return out;
    case Unprintable::kControl: out.problem = said(VARNODEK_TEXT("CellId", "含有控制字符 %1"), {character}); return out;
    case Unprintable::kBidiControl:
      out.problem = said(VARNODEK_TEXT("CellId", "含有改变文字方向的字符 %1"), {character});
      return out;
    case Unprintable::kInvisible:
      out.problem = said(VARNODEK_TEXT("CellId", "含有看不见的字符 %1"), {character});
      return out;
    case Unprintable::kUnusualSpace:
      out.problem = said(VARNODEK_TEXT("CellId", "含有普通空格以外的空白 %1"), {character});
      return out;
  }
  if (printable.characters > maxCharacters) {
    out.problem = said(VARNODEK_TEXT("CellId", "有 %1 个字符，最多 %2 个"),
                       {std::to_string(printable.characters), std::to_string(maxCharacters)});
    return out;
  }
  out.id = std::string(id);
  return out;
}

}  // namespace

CellIdCheck checkCellId(std::string_view text) { return checked(text, kMaxCellIdCharacters, true); }

// "LOT " before the counter is a prefix someone may want: only the blanks in front go.
CellIdCheck checkCellIdPrefix(std::string_view text) { return checked(text, kMaxCellIdPrefixCharacters, false); }

}  // namespace varnodek::sorting
