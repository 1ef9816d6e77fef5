// Little-endian fields as byte strings, for building and reading record
// fixtures in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos::testing {

inline std::string Le16(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
inline std::string Le64(std::uint64_t v) {
  return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}
// The signed 16- and 32-bit values at an offset.
inline std::int32_t Get16(const std::string& b, std::size_t off) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[off]) |
                                   (static_cast<unsigned char>(b[off + 1]) << 8));
}
inline std::int32_t Get32(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + i]);
  return static_cast<std::int32_t>(v);
}

}  // namespace dos::testing
