// Counter arithmetic on the decimal digits themselves, so a code longer than any integer
// type (a 20-digit barcode) still advances by one.
#include "sorting/cell_id.h"

#include <algorithm>

namespace varnodek::sorting {

// A negative counter is written as 0, and one wider than width keeps its digits: ("B01-", 12345,
// 4) gives "B01-12345".
std::string formatCellId(const std::string& prefix, long long counter, int width) {
  std::string digits = std::to_string(counter < 0 ? 0 : counter);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return prefix + digits;
}

std::string nextCellId(const std::string& id) {
  std::size_t start = id.size();
  while (start > 0 && id[start - 1] >= '0' && id[start - 1] <= '9') --start;
  // An empty ID takes this path too and becomes "-2".
  if (start == id.size()) return id + "-2";
  std::string out = id;
  // Carries from the right: in "B01-0199" both nines turn to 0 and the 1 becomes 2, giving
  // "B01-0200". The prefix before start is not touched.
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
    // Compared after each digit, so a long barcode is refused as soon as it passes the limit.
    if (n > maxCounter) return std::nullopt;
  }
  return n;
}

std::string cleanCellId(const std::string& typed) {
  std::string out;
  // With a signed char, UTF-8 bytes from 0x80 up would compare as negative and be dropped.
  for (unsigned char c : typed)
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  const auto notBlank = [](unsigned char c) { return c != ' '; };
  const auto first = std::find_if(out.begin(), out.end(), notBlank);
  const auto last = std::find_if(out.rbegin(), out.rend(), notBlank).base();
  // For text of blanks alone, first is the end and last the beginning, a reversed range that must
  // not reach the string constructor.
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace varnodek::sorting
