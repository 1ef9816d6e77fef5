// Reading a zip archive's central directory in bounded pieces.
#include "hostlib/ziplist.h"

#include <algorithm>
#include <array>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/text.h"
#include "formats/zipdir.h"

namespace host {
namespace {

// Lists the entries of a zip archive and tells whether a given file is among them.
// ReadZipDirectory has ReadDirectory fill the caller's list through the zip parser, and HoldsFile
// then searches that list. ZipCrc computes the checksum that the stricter HoldsFile compares.
constexpr const char* kPlace = "ReadZipDirectory";

namespace zip = formats::zip;

// Keeps only a reference, so the RecordFile must outlive it.
class FileBytes : public zip::ByteSource {
 public:
  explicit FileBytes(dos::RecordFile& file) : file_(file) {}
  std::uint64_t Size() override { return file_.Size(); }
  void ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    file_.ReadAt(offset, data, size);
  }

 private:
  dos::RecordFile& file_;
};

bool ReadDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  if (p.error || !p.exists || p.isDirectory) return false;
  dos::RecordFile f(dosPath, dos::RecordFile::Mode::ReadOnly, kPlace);
  FileBytes bytes(f);
  zip::Directory dir;
  std::vector<zip::Entry> found;
  // The order matters: ReadEntries works from the dir that FindDirectory fills, and is skipped
  // when that fails.
  if (zip::FindDirectory(bytes, dir) != zip::Fault::kNone ||
      zip::ReadEntries(bytes, dir, kMaxZipEntries, found) != zip::Fault::kNone)
    return false;
  // Each entry's local header and data lie whole before the directory.
  for (const zip::Entry& e : found) {
    zip::LocalRecord record;
    // One bad entry fails the whole archive, though earlier ones are already in the list.
    if (zip::ReadLocal(bytes, e, dir, record) != zip::Fault::kNone) return false;
    entries.push_back({e.name, e.size, e.header.crc});
  }
  return true;
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // Bits leave at the low end, hence the reversed CRC-32 polynomial. For i = 128, seven shifts
    // give 1 and the eighth step gives 0xEDB88320.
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
  // Drops entries added before a failure, so false always comes with an empty list.
  if (!ok) entries.clear();
  return ok;
}

std::string BareName(std::string_view entryName) {
  // "dir/USER.BBS" gives "USER.BBS"; a name ending in a separator gives an empty string.
  std::size_t cut = entryName.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? entryName : entryName.substr(cut + 1));
}

bool HoldsFile(const std::vector<ZipEntry>& entries, std::string_view fileName,
               std::uint64_t size) {
  // The stored name is compared whole, so "LOGS/GT.LOG" does not match "gt.log".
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
  // Starting from all ones makes leading zero bytes count; with the final inversion, size 0 gives
  // 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace host
