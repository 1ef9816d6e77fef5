/*
 * Turns ARC entry headers into bytes and back. HeaderSizeFor gives the length a method needs, and
 * Decode checks it before reading past the first two bytes. Encode fills the 29-byte form whatever
 * the method.
 */
#include "formats/arc.h"

#include "dos/bytes.h"

namespace formats::arc {

std::size_t HeaderSizeFor(std::uint8_t method) {
  if (method == kMethodEnd) return kEndSize;
  if (method == kMethodOldStored) return kOldHeaderSize;
  return kHeaderSize;
}

HeaderBytes Encode(const Header& h) {
  HeaderBytes b{};
  dos::PutU8(b.data(), kOffMark, kMark);
  dos::PutU8(b.data(), kOffMethod, h.method);
  dos::PutPaddedText(b.data(), kOffName, kNameWidth - 1, std::string_view(h.name).substr(0, 12));
  dos::PutU8(b.data(), kOffName + kNameWidth - 1, 0);
  dos::PutU32(b.data(), kOffPackedSize, h.packedSize);
  // The date is the stamp's high word: 0x58210800 stores 0x5821 here and 0x0800 as the time.
  dos::PutU16(b.data(), kOffDate, static_cast<std::uint16_t>(h.stamp >> 16));
  dos::PutU16(b.data(), kOffTime, static_cast<std::uint16_t>(h.stamp & 0xFFFF));
  dos::PutU16(b.data(), kOffCrc, h.crc);
  dos::PutU32(b.data(), kOffOriginalSize, h.originalSize);
  return b;
}

std::array<std::uint8_t, kEndSize> EncodeEnd() { return {kMark, kMethodEnd}; }

std::optional<Header> Decode(const std::uint8_t* p, std::size_t size) {
  if (size < kEndSize || p[kOffMark] != kMark) return std::nullopt;
  Header h;
  h.method = p[kOffMethod];
  // Two bytes are enough to learn the method; method 1 then needs 25 bytes, later methods 29.
  if (size < HeaderSizeFor(h.method)) return std::nullopt;
  if (h.method == kMethodEnd) return h;
  std::size_t len = 0;
  while (len < kNameWidth && p[kOffName + len] != 0) ++len;
  if (len == kNameWidth) return std::nullopt;
  h.name.assign(reinterpret_cast<const char*>(p + kOffName), len);
  h.packedSize = dos::GetU32(p, kOffPackedSize);
  h.stamp = (static_cast<std::uint32_t>(dos::GetU16(p, kOffDate)) << 16) | dos::GetU16(p, kOffTime);
  h.crc = dos::GetU16(p, kOffCrc);
  // Method 1 data is stored unpacked, so its packed size is also the original size.
  h.originalSize = h.method == kMethodOldStored ? h.packedSize : dos::GetU32(p, kOffOriginalSize);
  return h;
}

}  // namespace formats::arc
