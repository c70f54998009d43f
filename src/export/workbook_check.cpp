// Walks the zip central directory of a finished workbook and inflates every entry with
// zlib, keeping only a bounded head and tail of each part in memory.
#include "export/workbook_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnodek {

namespace {

// Decides whether a finished workbook on a descriptor is whole, returning 0 or an errno value.
// checkWorkbookFile finds the end record from the back of the file, loads the directory it points
// to and hands one entry at a time to checkEntry, stopping at the first failure. checkEntry
// streams the part's bytes, inflated where needed, into a PartSink, which compares size and CRC-32
// with the directory's figures and wants XML parts to end with their root's closing tag. Reads
// give their own offset, so the descriptor's position neither matters nor moves.
constexpr std::uint32_t kEndOfDirectorySig = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySig = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSig = 0x04034b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::size_t kChunk = 64 * 1024;
// Enough to hold an XML declaration and the root's start tag, and the closing tag.
constexpr std::size_t kHeadKeep = 1024;
constexpr std::size_t kTailKeep = 256;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Built byte by byte, so neither host byte order nor alignment matters: 50 4B 05 06 gives 0x4B50
// and 0x0605, joined to 0x06054B50.
std::uint32_t u32(const unsigned char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

// Reads exactly n bytes at offset; false on a short read or an error (errno kept).
bool readAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      // End of file sets no errno, so one is set here; otherwise ioError() could report a stale
      // value.
      errno = EIO;
      return false;
    }
    out += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Call it straight after the failed call, before anything else can change errno.
int ioError() { return errno != 0 ? errno : EIO; }

bool isXmlPart(std::string_view name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// The root element's name: the first start tag that is not a declaration or comment.
std::string rootName(std::string_view head) {
  std::size_t pos = 0;
  // For <?xml version="1.0"?><worksheet xmlns="..."> the first '<' is skipped because of its '?',
  // and the second gives "worksheet".
  while ((pos = head.find('<', pos)) != std::string_view::npos) {
    if (pos + 1 < head.size() && (head[pos + 1] == '?' || head[pos + 1] == '!')) {
      ++pos;
      continue;
    }
    const std::size_t start = pos + 1;
    const std::size_t end = head.find_first_of(" \t\r\n/>", start);
    // A name that runs past the kept head counts as no root, which makes xmlComplete() fail.
    if (end == std::string_view::npos) return {};
    return std::string(head.substr(start, end - start));
  }
  return {};
}

bool xmlComplete(std::string_view head, std::string_view tail) {
  const std::string root = rootName(head);
  if (root.empty()) return false;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ' || tail.back() == '\t'))
    tail.remove_suffix(1);
  return tail.ends_with("</" + root + ">");
}

struct Entry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
};

// Feeds inflated bytes through CRC and keeps the head and the tail of the part.
class PartSink {
 public:
  void add(const unsigned char* p, std::size_t n) {
    crc_ = crc32(crc_, p, static_cast<uInt>(n));
    size_ += n;
    if (head_.size() < kHeadKeep) head_.append(reinterpret_cast<const char*>(p), std::min(n, kHeadKeep - head_.size()));
    // Only the last kTailKeep bytes of a chunk can matter. With 256 bytes kept and 100 more
    // arriving, the tail grows to 356 and loses its oldest 100.
    const std::size_t take = std::min(n, kTailKeep);
    tail_.append(reinterpret_cast<const char*>(p + n - take), take);
    if (tail_.size() > kTailKeep) tail_.erase(0, tail_.size() - kTailKeep);
  }
  bool matches(const Entry& e) const {
    if (size_ != e.size || crc_ != e.crc) return false;
    return !isXmlPart(e.name) || xmlComplete(head_, tail_);
  }

 private:
  uLong crc_ = crc32(0, nullptr, 0);
  std::uint64_t size_ = 0;
  std::string head_;
  std::string tail_;
};

int checkEntry(int fd, const Entry& e, std::uint64_t directoryOffset) {
  unsigned char local[kLocalHeaderSize];
  if (!readAt(fd, e.localOffset, local, sizeof local)) return ioError();
  if (u32(local) != kLocalHeaderSig) return EIO;
  // The name and extra lengths come from the local header, since its extra field may differ in
  // length from the directory's.
  const std::uint64_t dataOffset = e.localOffset + kLocalHeaderSize + u16(local + 26) + u16(local + 28);
  // The data may end exactly where the directory starts, but not beyond. The sums are 64-bit over
  // 16-bit and 32-bit fields, so they cannot wrap.
  if (dataOffset + e.compressedSize > directoryOffset) return EIO;

  PartSink sink;
  std::vector<unsigned char> in(kChunk);
  std::vector<unsigned char> out(kChunk);
  std::uint64_t left = e.compressedSize;
  std::uint64_t offset = dataOffset;

  if (e.method == kStored) {
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      if (!readAt(fd, offset, in.data(), n)) return ioError();
      sink.add(in.data(), n);
      offset += n;
      left -= n;
    }
    return sink.matches(e) ? 0 : EIO;
  }
  if (e.method != kDeflated) return EIO;

  z_stream zs{};
  // Negative window bits select raw deflate: zip entries carry no zlib header or checksum, so the
  // CRC is left to the sink.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return ENOMEM;
  int rc = Z_OK;
  int result = 0;
  // Failures inside the loop set result and leave it rather than return, so that inflateEnd()
  // always frees the stream.
  while (rc != Z_STREAM_END && result == 0) {
    if (zs.avail_in == 0) {
      if (left == 0) {
        result = EIO;  // the stream stops before its end
        break;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      if (!readAt(fd, offset, in.data(), n)) {
        result = ioError();
        break;
      }
      offset += n;
      left -= n;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) result = EIO;
    // The output buffer is reused on each pass; what inflate() filled is its size less avail_out.
    sink.add(out.data(), out.size() - zs.avail_out);
  }
  inflateEnd(&zs);
  if (result != 0) return result;
  // Compressed bytes left over after the stream's end also fail the entry.
  return left == 0 && zs.avail_in == 0 && sink.matches(e) ? 0 : EIO;
}

}  // namespace

int checkWorkbookFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ioError();
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (fileSize < kEndOfDirectorySize) return EIO;

  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndOfDirectorySize + kMaxComment));
  std::vector<unsigned char> tail(tailSize);
  if (!readAt(fd, fileSize - tailSize, tail.data(), tailSize)) return ioError();
  // The end record sits last, behind an archive comment of up to 64 KiB.
  std::size_t eocd = tailSize - kEndOfDirectorySize;
  // The search starts at the last position where a full record fits and moves back, so the fixed
  // fields read below stay inside tail.
  while (u32(&tail[eocd]) != kEndOfDirectorySig) {
    if (eocd == 0) return EIO;
    --eocd;
  }

  const unsigned char* end = &tail[eocd];
  const std::uint16_t count = u16(end + 10);
  const std::uint64_t directorySize = u32(end + 12);
  const std::uint64_t directoryOffset = u32(end + 16);
  // Turns the index in tail into a file offset: for 100000 bytes, tailSize is 65557, and a record
  // without a comment has eocd 65535, giving 99978.
  const std::uint64_t endOffset = fileSize - tailSize + eocd;
  // This must precede the allocation below: it keeps the directory's size within that of the file.
  if (count == 0 || directoryOffset + directorySize > endOffset) return EIO;

  std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
  if (!readAt(fd, directoryOffset, directory.data(), directory.size())) return ioError();
  std::size_t pos = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (pos + kDirectoryEntrySize > directory.size()) return EIO;
    const unsigned char* p = &directory[pos];
    if (u32(p) != kDirectoryEntrySig) return EIO;
    const std::size_t nameLength = u16(p + 28);
    const std::size_t variable = nameLength + u16(p + 30) + u16(p + 32);
    // The fixed part was checked before its lengths were read; this covers the name, extra field
    // and comment those lengths announce.
    if (pos + kDirectoryEntrySize + variable > directory.size()) return EIO;
    Entry e;
    e.method = u16(p + 10);
    e.crc = u32(p + 16);
    e.compressedSize = u32(p + 20);
    e.size = u32(p + 24);
    e.localOffset = u32(p + 42);
    e.name.assign(reinterpret_cast<const char*>(p + kDirectoryEntrySize), nameLength);
    if (const int rc = checkEntry(fd, e, directoryOffset); rc != 0) return rc;
    // A 15-byte name without extra field or comment moves pos on by 61.
    pos += kDirectoryEntrySize + variable;
  }
  return 0;
}

}  // namespace varnodek
