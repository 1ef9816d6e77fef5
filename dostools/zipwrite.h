// The records pkzip writes: the headers of a new entry, an old entry's
// central header moved to its new place, and the end records. Zip64 fields
// appear where a value needs them, and in the local header of data
// deflated in pieces that might grow past 4 GiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dostools {

// Streamed data above this size might deflate to more than 4 GiB: its local
// header gets the zip64 field before the compressed size is known.
inline constexpr std::uint64_t kMaxDeflateSize32 = 4293656963u;

struct NewEntry {
  std::string name;  // stored as its bytes, without the UTF-8 flag
  std::uint16_t time = 0, date = 0, flags = 0;
  std::uint8_t attributes = 0;  // DOS attributes
  std::uint32_t crc = 0;
  std::uint64_t size = 0, packed = 0;
  bool forceZip64 = false;
};

// The local header with the name and extra field; its length stays the same
// whatever the CRC and sizes, so the header written before the data can be
// written again once they are known.
std::string LocalHeaderOf(const NewEntry& e);
// The central header with the name and extra field, for a local header at
// offset.
std::string CentralHeaderOf(const NewEntry& e, std::uint64_t offset);
// True when the entry's central header needs zip64 values.
bool NeedsZip64(std::uint64_t size, std::uint64_t packed, std::uint64_t offset);

// An old entry's central header as it was, pointed at its local header's new
// offset: the 32-bit field, or the zip64 value where that field is escaped
// (one is added where the new offset needs it). False when the header's
// extra field has no room for it.
bool MoveCentralHeader(std::string& header, std::uint64_t offset);

// The end of the directory (with the zip64 record and locator where zip64
// is true or a value needs them) and the archive comment.
std::string EndRecordsOf(std::uint64_t entries, std::uint64_t directoryOffset,
                         std::uint64_t directorySize, bool zip64, std::string_view comment);

}  // namespace dostools
