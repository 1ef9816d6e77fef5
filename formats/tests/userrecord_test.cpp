// The user file line and its older form.
#include "formats/userrecord.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(OlderUserLine, OlderFormOfTheFirstLine) {
  struct Case {
    std::string line, converted;
  };
  const Case cases[] = {
      {"plain user line 12 34", "plain user line 12 34"},
      {"a;b;00,xyz rest", "ab00 rest"},
      {";;;", ""},
      {"", ""},
      {"ab00,xyz", "ab00"},
      {"00,", "00"},
      // Only the first "00," counts; the text after it is kept as it is.
      {"x00,a 00,b c", "x00 00,b c"},
      // The semicolons go first, so they cannot hide the "00,".
      {"0;0,zz y", "00 y"},
      {"p00,q  two blanks", "p00  two blanks"},
      {std::string("\xE9\x00\xFF"
                   "00,\x01 \x80",
                   9),
       std::string("\xE9\x00\xFF"
                   "00 \x80",
                   7)},
  };
  for (const Case& c : cases) EXPECT_EQ(OlderUserLine(c.line), c.converted) << c.line;
}

TEST(OlderUserLine, TextAfterTheDroppedWordIsCutTo100Characters) {
  const std::string tail(150, 'z');
  EXPECT_EQ(OlderUserLine("id00,x " + tail), "id00 " + tail.substr(0, 99));
}

}  // namespace
}  // namespace formats
