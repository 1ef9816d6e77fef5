/*
 * Computes a table-driven CRC-16 whose running value stays in the object, so data fed in pieces
 * gives the same result as one call.
 */
#include "formats/crc16.h"

#include <array>

namespace formats {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // Eight shifts, low bit first: i = 1 ends as 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

void Crc16::Update(const std::uint8_t* data, std::size_t size) {
  std::uint16_t crc = crc_;
  for (std::size_t i = 0; i < size; ++i)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
  crc_ = crc;
}

}  // namespace formats
