// The ARC archive's entry header. Every entry is a header followed by its
// data; a header with method 0 (two bytes) ends the archive. Method 1 is the
// oldest stored form, whose header lacks the original size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::arc {

inline constexpr std::uint8_t kMark = 0x1A;
inline constexpr std::uint8_t kMethodEnd = 0;
inline constexpr std::uint8_t kMethodOldStored = 1;
inline constexpr std::uint8_t kMethodStored = 2;

inline constexpr std::size_t kNameWidth = 13;  // 12 characters and a NUL

/// Entry header (all integers little-endian).
inline constexpr std::size_t kOffMark = 0;           // u8: 0x1A
inline constexpr std::size_t kOffMethod = 1;         // u8
inline constexpr std::size_t kOffName = 2;           // 13 bytes, NUL-terminated
inline constexpr std::size_t kOffPackedSize = 15;    // u32: bytes of data that follow
inline constexpr std::size_t kOffDate = 19;          // u16: DOS date
inline constexpr std::size_t kOffTime = 21;          // u16: DOS time
inline constexpr std::size_t kOffCrc = 23;           // u16: CRC-16 of the original bytes
inline constexpr std::size_t kOffOriginalSize = 25;  // u32 (not in method 1)
inline constexpr std::size_t kHeaderSize = 29;
inline constexpr std::size_t kOldHeaderSize = kOffOriginalSize;
inline constexpr std::size_t kEndSize = 2;
static_assert(kOffName + kNameWidth == kOffPackedSize);
static_assert(kOffOriginalSize + 4 == kHeaderSize);

struct Header {
  std::uint8_t method = kMethodStored;
  std::string name;  // up to 12 characters
  std::uint32_t packedSize = 0;
  std::uint32_t stamp = 0;  // DOS packed stamp, date in the high word
  std::uint16_t crc = 0;
  std::uint32_t originalSize = 0;
};

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

// The header's size on disk for a method (the end marker included).
std::size_t HeaderSizeFor(std::uint8_t method);

// Encodes a header of method 2 or higher (name cut to 12 characters).
HeaderBytes Encode(const Header& h);
// The two bytes that end an archive.
std::array<std::uint8_t, kEndSize> EncodeEnd();

// Decodes a header from the bytes at hand (at least HeaderSizeFor(method),
// or kEndSize for the end marker). Empty when the mark is wrong or the name
// field holds no NUL.
std::optional<Header> Decode(const std::uint8_t* p, std::size_t size);

}  // namespace formats::arc
