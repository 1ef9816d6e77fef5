// doscmd's copy, del and dir on a mapped tree, called as the suite calls it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

// The constructor lets a table row give just a path and its bytes. The path is a drive letter, a
// colon and then the way from the drive's root, not from the current directory: "D:gt.log" lies in
// the root of D.
struct FileSpec {
  FileSpec(std::string p, std::string b, std::string m = {}, bool ro = false)
      : path(std::move(p)), bytes(std::move(b)), mtime(std::move(m)), readOnly(ro) {}
  std::string path;  // "C:WORK/gt.log"
  std::string bytes;
  std::string mtime;  // UTC; empty: now
  bool readOnly = false;
};

// One doscmd call with the files before it and the state after it. An empty map checks nothing,
// but a listing with an empty Names{} demands that the directory be empty.
struct Case {
  const char* what;
  std::vector<FileSpec> files;
  std::string line;  // split at blanks into the arguments, as the launcher does
  int exitCode;
  std::string err;
  std::map<std::string, std::string> after;                  // path -> bytes
  std::map<std::string, std::vector<std::string>> listings;  // directory -> names
};

// DriveOf and RelOf need the two characters "C:" at least, as substr throws on a shorter path. A
// bare "C:" gives an empty rest, which stands for the drive's root.
char DriveOf(const std::string& p) { return p[0]; }
std::string RelOf(const std::string& p) { return p.substr(2); }

// Runs of blanks count as one and those at the ends vanish: "/C  del user.* " becomes "/C", "del"
// and "user.*". There is no quoting, so a name with a blank in it cannot be written in a line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> words;
  for (std::string w; s >> w;) words.push_back(w);
  return words;
}

// Each case gets a tree of its own, so no case sees the files of another. The three directories
// are there even when the case puts nothing in them.
void RunCase(const Case& c) {
  SCOPED_TRACE(c.what);
  e2e::BoardTree tree;
  tree.MakeDir('C', "WORK");
  tree.MakeDir('C', "BAK");
  tree.MakeDir('D', "OLD");
  for (const FileSpec& f : c.files) {
    tree.WriteFile(DriveOf(f.path), RelOf(f.path), f.bytes);
    const std::string linux = tree.PathOf(DriveOf(f.path), RelOf(f.path));
    // The stamp comes after the write, which would set a new one, and the read-only mode comes
    // last.
    if (!f.mtime.empty()) SetMtime(linux, UtcTime(f.mtime));
    if (f.readOnly) ::chmod(linux.c_str(), 0444);
  }
  e2e::RunOptions o;
  o.args = Words(c.line);
  // Bare names in a line mean C:\WORK, and ..\BAK is its neighbour.
  o.cwd = tree.PathOf('C', "WORK");
  const e2e::RunResult r = e2e::Run(tree, "doscmd", o);
  EXPECT_EQ(r.exitCode, c.exitCode);
  // The drive map names the tree's folders: ROOT stands for the tree.
  std::string err = r.err;
  // The tree's path differs from run to run, so it is swapped for a fixed word before the
  // comparison. Each turn takes out one occurrence, and the loop ends when none is left.
  for (std::size_t at; (at = err.find(tree.Root())) != std::string::npos;)
    err.replace(at, tree.Root().size(), "ROOT");
  EXPECT_EQ(err, c.err);
  // Nothing may reach standard output, not even a count of the files copied. Commands that do
  // print, such as dir or a copy to CON, are therefore tested without RunCase.
  EXPECT_EQ(r.out, "");
  for (const auto& [path, bytes] : c.after) {
    EXPECT_TRUE(tree.Exists(DriveOf(path), RelOf(path))) << path;
    EXPECT_EQ(tree.ReadFile(DriveOf(path), RelOf(path)), bytes) << path;
  }
  for (const auto& [dir, names] : c.listings)
    EXPECT_EQ(ListDir(tree.PathOf(DriveOf(dir), RelOf(dir))), names) << dir;
}

using Names = std::vector<std::string>;

// The Ctrl-Z (0x1A) with bytes behind it tells the two ways of copying apart: a plain copy takes
// all of it, a text or joined copy stops after "new\r\n".
const FileSpec kLog{"C:WORK/gt.log", "new\r\n\x1Amore"};
// The byte 0x8E lies outside ASCII and must come through a copy unchanged.
const FileSpec kOld{"C:WORK/gtlog.old", "old \x8E\r\n\x1Ajunk"};

// Several sources with one plain file as the target are joined as text: "a\x1Ax" and "b" give
// "ab". When the pattern also matches the target, its old content stays out, so a.log, all.log and
// b.log give "ab" and not "aoldb".
TEST(DoscmdCopy, Cases) {
  // Names match in any case, but the spelling kept depends on the target. A new file takes the
  // spelling typed (27.ZIP), a file already there keeps its own (GTLOG.OLD), and a copy into a
  // directory takes the source's (gt.log, though GT.LOG was typed).
  const Case cases[] = {
      {"PlainCopy",
       {{"C:WORK/2.zip", "two"}},
       "/C  copy 2.zip  3.zip ",
       0,
       "",
       {{"C:WORK/3.zip", "two"}, {"C:WORK/2.zip", "two"}},
       {}},
      {"NewNameKeepsItsSpelling",
       {{"C:WORK/1.zip", "one"}},
       "/C  copy 1.zip 27.ZIP",
       0,
       "",
       {{"C:WORK/27.ZIP", "one"}},
       {{"C:WORK", Names{"1.zip", "27.ZIP"}}}},
      {"CommandNameInAnyCase",
       {{"C:WORK/1.zip", "one"}},
       "/c CoPy 1.ZIP 2.zip",
       0,
       "",
       {{"C:WORK/2.zip", "one"}},
       {}},
      {"IntoADirectory",
       {kLog},
       "/C COPY GT.LOG ..\\BAK",
       0,
       "",
       {{"C:BAK/gt.log", kLog.bytes}},
       {}},
      {"WildcardsIntoDirStarDotStar",
       {{"C:WORK/a.log", "a"}, {"C:WORK/b.log", "b"}, {"C:WORK/c.txt", "c"}},
       "/C copy *.log C:\\BAK\\*.*",
       0,
       "",
       {},
       {{"C:BAK", Names{"a.log", "b.log"}}}},
      {"WildcardRename",
       {{"C:WORK/a.log", "a"}, {"C:WORK/b.log", "b"}},
       "/C copy *.LOG \\bak\\*.old",
       0,
       "",
       {{"C:BAK/a.old", "a"}, {"C:BAK/b.old", "b"}},
       {}},
      {"ReplacesTheFileWhateverItsCase",
       {kOld, {"C:BAK/GTLOG.OLD", "stale"}},
       "/C  copy gtlog.old C:\\BAK\\*.*",
       0,
       "",
       {{"C:BAK/GTLOG.OLD", kOld.bytes}},
       {{"C:BAK", Names{"GTLOG.OLD"}}}},
      {"AcrossDrives",
       {kLog},
       "/C copy C:\\WORK\\gt.log D:\\",
       0,
       "",
       {{"D:gt.log", kLog.bytes}},
       {}},
      {"ToADrivesCurrentDirectory",
       {kLog},
       "/C copy gt.log D:",
       0,
       "",
       {{"D:gt.log", kLog.bytes}},
       {}},
      {"ForwardSlashes",
       {kLog},
       "/C copy C:/WORK/gt.log C:/BAK/",
       0,
       "",
       {{"C:BAK/gt.log", kLog.bytes}},
       {}},
      {"SeveralFilesIntoOneAreJoined",
       {{"C:WORK/a.log", "a\x1Ax"}, {"C:WORK/b.log", "b"}},
       "/C copy *.log all.txt",
       0,
       "",
       {{"C:WORK/all.txt", "ab"}},
       {}},
      {"JoinedTargetAmongTheSourcesIsLeftOut",
       {{"C:WORK/a.log", "a"}, {"C:WORK/all.log", "old"}, {"C:WORK/b.log", "b"}},
       "/C copy *.log all.log",
       0,
       "",
       {{"C:WORK/all.log", "ab"}},
       {}},
      {"Missing",
       {},
       "/C copy nothere.txt x",
       1,
       "File not found - nothere.txt\n",
       {},
       {{"C:WORK", Names{}}}},
      {"OntoItself",
       {kLog},
       "/C copy gt.log GT.LOG",
       1,
       "File cannot be copied onto itself - GT.LOG\n",
       {{"C:WORK/gt.log", kLog.bytes}},
       {}},
      {"MissingDirectory",
       {kLog},
       "/C copy gt.log \\NODIR\\x",
       1,
       "Path not found - \\NODIR\\x\n",
       {},
       {}},
      {"InvalidDrive",
       {kLog},
       "/C copy gt.log Q:x",
       1,
       "Invalid drive - Q:x\n"
       "doscmd: Q:x is on no drive: DOS_DRIVE_Q is not set "
       "(drive map: C: ROOT/drive_c, D: ROOT/drive_d)\n",
       {},
       {}},
      {"OverAReadOnlyFile",
       {kLog, {"C:WORK/ro.txt", "keep", "", true}},
       "/C copy gt.log ro.txt",
       1,
       "Access denied - ro.txt\n",
       {{"C:WORK/ro.txt", "keep"}},
       {}},
      {"InvalidSwitch", {kLog}, "/C copy /Q gt.log x", 1, "Invalid switch - /Q\n", {}, {}},
      {"NoParameter", {}, "/C copy", 1, "Required parameter missing\n", {}, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

// A plain copy carries the source's time over, unlike the joined copy in the next test.
TEST(DoscmdCopy, CopyKeepsTheSourcesStamp) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "WORK/1l.zip", "archive");
  SetMtime(tree.PathOf('C', "WORK/1l.zip"), UtcTime("2009-12-01 01:02:04"));
  e2e::RunOptions o;
  o.args = Words("/C  copy 1l.zip 2l.zip");
  o.cwd = tree.PathOf('C', "WORK");
  // The year shift must not leak into the stamp: the copy has to show 2009 on the host, exactly
  // like its source.
  o.env["DOS_YEAR_SHIFT"] = "-28";
  ASSERT_EQ(e2e::Run(tree, "doscmd", o).exitCode, 0);
  EXPECT_EQ(MtimeOf(tree.PathOf('C', "WORK/2l.zip")), UtcTime("2009-12-01 01:02:04"));
}

// The target is also the first source and has an old stamp, so a copy that kept that stamp would
// fall outside the range checked below.
TEST(DoscmdCopy, JoinedCopyIsStampedWithTheClock) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "WORK/gtlog.old", kOld.bytes);
  tree.WriteFile('C', "WORK/gt.log", kLog.bytes);
  SetMtime(tree.PathOf('C', "WORK/gtlog.old"), UtcTime("2009-01-01 00:00:00"));
  e2e::RunOptions o;
  o.args = Words("/C  copy gtlog.old + gt.log  gtlog.old");
  o.cwd = tree.PathOf('C', "WORK");
  o.fakeTime = "2009-12-16 10:00:00";
  ASSERT_EQ(e2e::Run(tree, "doscmd", o).exitCode, 0);
  const std::time_t t = MtimeOf(tree.PathOf('C', "WORK/gtlog.old"));
  // The clock runs on from the set time while the program starts and works, hence a range of ten
  // seconds and not one exact value.
  EXPECT_GE(t, UtcTime("2009-12-16 10:00:00"));
  EXPECT_LE(t, UtcTime("2009-12-16 10:00:10"));
}

// When the target is the first source too, its old text must still be read before it is replaced.
// Missing sources are passed over as long as one is found; if none is, the error names the first.
TEST(DoscmdCopy, JoinCases) {
  // Without /b each source ends at its Ctrl-Z, and no mark is written to the result. With a
  // directory as the target the joined file takes the first source's name: gt.log, x.txt and
  // gt.log again become "new\r\nxnew\r\n" in D:\OLD\gt.log.
  const Case cases[] = {
      {"EachUpToItsCtrlZIntoTheFirst",
       {kOld, kLog},
       "/C  copy gtlog.old + gt.log  gtlog.old",
       0,
       "",
       {{"C:WORK/gtlog.old", "old \x8E\r\nnew\r\n"}},
       {{"C:WORK", Names{"gt.log", "gtlog.old"}}}},
      {"MissingFirstIsPassedOver",
       {kLog},
       "/C  copy gtlog.old + gt.log  gtlog.old",
       0,
       "",
       {{"C:WORK/gtlog.old", "new\r\n"}},
       {}},
      {"NoBlanksAroundPlus",
       {kOld, kLog},
       "/C copy gtlog.old+gt.log joined",
       0,
       "",
       {{"C:WORK/joined", "old \x8E\r\nnew\r\n"}},
       {}},
      {"WithoutDestinationIntoTheFirst",
       {kOld, kLog},
       "/C copy gtlog.old + gt.log",
       0,
       "",
       {{"C:WORK/gtlog.old", "old \x8E\r\nnew\r\n"}},
       {}},
      {"BinaryTakesWholeFiles",
       {kOld, kLog},
       "/C copy /b gtlog.old + gt.log both",
       0,
       "",
       {{"C:WORK/both", kOld.bytes + kLog.bytes}},
       {}},
      {"ThreeFilesAcrossDirectories",
       {kOld, kLog, {"C:BAK/x.txt", "x"}},
       "/C copy gt.log + ..\\bak\\x.txt + gt.log D:\\OLD",
       0,
       "",
       {{"D:OLD/gt.log", "new\r\nxnew\r\n"}},
       {}},
      {"AllMissing", {}, "/C copy x + y z", 1, "File not found - x\n", {}, {{"C:WORK", Names{}}}},
      {"DanglingPlus", {kLog}, "/C copy gt.log +", 1, "Invalid parameter - +\n", {}, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

// A copy killed half way is never taken for its target: the target is not
// there, the hidden temporary is, and the next copy onto that target clears
// it once it is stale.
// DOS's devices are never files: NUL takes and gives nothing, CON is the
// console, and the others are not fitted, as on a PC without a printer or a
// serial card.
TEST(DoscmdCopy, DeviceNames) {
  // These cases also need console input and the text printed, which Case does not hold. A plain
  // copy to CON prints gt.log whole, past its Ctrl-Z, while /A or a join stops there. Reading from
  // CON ends at a Ctrl-Z or at the end of the input. In the typed text the literal is split after
  // \x1A because the "a" of "after" would be read as one more hex digit.
  struct DeviceCase {
    const char* what;
    std::string line;
    std::string input;
    int exitCode;
    std::string out;
    std::string err;
    std::map<std::string, std::string> after;  // path -> bytes
  } cases[] = {
      {"IntoNul", "/C copy gt.log NUL", "", 0, "", "", {}},
      {"IntoNulWithExtensionElsewhere", "/C copy gt.log C:\\BAK\\nul.txt", "", 0, "", "", {}},
      {"IntoNulWithColon", "/C copy gt.log nul:", "", 0, "", "", {}},
      {"WildcardsIntoNul", "/C copy *.* NUL", "", 0, "", "", {}},
      {"IntoNulInADirectoryNotThere", "/C copy gt.log \\NODIR\\NUL", "", 1, "",
       "Path not found - \\NODIR\\NUL\n", {}},
      {"MissingSourceIntoNul", "/C copy none.txt NUL", "", 1, "", "File not found - none.txt\n", {}},
      {"OntoTheConsole", "/C copy gt.log CON", "", 0, "new\r\n\x1Amore", "", {}},
      {"TextOntoTheConsole", "/C copy /A gt.log con.txt", "", 0, "new\r\n", "", {}},
      {"JoinedOntoTheConsole", "/C copy gt.log + gt.log CON", "", 0, "new\r\nnew\r\n", "", {}},
      {"FromNul", "/C copy NUL EMPTY.TXT", "", 0, "", "", {{"C:WORK/EMPTY.TXT", ""}}},
      {"FromNulOverAFile", "/C copy nul.dat gt.log", "", 0, "", "", {{"C:WORK/gt.log", ""}}},
      {"FromTheConsoleToCtrlZ", "/C copy CON TYPED.TXT", "line 1\r\nline 2\x1A" "after", 0, "", "",
       {{"C:WORK/TYPED.TXT", "line 1\r\nline 2"}}},
      {"FromTheConsoleToItsEnd", "/C copy con: TYPED.TXT", "no end mark", 0, "", "",
       {{"C:WORK/TYPED.TXT", "no end mark"}}},
      {"ConsoleToConsole", "/C copy CON CON", "echo\x1A", 0, "echo", "", {}},
      {"NulIntoADirectoryIsNul", "/C copy NUL ..\\BAK", "", 0, "", "", {}},
      {"Printer", "/C copy gt.log PRN", "", 1, "", "Write fault error writing device PRN\n", {}},
      {"PrinterWithColon", "/C copy gt.log lpt1:", "", 1, "",
       "Write fault error writing device LPT1\n", {}},
      {"SerialPortWithExtension", "/C copy gt.log ..\\BAK\\COM4.LOG", "", 1, "",
       "Write fault error writing device COM4\n", {}},
      {"Auxiliary", "/C copy gt.log aux", "", 1, "", "Write fault error writing device AUX\n", {}},
      {"FromASerialPort", "/C copy COM1 IN.TXT", "", 1, "",
       "Read fault error reading device COM1\n", {}},
      {"FromAPrinterPort", "/C copy LPT3.DAT IN.TXT", "", 1, "",
       "Read fault error reading device LPT3\n", {}},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::BoardTree tree;
    tree.MakeDir('C', "BAK");
    tree.WriteFile('C', "WORK/gt.log", kLog.bytes);
    e2e::RunOptions o;
    o.args = Words(c.line);
    o.input = c.input;
    o.cwd = tree.PathOf('C', "WORK");
    const e2e::RunResult r = e2e::Run(tree, "doscmd", o);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // gt.log is expected unchanged unless the case says otherwise, as FromNulOverAFile does by
    // emptying it. substr(7) drops "C:WORK/", so every path in after must lie in that directory.
    std::map<std::string, std::string> expected = {{"gt.log", kLog.bytes}};
    for (const auto& [path, bytes] : c.after) expected[path.substr(7)] = bytes;
    std::map<std::string, std::string> work;
    for (const std::string& name : ListDir(tree.PathOf('C', "WORK")))
      work[name] = tree.ReadFile('C', "WORK/" + name);
    // No file by a device's name, here or anywhere else.
    EXPECT_EQ(work, expected);
    // BAK must stay empty even after copies to BAK\nul.txt and BAK\COM4.LOG, or of NUL into BAK
    // itself.
    EXPECT_EQ(ListDir(tree.PathOf('C', "BAK")), std::vector<std::string>{});
    // The root shows that the failed copy to \NODIR\NUL did not create the directory.
    EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"BAK", "WORK"}));
  }
}

// The first run is killed in the middle of its copy and the second repeats the same command
// undisturbed. The source is large, 96 MiB, so that there is time to stop the first run before it
// ends.
TEST(DoscmdCopy, ATemporaryOfAKilledCopyGoesWithTheNextCopy) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "BAK");
  tree.MakeDir('C', "GT");
  const std::string big = tree.PathOf('C', "GT") + "/gtuser.bbs";
  WriteRepeated(big, "user record line with some text\r\n", 96u << 20);
  const std::string bak = tree.PathOf('C', "BAK");
  e2e::RunOptions o;
  o.args = {"/C", "copy", "C:\\GT\\GTUSER.BBS", "C:\\BAK\\GTUSER.BBS"};
  // The kill condition goes on a copy of the options, so that o can be used again for the run that
  // must finish.
  e2e::RunOptions killed = o;
  // One MiB in the temporary proves that the copy has begun writing, while most of the 96 MiB is
  // still to come.
  killed.killWhen = [&] { return TemporaryGrown(bak, 1u << 20); };
  // A run that was killed has no exit code of its own and shows as -1.
  EXPECT_EQ(e2e::Run(tree, "doscmd", killed).exitCode, -1);
  EXPECT_FALSE(tree.Exists('C', "BAK/GTUSER.BBS"));
  EXPECT_EQ(HiddenTemporaries(bak).size(), 1u);

  // The next copy clears a leftover once it is stale, so the file is made old here instead of
  // waiting.
  AgeTemporaries(bak);
  ASSERT_EQ(e2e::Run(tree, "doscmd", o).exitCode, 0);
  // Both must be gone: the leftover of the killed run and the temporary of this one.
  EXPECT_TRUE(HiddenTemporaries(bak).empty());
  EXPECT_TRUE(SameContents(big, bak + "/GTUSER.BBS"));
}

TEST(DoscmdDel, Cases) {
  // A directory as the argument loses its files but stays itself, which the listing of "C:", the
  // drive's root, shows.
  const Case cases[] = {
      {"Pattern",
       {{"C:WORK/user.dat", "d"}, {"C:WORK/USER.CFG", "c"}, {"C:WORK/users.txt", "u"}},
       "/C  del user.* ",
       0,
       "",
       {},
       {{"C:WORK", Names{"users.txt"}}}},
      {"OneFile", {kLog, kOld}, "/C del GT.LOG ", 0, "", {}, {{"C:WORK", Names{"gtlog.old"}}}},
      {"FullPathOnAnotherDrive",
       {{"D:OLD/a", "a"}, {"D:OLD/b.c", "b"}},
       "/C DEL D:\\OLD\\*.*",
       0,
       "",
       {},
       {{"D:OLD", Names{}}}},
      {"DirectoryMeansItsFiles",
       {{"C:BAK/a.zip", "a"}, {"C:BAK/b.zip", "b"}},
       "/C del \\BAK",
       0,
       "",
       {},
       {{"C:BAK", Names{}}, {"C:", Names{"BAK", "WORK"}}}},
      {"NothingMatches",
       {kLog},
       "/C DEL *.ZIP",
       1,
       "File not found - *.ZIP\n",
       {},
       {{"C:WORK", Names{"gt.log"}}}},
      {"ReadOnlyStays",
       {{"C:WORK/ro.txt", "keep", "", true}, {"C:WORK/rw.txt", "go"}},
       "/C del r?.txt",
       1,
       "Access denied - ro.txt\n",
       {},
       {{"C:WORK", Names{"ro.txt"}}}},
      {"MissingDirectory", {}, "/C del \\NODIR\\*.*", 1, "Path not found - \\NODIR\\*.*\n", {}, {}},
      {"NoPattern", {kLog}, "/C del", 1, "Required parameter missing\n", {}, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

// The command must match as a whole word, so copyx is not copy, but it may follow /C without a
// blank. A bare /C does nothing and succeeds, while a line without /C gets only the usage text.
TEST(Doscmd, OtherCommandLines) {
  const Case cases[] = {
      {"UnknownCommand", {kLog}, "/C type gt.log", 1, "Bad command or file name\n", {}, {}},
      {"UnknownCommandLikeCopy",
       {kLog},
       "/C copyx gt.log b",
       1,
       "Bad command or file name\n",
       {},
       {{"C:WORK", Names{"gt.log"}}}},
      {"EmptyCommand", {}, "/C", 0, "", {}, {}},
      {"WithoutSlashC", {kLog}, "copy gt.log b", 1, "usage: doscmd /C COMMAND\n", {}, {}},
      {"SlashCGluedToTheCommand", {kLog}, "/Cdel gt.log", 0, "", {}, {{"C:WORK", Names{}}}},
  };
  for (const Case& c : cases) RunCase(c);
}

// The directory OLD.ZIP counts as one of the 3 files but adds no bytes: 10 + 1234 = 1244. The
// heading shows GT_E_DIRS.ALL as GT_E_DIR.ALL, because DOS allows eight characters before the dot.
TEST(DoscmdDir, ListsNamesSizesDatesAndACount) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT_E_DIRS.ALL/LOGSAVE/1.zip", std::string(10, 'x'));
  tree.WriteFile('C', "GT_E_DIRS.ALL/LOGSAVE/18.ZIP", std::string(1234, 'y'));
  tree.WriteFile('C', "GT_E_DIRS.ALL/LOGSAVE/user.dat", "not listed");
  tree.MakeDir('C', "GT_E_DIRS.ALL/LOGSAVE/OLD.ZIP");
  const std::string dir = tree.PathOf('C', "GT_E_DIRS.ALL/LOGSAVE");
  // A name DOS cannot hold is not listed.
  std::ofstream(dir + "/longarchive.zip", std::ios::binary) << "z";
  // The times cover the forms of the 12-hour clock: 13:05 is shown as 1:05p and noon as 12:00p.
  // Seconds are not shown.
  SetMtime(dir + "/1.zip", UtcTime("2009-12-16 10:00:06"));
  SetMtime(dir + "/18.ZIP", UtcTime("2009-12-18 13:05:00"));
  SetMtime(dir + "/OLD.ZIP", UtcTime("2009-11-30 12:00:00"));

  e2e::RunOptions o;
  o.args = Words("/C dir *.zip");
  o.cwd = dir;
  const e2e::RunResult r = e2e::Run(tree, "doscmd", o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const std::string expected =
      " Volume in drive C has no label\n"
      " Directory of C:\\GT_E_DIR.ALL\\LOGSAVE\n"
      "\n"
      "1        ZIP        10 12-16-09  10:00a\n"
      "18       ZIP      1234 12-18-09   1:05p\n"
      "OLD      ZIP <DIR>     11-30-09  12:00p\n"
      "       3 file(s)       1244 bytes\n";
  // substr throws when it starts past the end, so output that is too short has to stop the test
  // here.
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  // The free space depends on the host's disk, so only the form of the last line is checked.
  EXPECT_TRUE(std::regex_match(r.out.substr(expected.size()), std::regex(" +[0-9]+ bytes free\n")))
      << r.out;
}

// All the forms look into the same directory. A name without an extension takes any extension, so
// "dir gt" finds GT.CNF and GT.LOG but not GTNET.LOG. A ? stands for one character, which keeps
// GTNET out of G?.* as well.
TEST(DoscmdDir, PatternForms) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/gt.log", "1");
  tree.WriteFile('C', "GT/gt.cnf", "22");
  tree.WriteFile('C', "GT/gtnet.log", "333");
  struct Form {
    const char* line;
    std::vector<std::string> names;
  } forms[] = {
      {"/C dir", {"GT       CNF", "GT       LOG", "GTNET    LOG"}},
      {"/C DIR C:\\GT", {"GT       CNF", "GT       LOG", "GTNET    LOG"}},
      {"/C dir \\gt\\", {"GT       CNF", "GT       LOG", "GTNET    LOG"}},
      {"/C dir gt", {"GT       CNF", "GT       LOG"}},
      {"/C dir *.log", {"GT       LOG", "GTNET    LOG"}},
      {"/C dir G?.*", {"GT       CNF", "GT       LOG"}},
  };
  for (const Form& f : forms) {
    e2e::RunOptions o;
    o.args = Words(f.line);
    o.cwd = tree.PathOf('C', "GT");
    const e2e::RunResult r = e2e::Run(tree, "doscmd", o);
    EXPECT_EQ(r.exitCode, 0) << f.line << r.err;
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    // File rows begin with the name in the first column, while the heading and the totals begin
    // with a blank. The first 12 characters are eight for the name, a blank and three for the
    // extension.
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 12 && line[0] != ' ') names.push_back(line.substr(0, 12));
    EXPECT_EQ(names, f.names) << f.line;
    // However the directory was given, or if it was left out, the heading shows its full path in
    // upper case.
    EXPECT_NE(r.out.find(" Directory of C:\\GT\n"), std::string::npos) << f.line << r.out;
    EXPECT_NE(r.out.find(std::to_string(f.names.size()) + " file(s)"), std::string::npos) << f.line;
  }
}

// When nothing matches, the heading has already gone to standard output; the error goes to
// standard error and no totals follow.
TEST(DoscmdDir, NothingFound) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "GT");
  e2e::RunOptions o;
  o.args = Words("/C dir *.zip");
  o.cwd = tree.PathOf('C', "GT");
  const e2e::RunResult r = e2e::Run(tree, "doscmd", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, " Volume in drive C has no label\n Directory of C:\\GT\n\n");
  EXPECT_EQ(r.err, "File not found\n");

  // A missing directory is told apart from an empty result: its message names the path as it was
  // typed.
  o.args = Words("/C dir \\NODIR\\*.*");
  const e2e::RunResult missing = e2e::Run(tree, "doscmd", o);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Path not found - \\NODIR\\*.*\n");
}

}  // namespace
}  // namespace dostools
