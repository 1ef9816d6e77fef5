// The central directory of a zip archive, read to learn what an archiver
// really wrote before a log is emptied or live files are replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ZipEntry {
  std::string name;        // as stored, possibly with a directory part
  std::uint64_t size = 0;  // uncompressed
  std::uint32_t crc = 0;   // of the uncompressed bytes, as the archive states it
};

// More entries than this mark an archive as not ours: reading stays bounded.
inline constexpr std::size_t kMaxZipEntries = 4096;

// The entries of a whole, readable zip archive; false when the file is
// missing, not a zip archive, damaged or cut short. Never stops the program.
bool ReadZipDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries);

// The entry name without a directory part, as the unpacker extracts it.
std::string BareName(std::string_view entryName);

// True when an entry has the file's name (any case, no directory part) and
// its size.
bool HoldsFile(const std::vector<ZipEntry>& entries, std::string_view fileName, std::uint64_t size);
// The same, and the entry's stated checksum is crc: an entry of last week
// with the same name and size is not taken for the file.
bool HoldsFile(const std::vector<ZipEntry>& entries, std::string_view fileName, std::uint64_t size,
               std::uint32_t crc);

// The CRC-32 a zip archive states for an entry's bytes.
std::uint32_t ZipCrc(const std::uint8_t* data, std::size_t size);

}  // namespace host
