#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/dirsearch.h"
#include "dos/linuxpath.h"
#include "dos/process.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ScratchDrives;

TEST(PathList, DosAndLinuxForms) {
  // Splits at ';' only, so the colon of "C:" stays in its entry; the empty entry between the two
  // semicolons is dropped, leaving three.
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
  // The execute bit lets the bare name match; pkunzip goes without it and must not be found.
  chmod(drives.Path('C', "BIN/pkarc").c_str(), 0755);
  drives.Write('C', "BIN/pkunzip", "not executable");
  EXPECT_EQ(dos::FindProgramIn({"C:\\DOS", false}, "pkzip.exe"), drives.Path('C', "DOS/PKZIP.EXE"));
  // No PKARC.COM exists, so the search falls back to the lower-case name without its extension.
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

// A script on drive C: that may be run.
void WriteExecutable(const ScratchDrives& drives, const std::string& rel) {
  drives.Write('C', rel, "#!");
  chmod(drives.Path('C', rel).c_str(), 0755);
}

// Listings kept over a run of searches, as a check of many programs keeps
// them, give each search the answer of its own, also once a listed name is
// renamed, made a link or removed between two searches.
TEST(ProgramSearch, ListingsKeptOverSearchesGiveEachSearchItsOwnAnswer) {
  ScratchDrives drives("CD");
  drives.Write('C', "BIN/Pkarc", "#!");
  WriteExecutable(drives, "BIN/pkarc");
  drives.Write('C', "BIN/PkZip.Exe", "MZ");
  WriteExecutable(drives, "BIN/doscmd");
  drives.Write('C', "DOS/Tool.Exe", "MZ");
  WriteExecutable(drives, "DOS/tool");
  drives.Write('D', "secret.exe", "MZ");
  const std::string bin = drives.Path('C', "BIN");
  const std::vector<dos::PathDir> dirs = {
      {bin, true}, {"C:\\BIN", false}, {"C:\\DOS\\", false}, {drives.Path('C', "DOS"), true}};
  const char* const names[] = {"pkarc.exe", "PKARC.COM", "pkzip.exe", "PKZIP", "doscmd",
                               "DOSCMD",    "tool.exe",  "TOOL",      "none.exe"};
  dos::FolderListings listings;
  const auto compare = [&](const std::string& when) {
    for (const char* name : names) {
      SCOPED_TRACE(when + ": " + name);
      for (const dos::PathDir& dir : dirs)
        EXPECT_EQ(dos::FindProgramIn(dir, name, listings), dos::FindProgramIn(dir, name)) << dir.text;
      for (const std::string& at : {"C:\\bin\\" + std::string(name), std::string("C:\\DOS\\") + name,
                                    bin + "/" + name})
        EXPECT_EQ(dos::FindProgramAt(at, listings), dos::FindProgramAt(at)) << at;
    }
  };
  compare("first");
  EXPECT_EQ(dos::FindProgramIn({"C:\\BIN", false}, "pkzip.exe", listings), bin + "/PkZip.Exe");
  compare("again");
  const auto move = [&](const char* from, const char* to) {
    ASSERT_EQ(std::rename(drives.Path('C', from).c_str(), drives.Path('C', to).c_str()), 0);
  };
  move("BIN/pkarc", "BIN/PKARC");
  compare("pkarc renamed PKARC");
  EXPECT_EQ(dos::FindProgramIn({bin, true}, "pkarc.exe", listings), bin + "/PKARC");
  move("BIN/PkZip.Exe", "BIN/pKzIp.eXe");
  move("DOS/Tool.Exe", "DOS/TOOL.EXE");
  compare("PkZip.Exe and Tool.Exe renamed");
  EXPECT_EQ(dos::FindProgramIn({"C:\\BIN", false}, "pkzip.exe", listings), bin + "/pKzIp.eXe");
  ASSERT_EQ(::unlink(drives.Path('C', "DOS/TOOL.EXE").c_str()), 0);
  ASSERT_EQ(::symlink(drives.Path('D', "secret.exe").c_str(), drives.Path('C', "DOS/TOOL.EXE").c_str()), 0);
  compare("TOOL.EXE a link off the drive");
  // Refused as a DOS path, so the bare name is run.
  EXPECT_EQ(dos::FindProgramIn({"C:\\DOS", false}, "tool.exe", listings), drives.Path('C', "DOS/tool"));
  ASSERT_EQ(::unlink(drives.Path('C', "BIN/doscmd").c_str()), 0);
  ASSERT_EQ(::unlink(drives.Path('C', "DOS/tool").c_str()), 0);
  compare("doscmd and tool gone");
}

// What a shell would run, asked after a search that listed PATH's folders:
// the answer of a search of its own, also after a rename or a removal.
TEST(ShellPath, ListingsOfEarlierSearchesGiveTheShellsOwnAnswer) {
  ScratchDrives drives("C");
  drives.Write('C', "one/tool", "not executable");
  WriteExecutable(drives, "two/tool");
  drives.MakeDir('C', "one/prog");
  WriteExecutable(drives, "two/prog");
  WriteExecutable(drives, "one/first");
  WriteExecutable(drives, "two/first");
  WriteExecutable(drives, "elsewhere/target");
  ASSERT_EQ(::symlink(drives.Path('C', "elsewhere/target").c_str(), drives.Path('C', "one/linked").c_str()), 0);
  const char* saved = std::getenv("PATH");
  const std::string oldPath = saved != nullptr ? saved : "";
  const std::string one = drives.Path('C', "one"), two = drives.Path('C', "two");
  setenv("PATH", (one + ":" + two).c_str(), 1);
  dos::FolderListings listings;
  // The program search lists both folders, finding no such name.
  EXPECT_EQ(dos::FindProgramIn({one, true}, "x.exe", listings), "");
  EXPECT_EQ(dos::FindProgramIn({two, true}, "x.exe", listings), "");
  const char* const names[] = {"tool", "prog", "first", "linked", "none", "Tool"};
  const auto compare = [&](const std::string& when) {
    for (const char* name : names)
      EXPECT_EQ(dos::FindOnShellPath(name, listings), dos::FindOnShellPath(name)) << when << ": " << name;
  };
  compare("first");
  EXPECT_EQ(dos::FindOnShellPath("first", listings), one + "/first");
  EXPECT_EQ(dos::FindOnShellPath("tool", listings), two + "/tool");
  ASSERT_EQ(std::rename((one + "/first").c_str(), (one + "/First").c_str()), 0);
  ASSERT_EQ(::unlink((two + "/tool").c_str()), 0);
  compare("first renamed, a tool removed");
  EXPECT_EQ(dos::FindOnShellPath("first", listings), two + "/first");
  EXPECT_EQ(dos::FindOnShellPath("tool", listings), "");
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(RunChild, RunsWithoutAShellAndWaits) {
  EXPECT_EQ(dos::RunChild("/bin/true", ""), 0);
  EXPECT_EQ(dos::RunChild("/bin/false", "ignored words"), 1);
  // A program that can't be started gives 127, the status shells use for a command not found.
  EXPECT_EQ(dos::RunChild("/nonexistent/program", ""), 127);
}

}  // namespace

namespace {

TEST(RunChild, ABreakWhileTheChildRunsIsTheChildsAlone) {
  struct sigaction before {};
  // With a null new action, sigaction only reads the current one.
  sigaction(SIGINT, nullptr, &before);
  // The child sends the keyboard's break to this process, as a terminal
  // would send it to the whole foreground group.
  EXPECT_EQ(dos::RunChild("/bin/kill", "-INT " + std::to_string(getpid())), 0);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // the parent's own handling is back
}

}  // namespace
