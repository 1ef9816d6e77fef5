// tintbul run on a board tree: the exact bytes of the colour bulletin.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "harness.h"

namespace {

// Console text ends its lines with a bare LF, while the bulletin files below end theirs with CR
// LF.
const char kUsage[] =
    " tintbul.exe version 0.3  10/28/90\n"
    " syntax : tintbul  number color \n"
    "   will take text bulletin \"number\" and add color \"color\" to it \n"
    "   and put it in the bulletin \"number\" .cbs \n"
    "\n"
    "colors: 1=red,2=green,3=yellow,4=blue,5=magenta,6=cyan,7=white\n"
    "\n"
    "\n";
const std::string kRedHeader = "\x12\x1b[2J\x1b[31;1m\r\n";
const std::string kReset = "\x1b[0m\r\n";
const std::string kBreak = kReset + "\x05\r\n";

// Both ends count, so Lines(22, 22) is one line. The numbers make a line lost or doubled at a page
// break show in the comparison.
std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// Each test gets a new fixture and so its own tree_, which lets the tests reuse bulletin names
// without seeing each other's files.
class TintbulRun : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  e2e::RunResult Tint(std::vector<std::string> args) {
    e2e::RunOptions options;
    options.args = std::move(args);
    return e2e::Run(tree_, "tintbul", options);
  }
  std::string Output(const std::string& name) {
    return tree_.ReadFile('C', "GT\\FILES\\" + name + ".cbs");
  }
  e2e::BoardTree tree_;
};

TEST_F(TintbulRun, ColourBulletinBytes) {
  struct Case {
    const char* what;
    std::string bulletin;
    std::string cbs;  // after the first page header
  };
  // The length 5 is needed: built from the literal alone, the string would stop at the NUL after
  // "a".
  const std::string nul8bit("a\0b\xE9\xFF", 5);
  const Case cases[] = {
      {"empty", "", "\r\n" + kReset},
      {"three lines", Lines(1, 3), Lines(1, 3) + "\r\n" + kReset},
      {"one page", Lines(1, 21), Lines(1, 21) + "\r\n" + kReset},
      {"a page and a line", Lines(1, 22),
       Lines(1, 21) + kBreak + kRedHeader + Lines(22, 22) + "\r\n" + kReset},
      {"two pages", Lines(1, 42),
       Lines(1, 21) + kBreak + kRedHeader + Lines(22, 42) + "\r\n" + kReset},
      {"empty lines count", "\r\n\r\n", "\r\n\r\n\r\n" + kReset},
      {"any line ends", "cr\rlf\ncrlf\r\nlast", "cr\r\nlf\r\ncrlf\r\nlast\r\n\r\n" + kReset},
      {"NUL and 8-bit bytes", nul8bit + "\r\n", nul8bit + "\r\n\r\n" + kReset},
      {"Ctrl-Z ends the text", "one\r\n\x1Atwo\r\n", "one\r\n\r\n" + kReset},
      {"long line cut at 250", std::string(300, 'x') + "\r\nnext\r\n",
       std::string(250, 'x') + "\r\nnext\r\n\r\n" + kReset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name stays the same, so from the second case on the run also replaces a .cbs left by the
    // case before.
    tree_.WriteFile('C', "GT\\FILES\\bullet1", c.bulletin);
    const e2e::RunResult r = Tint({"bullet1", "1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, " output will go to C:\\GT\\FILES\\bullet1.cbs\n");
    EXPECT_EQ(Output("bullet1"), kRedHeader + c.cbs);
    EXPECT_EQ(tree_.ReadFile('C', "GT\\FILES\\bullet1"), c.bulletin);
  }
}

TEST_F(TintbulRun, OnlyTheFirstCharacterOfTheColourCounts) {
  tree_.WriteFile('C', "GT\\FILES\\b2", "hi\r\n");
  // "74" is taken as 7, because only its first character is looked at, which gives the code 30 + 7
  // = 37.
  ASSERT_EQ(Tint({"b2", "74"}).exitCode, 0);
  EXPECT_EQ(Output("b2"), "\x12\x1b[2J\x1b[37;1m\r\nhi\r\n\r\n" + kReset);
}

TEST_F(TintbulRun, FewerThanTwoParametersShowTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"bullet1"}}) {
    e2e::RunOptions options;
    options.args = args;
    options.unsetEnv = {"GTPATH"};  // the host is not loaded for the usage
    const e2e::RunResult r = e2e::Run(tree_, "tintbul", options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, kUsage);
  }
}

TEST_F(TintbulRun, NothingIsWrittenForAMissingBulletinOrABadColour) {
  tree_.WriteFile('C', "GT\\FILES\\bullet1", "text\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The number shown is the character code less 48: "red" gives 114 - 48 = 66 and "-1" gives 45 -
  // 48 = -3.
  const Case cases[] = {
      {{"nosuch", "1"}, " bulletin file C:\\GT\\FILES\\nosuch not found, no processing done \n"},
      // The missing file is reported before the colour is looked at.
      {{"nosuch", "9"}, " bulletin file C:\\GT\\FILES\\nosuch not found, no processing done \n"},
      {{"bullet1", "0"}, " color number 0 is out of range , no processing done \n"},
      {{"bullet1", "8"}, " color number 8 is out of range , no processing done \n"},
      {{"bullet1", "red"}, " color number 66 is out of range , no processing done \n"},
      {{"bullet1", "-1"}, " color number -3 is out of range , no processing done \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const e2e::RunResult r = Tint(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(tree_.Exists('C', "GT\\FILES\\" + c.args[0] + ".cbs"));
  }
}

TEST_F(TintbulRun, RunningAgainReplacesTheColourCopy) {
  // The first copy, of 30 lines, is longer than the second, so bytes left over from it would break
  // the exact comparison.
  tree_.WriteFile('C', "GT\\FILES\\bullet1", Lines(1, 30));
  ASSERT_EQ(Tint({"bullet1", "2"}).exitCode, 0);
  tree_.WriteFile('C', "GT\\FILES\\bullet1", "short\r\n");
  ASSERT_EQ(Tint({"bullet1", "3"}).exitCode, 0);
  EXPECT_EQ(Output("bullet1"), "\x12\x1b[2J\x1b[33;1m\r\nshort\r\n\r\n" + kReset);
}

// The output line in r.out shows that Run passed the file check and reached CopyBulletin. The
// error there comes before Commit, so the earlier .cbs stays.
TEST_F(TintbulRun, UnreadableBulletinStopsWithTheOldCopyKept) {
  // A directory of the bulletin's name is found but cannot be read as text.
  tree_.MakeDir('C', "GT\\FILES\\bullet9");
  tree_.WriteFile('C', "GT\\FILES\\bullet9.cbs", "old copy");
  const e2e::RunResult r = Tint({"bullet9", "1"});
  EXPECT_NE(r.exitCode, 0);
  // rfind with position 0 tests only for a prefix, which leaves the error number open.
  EXPECT_EQ(r.out.rfind(" output will go to C:\\GT\\FILES\\bullet9.cbs\nRuntime error ", 0), 0u)
      << r.out;
  EXPECT_EQ(Output("bullet9"), "old copy");
}

// The bulletin directory on a small tmpfs that the new copy does not fit on.
TEST_F(TintbulRun, DiskFullLeavesThePreviousCopyAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  // The mount hides what the directory held, so the files are written after it and read back
  // before umount2.
  const std::string dir = tree_.PathOf('C', "GT\\FILES");
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  // 397 lines of 101 bytes make 40097 bytes. The bulletin alone fits in 65536 bytes, but together
  // with a copy of at least the same size it does not.
  std::string bulletin;
  while (bulletin.size() < 40000) bulletin += std::string(99, 'x') + "\r\n";
  tree_.WriteFile('C', "GT\\FILES\\bullet1", bulletin);
  tree_.WriteFile('C', "GT\\FILES\\bullet1.cbs", "old copy");
  const e2e::RunResult r = Tint({"bullet1", "1"});
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // directory_iterator gives no set order, so the names are sorted for the comparison.
  std::sort(names.begin(), names.end());
  const std::string cbs = Output("bullet1");
  ::umount2(dir.c_str(), MNT_DETACH);

  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out,
            " output will go to C:\\GT\\FILES\\bullet1.cbs\nRuntime error 101 at CopyBulletin.\n");
  EXPECT_EQ(cbs, "old copy");
  // Just these two names: a half-written copy must not remain beside them.
  EXPECT_EQ(names, (std::vector<std::string>{"bullet1", "bullet1.cbs"}));
}

}  // namespace
