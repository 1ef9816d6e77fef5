// Joining files as copy's "+" does, through the layer on scratch drives.
#include <gtest/gtest.h>

#include "dos/files.h"
#include "dos/testing/fakes.h"
#include "dostools/common.h"
#include "dostools/tools.h"

namespace dostools {
namespace {

// Each case joins A.TXT and B.TXT back into A.TXT. With toCtrlZ set, a source ends at its own
// first Ctrl-Z, which is dropped with what follows it, so "old\r\n\x1Ajunk" adds only "old\r\n"
// and the second file still follows.
TEST(StreamFile, JoinsUpToEachCtrlZ) {
  struct Case {
    const char* what;
    std::string a, b;
    bool toCtrlZ;
    std::string joined;
  } cases[] = {
      {"BothCut", "old\r\n\x1Ajunk", "new\r\n\x1A", true, "old\r\nnew\r\n"},
      {"NoCtrlZ", "old\r\n", "new", true, "old\r\nnew"},
      {"CtrlZFirst",
       "\x1A"
       "all junk",
       "new", true, "new"},
      {"EightBitPasses", "\x8E\x99\xFF", std::string("\x00\x01", 2), true,
       std::string("\x8E\x99\xFF\x00\x01", 5)},
      {"BinaryKeepsAll",
       "a\x1A"
       "b",
       "c\x1A", false,
       "a\x1A"
       "bc\x1A"},
      {"Empty", "", "", true, ""},
  };
  for (const Case& c : cases) {
    dos::testing::ScratchDrives drives;
    drives.Write('C', "A.TXT", c.a);
    drives.Write('C', "B.TXT", c.b);
    {
      // A.TXT is both the target and the first source, so its old contents must stay readable
      // until Commit.
      dos::FileRewrite out("A.TXT", "test");
      StreamFile("A.TXT", out, c.toCtrlZ);
      StreamFile("b.txt", out, c.toCtrlZ);
      out.Commit();
    }
    EXPECT_EQ(drives.Read('C', "A.TXT"), c.joined) << c.what;
  }
}

TEST(StreamFile, LargeFileAcrossManyPieces) {
  dos::testing::ScratchDrives drives;
  std::string big;
  // The running numbers end at 300002 bytes and do not repeat, so a piece lost, doubled or out of
  // order changes the result.
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + ",";
  drives.Write('C', "BIG.TXT", big + "\x1A" + "tail");
  std::uint64_t seen = 0;
  {
    dos::FileRewrite out("OUT.TXT", "test");
    // The returned count and the bytes passed to the callback must both leave out the Ctrl-Z and
    // the tail.
    EXPECT_EQ(StreamFile("BIG.TXT", out, true, UINT64_MAX,
                         [&](const std::uint8_t*, std::size_t n) { seen += n; }),
              big.size());
    out.Commit();
  }
  EXPECT_EQ(seen, big.size());
  EXPECT_EQ(drives.Read('C', "OUT.TXT"), big);
}

TEST(Doscmd, JoinIntoTheFirstFileInProcess) {
  dos::testing::ScratchDrives drives;
  drives.Write('C', "gtlog.old", "old\r\n\x1Ax");
  drives.Write('C', "gt.log", "new\r\n");
  EXPECT_EQ(RunDoscmd({"/C", "copy", "gtlog.old", "+", "gt.log", "gtlog.old"}), 0);
  EXPECT_EQ(drives.Read('C', "gtlog.old"), "old\r\nnew\r\n");
  // With no source found, copy returns 1 and must not create the target.
  EXPECT_EQ(RunDoscmd({"/C", "copy", "nothing", "+", "none", "x"}), 1);
  EXPECT_FALSE(drives.Exists('C', "x"));
}

}  // namespace
}  // namespace dostools
