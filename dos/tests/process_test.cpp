#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "dos/process.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ScratchDrives;

TEST(PathList, DosAndLinuxForms) {
  auto dirs = dos::SplitPathList("C:\\DOS;C:\\UTIL\\;;/usr/bin");
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0].text, "C:\\DOS");
  EXPECT_FALSE(dirs[0].isLinux);
  EXPECT_EQ(dirs[1].text, "C:\\UTIL\\");
  EXPECT_TRUE(dirs[2].isLinux);
  auto linux = dos::SplitPathList("/usr/local/bin:/usr/bin::/bin");
  ASSERT_EQ(linux.size(), 3u);
  EXPECT_TRUE(linux[0].isLinux);
  EXPECT_EQ(linux[2].text, "/bin");
  EXPECT_EQ(dos::SplitPathList("C:").size(), 1u);  // neither ';' nor '\': a Linux list
}

TEST(CommandTail, SplitAtBlanksAndTabsQuotesNotSpecial) {
  using V = std::vector<std::string>;
  EXPECT_EQ(dos::SplitCommandTail("/C  copy a.log\tb.log "), (V{"/C", "copy", "a.log", "b.log"}));
  EXPECT_EQ(dos::SplitCommandTail("\"a b\""), (V{"\"a", "b\""}));
  EXPECT_EQ(dos::SplitCommandTail(""), V{});
}

TEST(ProgramSearch, NameAsGivenThenBareLinuxName) {
  ScratchDrives drives("C");
  drives.Write('C', "DOS/PKZIP.EXE", "MZ");
  drives.Write('C', "BIN/pkarc", "#!");
  chmod(drives.Path('C', "BIN/pkarc").c_str(), 0755);
  drives.Write('C', "BIN/pkunzip", "not executable");
  EXPECT_EQ(dos::FindProgramIn({"C:\\DOS", false}, "pkzip.exe"), drives.Path('C', "DOS/PKZIP.EXE"));
  EXPECT_EQ(dos::FindProgramIn({"C:\\BIN\\", false}, "PKARC.COM"), drives.Path('C', "BIN/pkarc"));
  EXPECT_EQ(dos::FindProgramIn({drives.Path('C', "BIN"), true}, "pkarc.exe"),
            drives.Path('C', "BIN/pkarc"));
  EXPECT_EQ(dos::FindProgramIn({"C:\\BIN", false}, "pkunzip.exe"), "");
  EXPECT_EQ(dos::FindProgramIn({"C:\\NONE", false}, "pkzip.exe"), "");
  EXPECT_EQ(dos::FindProgramAt("C:\\bin\\pkarc.exe"), drives.Path('C', "BIN/pkarc"));
  EXPECT_EQ(dos::FindProgramAt(drives.Path('C', "BIN/pkarc")), drives.Path('C', "BIN/pkarc"));
}

// Both names are matched against one listing of the folder: the answer is
// the one each name's own lookup gives, and a rename between two searches
// is seen by the second.
TEST(ProgramSearch, OneListingForBothNamesGivesEachNamesOwnAnswer) {
  ScratchDrives drives("C");
  drives.Write('C', "BIN/Pkarc", "#!");
  drives.Write('C', "BIN/pkarc", "#!");
  chmod(drives.Path('C', "BIN/pkarc").c_str(), 0755);
  drives.Write('C', "BIN/PkZip.Exe", "MZ");
  drives.Write('C', "BIN/doscmd", "#!");
  chmod(drives.Path('C', "BIN/doscmd").c_str(), 0755);
  const std::string bin = drives.Path('C', "BIN");
  struct Case {
    const char* name;
    const char* linuxFound;  // below BIN, or "" for none
    const char* dosFound;
  };
  const Case cases[] = {
      {"pkarc.exe", "pkarc", "pkarc"},
      // The DOS path takes the first match in name order, which cannot run.
      {"PKARC.COM", "pkarc", ""},
      {"pkzip.exe", "PkZip.Exe", "PkZip.Exe"},
      {"PKZIP", "", ""},
      {"doscmd", "doscmd", "doscmd"},
      {"DOSCMD", "doscmd", "doscmd"},
      {"none.exe", "", ""},
  };
  auto at = [&](const char* rel) { return *rel ? bin + "/" + rel : std::string(); };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::FindProgramIn({bin, true}, c.name), at(c.linuxFound)) << c.name;
    EXPECT_EQ(dos::FindProgramIn({"C:\\BIN", false}, c.name), at(c.dosFound)) << c.name;
    EXPECT_EQ(dos::FindProgramAt(std::string("C:\\bin\\") + c.name), at(c.dosFound)) << c.name;
  }
  ASSERT_EQ(std::rename(drives.Path('C', "BIN/pkarc").c_str(), drives.Path('C', "BIN/PKARC").c_str()), 0);
  EXPECT_EQ(dos::FindProgramIn({bin, true}, "pkarc.exe"), bin + "/PKARC");
  EXPECT_EQ(dos::FindProgramIn({"C:\\BIN", false}, "pkarc.exe"), bin + "/PKARC");
  EXPECT_EQ(dos::FindProgramAt("C:\\BIN\\pkarc.exe"), bin + "/PKARC");
  // A Linux path with no extension is looked for once, as it stands.
  EXPECT_EQ(dos::FindProgramAt(bin + "/doscmd"), bin + "/doscmd");
  EXPECT_EQ(dos::FindProgramAt(bin + "/Pkarc"), bin + "/Pkarc");
  EXPECT_EQ(dos::FindProgramAt(bin + "/none"), "");
}

TEST(RunChild, RunsWithoutAShellAndWaits) {
  EXPECT_EQ(dos::RunChild("/bin/true", ""), 0);
  EXPECT_EQ(dos::RunChild("/bin/false", "ignored words"), 1);
  EXPECT_EQ(dos::RunChild("/nonexistent/program", ""), 127);
}

}  // namespace

namespace {

TEST(RunChild, ABreakWhileTheChildRunsIsTheChildsAlone) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // The child sends the keyboard's break to this process, as a terminal
  // would send it to the whole foreground group.
  EXPECT_EQ(dos::RunChild("/bin/kill", "-INT " + std::to_string(getpid())), 0);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // the parent's own handling is back
}

}  // namespace
