// The node and echo list columns, one line per case.
#include "formats/lists.h"

#include <gtest/gtest.h>

namespace {

namespace fl = formats::lists;

// head in columns 1-61, then the sysop's columns.
std::string NodeLine(std::string head, const std::string& rest) {
  // Pads a short head and cuts a long one, so that rest starts at column 62 in either case.
  head.resize(61, ' ');
  return head + rest;
}

// Keys are split at the thousands: 12045 is 12 and 45, each padded to three digits; an echo group
// gets two digits after the E.
TEST(ListColumns, KeysAsLinesBeginWithThem) {
  EXPECT_EQ(fl::NodeKeyText(12045), "012/045");
  EXPECT_EQ(fl::NodeKeyText(0), "000/000");
  EXPECT_EQ(fl::NodeKeyText(999999), "999/999");
  EXPECT_EQ(fl::EchoKeyText(1234), "E01/234");
  EXPECT_EQ(fl::EchoKeyText(99999), "E99/999");
  // A number beyond its field is cut to the key's seven columns.
  EXPECT_EQ(fl::NodeKeyText(1234567), "1234/56");
}

// A key needs three digits, a slash and three digits from the first column on; what follows is not
// looked at. The optional tells the valid key 0 from a line without one.
TEST(ListColumns, NodeLineKeys) {
  struct Case {
    const char* line;
    std::optional<std::int32_t> key;
  };
  // The last literal is in two parts because a hex escape takes in all hex digits after it:
  // joined, the 12 would become part of the escape.
  const Case cases[] = {
      {"012/045 The Lantern Room", 12045},
      {"000/000", 0},
      {"999/999x", 999999},
      {"12/045 short net", std::nullopt},
      {"012-045", std::nullopt},
      {"; 012/045", std::nullopt},
      {"012/04", std::nullopt},
      {"01a/045", std::nullopt},
      {"", std::nullopt},
      {"\xB3"
       "12/045",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fl::NodeLineKey(c.line), c.key) << c.line;
}

// Columns are cut by position and not trimmed: trailing blanks stay, and a line that ends before
// the field gives an empty text. An echo line has its status in column 8, a blank if missing, and
// its title from column 10.
TEST(ListColumns, SysopTitleAndStatusColumns) {
  struct Case {
    std::string line;
    std::string sysop;
  };
  const Case nodes[] = {
      {NodeLine("012/045 Board", "Robin \x82Quill      tail"), "Robin \x82Quill      "},
      {NodeLine("012/045 Board", "Sam"), "Sam"},
      {NodeLine("012/045 Board", ""), ""},
      {"012/045 short line", ""},
  };
  for (const Case& c : nodes) EXPECT_EQ(fl::NodeLineSysop(c.line), c.sysop) << c.line;

  EXPECT_EQ(fl::EchoLineTitle("E01/234R Old Chat                     more"),
            "Old Chat                     ");
  EXPECT_EQ(fl::EchoLineTitle("E01/234#"), "");
  EXPECT_EQ(fl::EchoLineStatus("E01/234R Old Chat"), 'R');
  EXPECT_EQ(fl::EchoLineStatus("E01/234"), ' ');
}

}  // namespace
