// The zip archive's records: the local header before each entry's data, the
// central directory's headers, the end of the central directory (and its
// zip64 locator and record), and the zip64 extra field. Offsets are those of
// the record's start; all integers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace formats::zip {

namespace eocd {
inline constexpr std::uint32_t kSignature = 0x06054b50;
inline constexpr std::size_t kThisDisk = 4;
inline constexpr std::size_t kDirectoryDisk = 6;
inline constexpr std::size_t kDiskEntries = 8;
inline constexpr std::size_t kTotalEntries = 10;
inline constexpr std::size_t kDirectorySize = 12;
inline constexpr std::size_t kDirectoryOffset = 16;
inline constexpr std::size_t kCommentLength = 20;
inline constexpr std::size_t kSize = 22;
static_assert(kCommentLength + 2 == kSize);
inline constexpr std::size_t kMaxComment = 65535;
}  // namespace eocd

namespace locator64 {
inline constexpr std::uint32_t kSignature = 0x07064b50;
inline constexpr std::size_t kRecordDisk = 4;
inline constexpr std::size_t kRecordOffset = 8;
inline constexpr std::size_t kTotalDisks = 16;
inline constexpr std::size_t kSize = 20;
static_assert(kTotalDisks + 4 == kSize);
}  // namespace locator64

namespace eocd64 {
inline constexpr std::uint32_t kSignature = 0x06064b50;
inline constexpr std::size_t kRecordSize = 4;  // u64: the bytes after this field
inline constexpr std::size_t kMadeBy = 12;
inline constexpr std::size_t kVersionNeeded = 14;
inline constexpr std::size_t kThisDisk = 16;
inline constexpr std::size_t kDirectoryDisk = 20;
inline constexpr std::size_t kDiskEntries = 24;
inline constexpr std::size_t kTotalEntries = 32;
inline constexpr std::size_t kDirectorySize = 40;
inline constexpr std::size_t kDirectoryOffset = 48;
inline constexpr std::size_t kSize = 56;
static_assert(kDirectoryOffset + 8 == kSize);
}  // namespace eocd64

namespace central {
inline constexpr std::uint32_t kSignature = 0x02014b50;
inline constexpr std::size_t kMadeBy = 4;
inline constexpr std::size_t kVersionNeeded = 6;
inline constexpr std::size_t kFlags = 8;
inline constexpr std::size_t kMethod = 10;
inline constexpr std::size_t kTime = 12;
inline constexpr std::size_t kDate = 14;
inline constexpr std::size_t kCrc = 16;
inline constexpr std::size_t kCompressedSize = 20;
inline constexpr std::size_t kSize32 = 24;
inline constexpr std::size_t kNameLength = 28;
inline constexpr std::size_t kExtraLength = 30;
inline constexpr std::size_t kCommentLength = 32;
inline constexpr std::size_t kDisk = 34;
inline constexpr std::size_t kInternalAttributes = 36;
inline constexpr std::size_t kExternalAttributes = 38;
inline constexpr std::size_t kLocalOffset = 42;
inline constexpr std::size_t kSize = 46;
static_assert(kLocalOffset + 4 == kSize);
}  // namespace central

namespace local {
inline constexpr std::uint32_t kSignature = 0x04034b50;
inline constexpr std::size_t kVersionNeeded = 4;
inline constexpr std::size_t kFlags = 6;
inline constexpr std::size_t kMethod = 8;
inline constexpr std::size_t kTime = 10;
inline constexpr std::size_t kDate = 12;
inline constexpr std::size_t kCrc = 14;
inline constexpr std::size_t kCompressedSize = 18;
inline constexpr std::size_t kSize32 = 22;
inline constexpr std::size_t kNameLength = 26;
inline constexpr std::size_t kExtraLength = 28;
inline constexpr std::size_t kSize = 30;
static_assert(kExtraLength + 2 == kSize);
}  // namespace local

// The data descriptor that may follow an entry's data (general-purpose flag
// 3): an optional signature, the CRC and both sizes, 8 bytes each where the
// local header has a zip64 field.
namespace descriptor {
inline constexpr std::uint32_t kSignature = 0x08074b50;
}  // namespace descriptor

inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint32_t kEscape32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kEscape16 = 0xFFFF;

// General-purpose flags.
inline constexpr std::uint16_t kEncryptedFlag = 0x1;
inline constexpr std::uint16_t kDescriptorFlag = 0x8;
// An entry whose name is UTF-8.
inline constexpr std::uint16_t kUtf8Flag = 0x800;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// The system in the high byte of "version made by".
inline constexpr std::uint8_t kSystemDos = 0;
inline constexpr std::uint8_t kSystemUnix = 3;

inline std::uint64_t GetU64(const std::uint8_t* p, std::size_t off) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[off + static_cast<std::size_t>(i)];
  return v;
}
inline void PutU64(std::uint8_t* p, std::size_t off, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) p[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// The local header; the name and the extra field follow it.
struct LocalHeader {
  std::uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0, compressedSize = 0, size = 0;  // 32-bit fields as stored
  std::uint16_t nameLength = 0, extraLength = 0;
};
std::array<std::uint8_t, local::kSize> Encode(const LocalHeader& h);
// Empty when the signature is wrong.
std::optional<LocalHeader> DecodeLocal(const std::uint8_t* p);

/// A central directory header; the name, the extra field and the comment
/// follow it.
struct CentralHeader {
  std::uint16_t madeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0, compressedSize = 0, size = 0;  // 32-bit fields as stored
  std::uint16_t nameLength = 0, extraLength = 0, commentLength = 0, disk = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0, localOffset = 0;
};
std::array<std::uint8_t, central::kSize> Encode(const CentralHeader& h);
std::optional<CentralHeader> DecodeCentral(const std::uint8_t* p);

/// The end of the central directory; the archive comment follows it.
struct EndRecord {
  std::uint16_t thisDisk = 0, directoryDisk = 0, diskEntries = 0, totalEntries = 0;
  std::uint32_t directorySize = 0, directoryOffset = 0;
  std::uint16_t commentLength = 0;
};
std::array<std::uint8_t, eocd::kSize> Encode(const EndRecord& r);
std::optional<EndRecord> DecodeEnd(const std::uint8_t* p);

/// The zip64 end of the central directory, without an extensible part.
struct End64Record {
  std::uint16_t madeBy = 0, versionNeeded = 0;
  std::uint32_t thisDisk = 0, directoryDisk = 0;
  std::uint64_t diskEntries = 0, totalEntries = 0, directorySize = 0, directoryOffset = 0;
};
std::array<std::uint8_t, eocd64::kSize> Encode(const End64Record& r);
std::optional<End64Record> DecodeEnd64(const std::uint8_t* p);

/// The locator of the zip64 record, just before the end record.
struct Locator64 {
  std::uint32_t recordDisk = 0;
  std::uint64_t recordOffset = 0;
  std::uint32_t totalDisks = 0;
};
std::array<std::uint8_t, locator64::kSize> Encode(const Locator64& l);
std::optional<Locator64> DecodeLocator64(const std::uint8_t* p);

// A zip64 extra field (id, length, then each 64-bit value given, in the
// order size, compressed size, local header offset).
std::string Zip64Extra(std::initializer_list<std::uint64_t> values);

// The 64-bit values of an entry whose 32-bit fields hold the escape, from
// its extra field: each escaped field takes the next value of the zip64
// field, in the order size, compressed size, offset. False when an escaped
// field finds no value there (or the extra field is cut).
bool ResolveZip64(const std::uint8_t* extra, std::size_t extraLength, std::uint64_t& size,
                  std::uint64_t& compressed, std::uint64_t& offset);
// Where the zip64 field of an extra field begins (its id), or none.
std::optional<std::size_t> FindZip64(const std::uint8_t* extra, std::size_t extraLength);

}  // namespace formats::zip
