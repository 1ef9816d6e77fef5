// The node list as agmap reads it: only lines that begin with nnn/nnn, the
// first line of a key wins, the sysop from columns 62-79.
#include "agmap/nodelist.h"

#include <gtest/gtest.h>

#include "dos/testing/fakes.h"

namespace {

// A key is net times 1000 plus node, so "012/045" gives 12045. Both numbers need exactly three
// digits, starting in the first column, while whatever follows them is ignored, as in "999/999x".
// "000/000" yields key 0, which is a valid key and differs from no key.
TEST(AgmapNodelist, KeysOfLines) {
  struct Case {
    const char* line;
    std::optional<std::int32_t> key;
  };
  const Case cases[] = {
      {"012/045 The Lantern Room", 12045}, {"000/000", 0},     {"999/999x", 999999},
      {"12/045 short net", std::nullopt},  {"012-045", std::nullopt},
      {"; 012/045", std::nullopt},         {"012/04", std::nullopt},
      {"01a/045", std::nullopt},           {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(agmap::NodelistKey(c.line), c.key) << c.line;
}

TEST(AgmapNodelist, ReadsEachBoardOnceInKeyOrder) {
  dos::testing::ScratchDrives drives;
  auto line = [](std::string head, const std::string& sysop) {
    // Padding to 61 characters puts the sysop's name in column 62; a longer head would be cut to
    // fit.
    head.resize(61, ' ');
    return head + sysop;
  };
  // The lines are out of key order, mix CR LF with bare LF and repeat 034/002. The \x1A is the DOS
  // end-of-text mark, so 099/099 behind it must not be listed.
  drives.Write('C', "nodelist.bbs",
               line("034/002 Harbor Lights", "Sam Okafor        ") + "\r\n" +
                   line("012/045 The Lantern Room", "Robin \x82Quill") + "\n" +
                   "; a comment line\r\n" + line("034/002 Again", "Not Sam") + "\r\n" +
                   "001/001 Short Line\r\n\x1A" + line("099/099 After Ctrl-Z", "Nobody"));
  const std::vector<agmap::ListedBoard> listed = agmap::ReadNodelist("C:\\NODELIST.BBS");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].key, 1001);
  // A line that ends before column 62 still lists its board, with an empty sysop.
  EXPECT_EQ(listed[0].sysop, "");
  EXPECT_EQ(listed[1].key, 12045);
  EXPECT_EQ(listed[1].sysop, "Robin \x82Quill");
  EXPECT_EQ(listed[2].key, 34002);
  EXPECT_EQ(listed[2].sysop, "Sam Okafor");
  // DOS error 2 is "file not found".
  EXPECT_EQ(dos::testing::ErrorCodeOf([] { agmap::ReadNodelist("C:\\NONE.BBS"); }), 2);
}

}  // namespace
