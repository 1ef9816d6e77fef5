/*
 * Checks the CRC-16 against known values and shows that its running state carries over from one
 * Update to the next.
 */
#include "formats/crc16.h"

#include <gtest/gtest.h>

#include <string>

namespace formats {
namespace {

std::uint16_t CrcOf(const std::string& s) {
  Crc16 crc;
  crc.Update(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return crc.value();
}

TEST(Crc16, KnownValues) {
  // The empty input and the single zero byte both give 0, which fixes the start value at 0. The
  // zero byte needs its explicit length, or it would be a second empty string.
  struct Case {
    std::string data;
    std::uint16_t crc;
  } cases[] = {
      {"", 0x0000},     {"123456789", 0xBB3D},  // the standard check value of this CRC
      {"A", 0x30C0},    {std::string("\x00", 1), 0x0000},
      {"\xFF", 0x4040},
  };
  for (const Case& c : cases) EXPECT_EQ(CrcOf(c.data), c.crc) << c.data;
}

// The 47 bytes go in as six pieces of 7 and a last one of 5.
TEST(Crc16, PiecesGiveTheSameAsTheWhole) {
  const std::string text = "The quick brown fox jumps over the lazy dog \x8E\x99\xE1";
  Crc16 pieces;
  for (std::size_t i = 0; i < text.size(); i += 7) {
    const std::string part = text.substr(i, 7);
    pieces.Update(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
  }
  EXPECT_EQ(pieces.value(), CrcOf(text));
}

}  // namespace
}  // namespace formats
