// A capacity file's bytes made into UTF-8 text: UTF-8 (with or without a byte order mark),
// GB18030 (what Chinese Windows programs write) and UTF-16 with a byte order mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnodek::cells {

enum class TextEncoding {
  Detect,  // a byte order mark decides; else valid UTF-8 is UTF-8, anything else GB18030
  Utf8,
  Gb18030,
  Utf16,  // the byte order from the mark; little endian (as Windows writes) without one
};

const char* encodingName(TextEncoding encoding);  // "UTF-8", "GB18030", "UTF-16"; "" for Detect

struct DecodedText {
  std::string utf8;                            // always valid UTF-8, without a byte order mark
  TextEncoding encoding = TextEncoding::Utf8;  // the one used, never Detect
  bool byteOrderMark = false;
  // Bytes that are not text in that encoding; each run stands in the text as U+FFFD,
  // so nothing after it shifts. firstUndecodableLine is 1-based, 0 when there are none.
  std::size_t undecodableBytes = 0;
  int firstUndecodableLine = 0;
  bool converterMissing = false;  // the C library's converter could not be opened
};

// GB18030 and UTF-16 go through glibc's iconv; UTF-8 is checked here. A file that is valid
// UTF-8 and also valid GB18030 (plain ASCII, for one) reads the same either way; a GB18030
// file with Chinese text is practically never valid UTF-8.
DecodedText decodeText(std::string_view bytes, TextEncoding chosen = TextEncoding::Detect);

// 1-based line of a byte offset in a text: LF, CR LF and a lone CR each end a line.
int lineAtOffset(std::string_view text, std::size_t offset);

}  // namespace varnodek::cells
