// Walking an ARC archive header by header, in bounded pieces.
#include "hostlib/arclist.h"

#include <array>
#include <cstdint>
#include <string>

#include "dos/bytes.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"

namespace host {
namespace {

constexpr const char* kPlace = "ReadArcDirectory";

// Every entry is a header and its data; a header of method 0 (two bytes)
// ends the archive. Method 1, the oldest stored form, has no original size.
namespace arc {
constexpr std::uint8_t kMark = 0x1A;
constexpr std::uint8_t kMethodEnd = 0;
constexpr std::uint8_t kMethodOldStored = 1;
constexpr std::size_t kMethod = 1;
constexpr std::size_t kName = 2;
constexpr std::size_t kNameWidth = 13;  // 12 characters and a NUL
constexpr std::size_t kPackedSize = 15;
constexpr std::size_t kCrc = 23;
constexpr std::size_t kOriginalSize = 25;
constexpr std::size_t kOldHeaderSize = kOriginalSize;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kEndSize = 2;
static_assert(kName + kNameWidth == kPackedSize);
static_assert(kOriginalSize + 4 == kHeaderSize);
}  // namespace arc

bool ReadEntries(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  if (p.error || !p.exists || p.isDirectory) return false;
  dos::RecordFile f(dosPath, dos::RecordFile::Mode::ReadOnly, kPlace);
  const std::uint64_t fileSize = f.Size();
  std::uint64_t pos = 0;
  for (;;) {
    std::uint8_t h[arc::kHeaderSize];
    const std::size_t got = f.ReadSome(pos, h, sizeof h);
    if (got < arc::kEndSize || h[0] != arc::kMark) return false;
    const std::uint8_t method = h[arc::kMethod];
    // What follows the end mark (padding of some archivers) is not read.
    if (method == arc::kMethodEnd) return true;
    const std::size_t headerSize =
        method == arc::kMethodOldStored ? arc::kOldHeaderSize : arc::kHeaderSize;
    if (got < headerSize || entries.size() >= kMaxArcEntries) return false;
    std::size_t len = 0;
    while (len < arc::kNameWidth && h[arc::kName + len] != 0) ++len;
    if (len == arc::kNameWidth) return false;
    const std::uint32_t packed = dos::GetU32(h, arc::kPackedSize);
    const std::uint32_t original =
        method == arc::kMethodOldStored ? packed : dos::GetU32(h, arc::kOriginalSize);
    pos += headerSize;
    // The data and at least an end mark must still lie in the file.
    if (fileSize < pos || fileSize - pos < std::uint64_t(packed) + arc::kEndSize) return false;
    pos += packed;
    entries.push_back({std::string(reinterpret_cast<const char*>(h + arc::kName), len), original,
                       dos::GetU16(h, arc::kCrc)});
  }
}

constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[i] = static_cast<std::uint16_t>(c);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

bool ReadArcDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  entries.clear();
  bool ok = false;
  try {
    ok = ReadEntries(dosPath, entries);
  } catch (const dos::RunError&) {
    // A file that cannot be read is no archive to rely on; the caller says so.
    ok = false;
  }
  if (!ok) entries.clear();
  return ok;
}

std::uint16_t ArcCrc(const std::uint8_t* data, std::size_t size) {
  std::uint16_t c = 0;
  for (std::size_t i = 0; i < size; ++i)
    c = static_cast<std::uint16_t>((c >> 8) ^ kCrcTable[(c ^ data[i]) & 0xFF]);
  return c;
}

}  // namespace host
