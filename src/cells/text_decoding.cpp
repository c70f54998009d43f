// Byte order marks and the detection rule here; the GB18030 and UTF-16 tables are glibc's
// (iconv), never ours.
#include "cells/text_decoding.h"

#include <iconv.h>

#include <cerrno>

#include "cells/unicode_text.h"

namespace varnodek::cells {

namespace {

// Settles the encoding first, then converts, and reports what was lost as a byte count and a line.
// UTF-8 runs through repairUtf8, the other encodings through convert; both put U+FFFD where input
// cannot be read and note where the first one stands. That position is an offset into the output,
// because lineAtOffset later counts line ends in the finished text and not in the input bytes.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kGb18030Bom = "\x84\x31\x95\x33";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// UTF-8 with every invalid byte replaced; the offset of the first in `firstBad`.
std::string repairUtf8(std::string_view bytes, std::size_t& bad, std::size_t& firstBad) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const CodePoint cp = codePointAt(bytes, i);
    if (cp.valid) {
      out.append(bytes.substr(i, cp.length));
    } else {
      // Taken before the append, so it points at the replacement itself. One bad byte grows to
      // three here, so an input offset would not fit the output.
      if (bad == 0) firstBad = out.size();
      ++bad;
      out += kReplacementUtf8;
    }
    i += cp.length;
  }
  return out;
}

// iconv from `from` to UTF-8. An unconvertible unit (one byte of GB18030, one 16-bit unit
// of UTF-16) becomes U+FFFD and the conversion carries on after it.
bool convert(std::string_view bytes, const char* from, std::size_t unit, std::string& out, std::size_t& bad,
             std::size_t& firstBad) {
  iconv_t cd = iconv_open("UTF-8", from);
  // iconv_open reports failure as -1 cast to its handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Only a first guess at the size; the loop grows the buffer when iconv runs out of room.
  out.assign(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::size_t used = 0;
  const auto room = [&](std::size_t need) {
    if (out.size() - used < need) out.resize(out.size() * 2 + need);
  };
  // iconv advances `in` and `inLeft` itself, so each turn goes on where the last one stopped. The
  // output pointer is worked out anew each time because a resize may move the buffer.
  while (inLeft > 0) {
    char* o = out.data() + used;
    std::size_t oLeft = out.size() - used;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    used = static_cast<std::size_t>(o - out.data());
    if (r != static_cast<std::size_t>(-1)) break;
    // Nothing is lost here: what fitted is already counted in `used`, and the rest is tried again
    // with more room.
    if (errno == E2BIG) {
      room(64);
      continue;
    }
    // EILSEQ (not a character) or EINVAL (cut off at the end): one unit is lost.
    room(kReplacementUtf8.size());
    if (bad == 0) firstBad = used;
    out.replace(used, kReplacementUtf8.size(), kReplacementUtf8);
    used += kReplacementUtf8.size();
    // UTF-16 input of odd length can end in a single byte, less than the unit of 2; without this
    // cap `inLeft` would wrap around.
    const std::size_t skip = inLeft < unit ? inLeft : unit;
    bad += skip;
    in += skip;
    inLeft -= skip;
    // Null buffers put the descriptor back into its initial state, so the skipped unit has no
    // effect on what follows.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  // Cuts off the zero bytes that were only spare room.
  out.resize(used);
  return true;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// UTF-16 without a mark is guessed from an ASCII first character: "I\0" or "\0I".
TextEncoding guessWithoutMark(std::string_view bytes) {
  // Comes before the UTF-8 test because a NUL byte is valid UTF-8: "I\0" would pass there as two
  // characters.
  if (bytes.size() >= 2 && ((bytes[0] != '\0' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] != '\0')))
    return TextEncoding::Utf16;
  return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

}  // namespace

const char* encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Gb18030: return "GB18030";
    case TextEncoding::Utf16: return "UTF-16";
    case TextEncoding::Detect: break;
  }
  return "";
}

int lineAtOffset(std::string_view text, std::size_t offset) {
  int line = 1;
  const std::size_t end = offset < text.size() ? offset : text.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
    } else if (text[i] == '\r') {
      ++line;
      if (i + 1 < end && text[i + 1] == '\n') ++i;
    }
  }
  return line;
}

DecodedText decodeText(std::string_view bytes, TextEncoding chosen) {
  DecodedText out;
  TextEncoding encoding = chosen;
  if (encoding == TextEncoding::Detect) {
    if (startsWith(bytes, kUtf8Bom))
      encoding = TextEncoding::Utf8;
    else if (startsWith(bytes, kUtf16LeBom) || startsWith(bytes, kUtf16BeBom))
      encoding = TextEncoding::Utf16;
    else if (startsWith(bytes, kGb18030Bom))
      encoding = TextEncoding::Gb18030;
    else
      encoding = guessWithoutMark(bytes);
  }
  out.encoding = encoding;
  std::size_t firstBad = 0;
  switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Detect:
      out.encoding = TextEncoding::Utf8;
      // The mark is taken off for a chosen encoding too; left in, it would become an invisible
      // U+FEFF at the start of the first field.
      if (startsWith(bytes, kUtf8Bom)) {
        out.byteOrderMark = true;
        bytes.remove_prefix(kUtf8Bom.size());
      }
      out.utf8 = repairUtf8(bytes, out.undecodableBytes, firstBad);
      break;
    case TextEncoding::Gb18030:
      if (startsWith(bytes, kGb18030Bom)) {
        out.byteOrderMark = true;
        bytes.remove_prefix(kGb18030Bom.size());
      }
      out.converterMissing = !convert(bytes, "GB18030", 1, out.utf8, out.undecodableBytes, firstBad);
      break;
    case TextEncoding::Utf16: {
      const char* from = "UTF-16LE";
      if (startsWith(bytes, kUtf16LeBom) || startsWith(bytes, kUtf16BeBom)) {
        out.byteOrderMark = true;
        if (startsWith(bytes, kUtf16BeBom)) from = "UTF-16BE";
        bytes.remove_prefix(2);
      }
      out.converterMissing = !convert(bytes, from, 2, out.utf8, out.undecodableBytes, firstBad);
      break;
    }
  }
  // Without a converter the text is empty and every byte after the mark counts as undecodable, so
  // the line reported below is 1 unless there were no bytes at all.
  if (out.converterMissing) {
    out.utf8.clear();
    out.undecodableBytes = bytes.size();
  }
  if (out.undecodableBytes > 0) out.firstUndecodableLine = lineAtOffset(out.utf8, firstBad);
  return out;
}

}  // namespace varnodek::cells
