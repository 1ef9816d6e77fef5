// Reading a zip archive's central directory in bounded pieces.
#include "hostlib/ziplist.h"

#include <algorithm>
#include <array>

#include "dos/bytes.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/text.h"
#include "formats/zip.h"

namespace host {
namespace {

constexpr const char* kPlace = "ReadZipDirectory";

namespace eocd = formats::zip::eocd;
namespace locator64 = formats::zip::locator64;
namespace eocd64 = formats::zip::eocd64;
namespace central = formats::zip::central;
namespace local = formats::zip::local;
using formats::zip::kEscape16;
using formats::zip::kEscape32;
using formats::zip::kZip64ExtraId;

std::uint64_t GetU64(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::uint64_t>(dos::GetU32(p, off)) |
         (static_cast<std::uint64_t>(dos::GetU32(p, off + 4)) << 32);
}

struct Directory {
  std::uint64_t entries = 0, size = 0, offset = 0, end = 0;  // end: where the directory must stop
};

// The end-of-directory record, searched back over a possible comment.
bool FindDirectory(dos::RecordFile& f, std::uint64_t fileSize, Directory& dir) {
  if (fileSize < eocd::kSize) return false;
  std::size_t tail =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, eocd::kSize + eocd::kMaxComment));
  std::uint64_t tailStart = fileSize - tail;
  dos::Bytes buf(tail);
  f.ReadAt(tailStart, buf.data(), tail);
  for (std::size_t i = tail - eocd::kSize + 1; i-- > 0;) {
    const std::uint8_t* r = buf.data() + i;
    if (dos::GetU32(r, 0) != eocd::kSignature) continue;
    if (i + eocd::kSize + dos::GetU16(r, eocd::kCommentLength) > tail) continue;
    if (dos::GetU16(r, eocd::kThisDisk) != 0 || dos::GetU16(r, eocd::kDirectoryDisk) != 0)
      return false;  // spanned archives are not ours
    std::uint64_t eocdPos = tailStart + i;
    dir.entries = dos::GetU16(r, eocd::kTotalEntries);
    dir.size = dos::GetU32(r, eocd::kDirectorySize);
    dir.offset = dos::GetU32(r, eocd::kDirectoryOffset);
    dir.end = eocdPos;
    if (dir.entries == kEscape16 || dir.size == kEscape32 || dir.offset == kEscape32) {
      if (eocdPos < locator64::kSize) return false;
      std::uint8_t loc[locator64::kSize];
      f.ReadAt(eocdPos - locator64::kSize, loc, sizeof loc);
      if (dos::GetU32(loc, 0) != locator64::kSignature) return false;
      std::uint64_t recPos = GetU64(loc, locator64::kRecordOffset);
      if (recPos > eocdPos - locator64::kSize ||
          eocdPos - locator64::kSize - recPos < eocd64::kSize)
        return false;
      std::uint8_t rec[eocd64::kSize];
      f.ReadAt(recPos, rec, sizeof rec);
      if (dos::GetU32(rec, 0) != eocd64::kSignature) return false;
      dir.entries = GetU64(rec, eocd64::kTotalEntries);
      dir.size = GetU64(rec, eocd64::kDirectorySize);
      dir.offset = GetU64(rec, eocd64::kDirectoryOffset);
      dir.end = recPos;
    }
    return dir.offset <= dir.end && dir.size <= dir.end - dir.offset;
  }
  return false;
}

// The 64-bit sizes of an entry whose 32-bit fields are escaped.
bool ReadZip64Sizes(const dos::Bytes& extra, std::uint64_t& size, std::uint64_t& compressed,
                    std::uint64_t& offset) {
  std::size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    std::uint16_t id = dos::GetU16(extra.data(), pos);
    std::size_t len = dos::GetU16(extra.data(), pos + 2);
    if (pos + 4 + len > extra.size()) return false;
    if (id == kZip64ExtraId) {
      std::size_t at = pos + 4, end = at + len;
      for (std::uint64_t* field : {&size, &compressed, &offset}) {
        if (*field != kEscape32) continue;
        if (at + 8 > end) return false;
        *field = GetU64(extra.data(), at);
        at += 8;
      }
      return true;
    }
    pos += 4 + len;
  }
  return size != kEscape32 && compressed != kEscape32 && offset != kEscape32;
}

// The entry's local header and data lie whole before the directory.
bool LocalEntryWhole(dos::RecordFile& f, std::uint64_t offset, std::uint64_t compressed,
                     std::uint64_t directoryOffset) {
  if (offset > directoryOffset || directoryOffset - offset < local::kSize) return false;
  std::uint8_t h[local::kSize];
  f.ReadAt(offset, h, sizeof h);
  if (dos::GetU32(h, 0) != local::kSignature) return false;
  std::uint64_t need =
      local::kSize + dos::GetU16(h, local::kNameLength) + dos::GetU16(h, local::kExtraLength);
  return need <= directoryOffset - offset && compressed <= directoryOffset - offset - need;
}

bool ReadDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  if (p.error || !p.exists || p.isDirectory) return false;
  dos::RecordFile f(dosPath, dos::RecordFile::Mode::ReadOnly, kPlace);
  Directory dir;
  if (!FindDirectory(f, f.Size(), dir) || dir.entries > kMaxZipEntries) return false;
  std::uint64_t pos = dir.offset, end = dir.offset + dir.size;
  for (std::uint64_t n = 0; n < dir.entries; ++n) {
    if (end - pos < central::kSize) return false;
    std::uint8_t h[central::kSize];
    f.ReadAt(pos, h, sizeof h);
    if (dos::GetU32(h, 0) != central::kSignature) return false;
    std::size_t nameLen = dos::GetU16(h, central::kNameLength);
    std::size_t extraLen = dos::GetU16(h, central::kExtraLength);
    std::size_t commentLen = dos::GetU16(h, central::kCommentLength);
    if (end - pos - central::kSize < nameLen + extraLen + commentLen) return false;
    dos::Bytes name(nameLen), extra(extraLen);
    if (nameLen > 0) f.ReadAt(pos + central::kSize, name.data(), nameLen);
    if (extraLen > 0) f.ReadAt(pos + central::kSize + nameLen, extra.data(), extraLen);
    std::uint64_t size = dos::GetU32(h, central::kSize32);
    std::uint64_t compressed = dos::GetU32(h, central::kCompressedSize);
    std::uint64_t offset = dos::GetU32(h, central::kLocalOffset);
    if (!ReadZip64Sizes(extra, size, compressed, offset)) return false;
    if (!LocalEntryWhole(f, offset, compressed, dir.offset)) return false;
    entries.push_back({std::string(name.begin(), name.end()), size, dos::GetU32(h, central::kCrc)});
    pos += central::kSize + nameLen + extraLen + commentLen;
  }
  return true;
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

bool ReadZipDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  entries.clear();
  bool ok = false;
  try {
    ok = ReadDirectory(dosPath, entries);
  } catch (const dos::RunError&) {
    // A file that cannot be read is no archive to rely on; the caller says so.
    ok = false;
  }
  if (!ok) entries.clear();
  return ok;
}

std::string BareName(std::string_view entryName) {
  std::size_t cut = entryName.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? entryName : entryName.substr(cut + 1));
}

bool HoldsFile(const std::vector<ZipEntry>& entries, std::string_view fileName,
               std::uint64_t size) {
  for (const ZipEntry& e : entries)
    if (dos::EqualNoCase(e.name, fileName) && e.size == size) return true;
  return false;
}

bool HoldsFile(const std::vector<ZipEntry>& entries, std::string_view fileName, std::uint64_t size,
               std::uint32_t crc) {
  for (const ZipEntry& e : entries)
    if (dos::EqualNoCase(e.name, fileName) && e.size == size && e.crc == crc) return true;
  return false;
}

std::uint32_t ZipCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace host
