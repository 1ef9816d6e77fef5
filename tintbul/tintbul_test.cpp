/*
 * Checks the escape strings and the colour parsing directly, without files or a host
 * configuration.
 */
#include "tintbul/tintbul.h"

#include <gtest/gtest.h>

namespace tintbul {
namespace {

TEST(TintbulSequenceTest, BytesOfTheSequences) {
  EXPECT_EQ(ColourSequence(1), "\x1b[31;1m");
  EXPECT_EQ(ColourSequence(7), "\x1b[37;1m");
  EXPECT_EQ(PageHeader(1), "\x12\x1b[2J\x1b[31;1m");
  // One byte 0x12, four of ESC[2J and seven of ESC[34;1m make 12.
  EXPECT_EQ(PageHeader(4).size(), 12u);
  EXPECT_EQ(ResetSequence(), "\x1b[0m");
}

TEST(TintbulSequenceTest, OnlyTheFirstCharacterOfTheColourCounts) {
  struct Case {
    const char* parameter;
    int colour;
  };
  // "A" gives 65 - 48 = 17; the empty word gives 0 - 48 = -48.
  const Case cases[] = {
      {"1", 1},  {"12", 1}, {"7x", 7},     {"0", 0},  {"8", 8},
      {"A", 17}, {"-", -3}, {"\xE9", 185}, {"", -48},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourNumber(c.parameter), c.colour) << c.parameter;
}

}  // namespace
}  // namespace tintbul
