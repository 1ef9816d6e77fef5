// Padding and stamp texts, against known values.
#include "formats/text.h"

#include <gtest/gtest.h>

namespace {

TEST(PadNumber, ZerosInFrontUpToTheWidth) {
  struct Case {
    std::int64_t value;
    std::size_t width;
    const char* text;
  };
  const Case cases[] = {
      {7, 3, "007"},
      {45, 3, "045"},
      {123, 3, "123"},
      {1234, 3, "1234"},
      {0, 2, "00"},
      {0, 0, "0"},
      {12045, 6, "012045"},
      // The host's padding counts the sign as a digit; names built from a
      // negative number keep that spelling.
      {-5, 3, "0-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::PadNumber(c.value, c.width), c.text) << c.value;
}

TEST(StampText, BothSpellingsOfOneStamp) {
  struct Case {
    std::uint32_t stamp;
    const char* text;
    const char* sortText;
  };
  // Year 2009 (29), December, 17th, 10:05:58 (29 two-second steps).
  const std::uint32_t december =
      (29u << 25) | (12u << 21) | (17u << 16) | (10u << 11) | (5u << 5) | 29u;
  const Case cases[] = {
      {december, "12/17/2009 10:05:58", "2009-12-17 10:05"},
      {0, "00/00/1980 00:00:00", "1980-00-00 00:00"},
      {0xFFFFFFFFu, "15/31/2107 31:63:62", "2107-15-31 31:63"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::StampText(c.stamp), c.text);
    EXPECT_EQ(formats::StampSortText(c.stamp), c.sortText);
  }
}

}  // namespace
