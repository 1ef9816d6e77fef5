// The zip archive's records as the suite reads and mends them: the end of
// the central directory (and its zip64 locator and record), the central
// headers and the local headers. Offsets are those of the record's start;
// all integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats::zip {

namespace eocd {
inline constexpr std::uint32_t kSignature = 0x06054b50;
inline constexpr std::size_t kThisDisk = 4;
inline constexpr std::size_t kDirectoryDisk = 6;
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
inline constexpr std::size_t kRecordOffset = 8;
inline constexpr std::size_t kSize = 20;
}  // namespace locator64

namespace eocd64 {
inline constexpr std::uint32_t kSignature = 0x06064b50;
inline constexpr std::size_t kTotalEntries = 32;
inline constexpr std::size_t kDirectorySize = 40;
inline constexpr std::size_t kDirectoryOffset = 48;
inline constexpr std::size_t kSize = 56;
static_assert(kDirectoryOffset + 8 == kSize);
}  // namespace eocd64

namespace central {
inline constexpr std::uint32_t kSignature = 0x02014b50;
inline constexpr std::size_t kFlags = 8;
inline constexpr std::size_t kCrc = 16;
inline constexpr std::size_t kCompressedSize = 20;
inline constexpr std::size_t kSize32 = 24;
inline constexpr std::size_t kNameLength = 28;
inline constexpr std::size_t kExtraLength = 30;
inline constexpr std::size_t kCommentLength = 32;
inline constexpr std::size_t kLocalOffset = 42;
inline constexpr std::size_t kSize = 46;
static_assert(kLocalOffset + 4 == kSize);
}  // namespace central

namespace local {
inline constexpr std::uint32_t kSignature = 0x04034b50;
inline constexpr std::size_t kFlags = 6;
inline constexpr std::size_t kNameLength = 26;
inline constexpr std::size_t kExtraLength = 28;
inline constexpr std::size_t kSize = 30;
static_assert(kExtraLength + 2 == kSize);
}  // namespace local

inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint32_t kEscape32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kEscape16 = 0xFFFF;

// The general-purpose flag of an entry whose name is UTF-8.
inline constexpr std::uint16_t kUtf8Flag = 0x800;

}  // namespace formats::zip
