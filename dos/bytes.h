// Little-endian encode and decode for the host's record layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

using Bytes = std::vector<std::uint8_t>;

inline std::uint8_t GetU8(const std::uint8_t* p, std::size_t off) { return p[off]; }
// The two bytes are joined as an int and the cast then takes bit 15 as the sign: the bytes FE FF
// make 0xFFFE, which comes back as -2.
inline std::int16_t GetI16(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::int16_t>(p[off] | (p[off + 1] << 8));
}
inline std::uint16_t GetU16(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p, std::size_t off) {
  // Each byte is widened to unsigned 32 bits before its shift, since a byte of 0x80 or more moved
  // up by 24 as a plain int would run into the sign bit.
  return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
         (static_cast<std::uint32_t>(p[off + 2]) << 16) |
         (static_cast<std::uint32_t>(p[off + 3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::int32_t>(GetU32(p, off));
}

inline void PutU8(std::uint8_t* p, std::size_t off, std::uint8_t v) { p[off] = v; }
inline void PutU16(std::uint8_t* p, std::size_t off, std::uint16_t v) {
  // The low byte goes first: 0x1234 is stored as 34 12.
  p[off] = static_cast<std::uint8_t>(v & 0xFF);
  p[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(std::uint8_t* p, std::size_t off, std::int16_t v) {
  PutU16(p, off, static_cast<std::uint16_t>(v));
}
inline void PutU32(std::uint8_t* p, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void PutI32(std::uint8_t* p, std::size_t off, std::int32_t v) {
  PutU32(p, off, static_cast<std::uint32_t>(v));
}

// A text field of capacity n: a length byte, then n character bytes.
// Reading clamps the length byte to the capacity.
inline std::string GetLengthText(const std::uint8_t* p, std::size_t off, std::size_t capacity) {
  std::size_t len = p[off];
  if (len > capacity) len = capacity;
  return std::string(reinterpret_cast<const char*>(p + off + 1), len);
}
inline void PutLengthText(std::uint8_t* p, std::size_t off, std::size_t capacity,
                          std::string_view text) {
  // The field occupies capacity + 1 bytes, and capacity must not exceed 255, because the length
  // has one byte. Bytes behind a short text keep what they held before.
  std::size_t len = text.size() < capacity ? text.size() : capacity;
  p[off] = static_cast<std::uint8_t>(len);
  for (std::size_t i = 0; i < len; ++i) p[off + 1 + i] = static_cast<std::uint8_t>(text[i]);
}
// A NUL-padded text field of the given width (the text is cut to it).
inline void PutPaddedText(std::uint8_t* p, std::size_t off, std::size_t width,
                          std::string_view text) {
  // The whole width is written, so nothing of an older, longer text remains. A text that fills the
  // width has no NUL after it, so a reader must go by the width.
  for (std::size_t i = 0; i < width; ++i)
    p[off + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace dos
