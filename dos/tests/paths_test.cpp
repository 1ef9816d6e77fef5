/*
 * Checks how DOS paths, names, drives, searches and links are carried onto a Linux file tree.
 * Fixtures plant chosen spellings on scratch drives; the tests then call ResolvePath and the
 * operations of the layer, and compare DOS codes, the Linux paths reached and what is left on the
 * disk. The drive map comes from DOS_DRIVE_ variables and the current directory is that of the
 * process, so tests share both. ResetDrives makes a change to either count, and a test that adds a
 * drive unsets its variable afterwards.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "dos/dirsearch.h"
#include "dos/dosname.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "dos/longnames.h"
#include "dos/process.h"
#include "dos/text.h"
#include "dos/textreader.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ScratchDrives;

// One path with the answer expected for it. The DOS path is compared on failures too, so a row
// also fixes how far a failed path is spelled out.
struct ResolveCase {
  const char* path;
  int error;
  const char* dosPath;
  const char* linuxRel;  // below drive C:; nullptr: not checked
  bool exists;
};

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() : drives_("CD") {
    drives_.Write('C', "GT/GT.CNF", "x");
    drives_.Write('C', "GT/msgs/message.ctl", "");
    drives_.Write('C', "case/a.txt", "lower");
    drives_.Write('C', "case/A.TXT", "upper");
    drives_.MakeDir('D', "MAILOUT");
  }
  // Uses EXPECT throughout, so one wrong row does not hide the rows after it, and each message
  // carries its path.
  void ExpectResolves(const std::vector<ResolveCase>& cases) {
    for (const auto& c : cases) {
      dos::ResolvedPath p = dos::ResolvePath(c.path);
      EXPECT_EQ(p.error, c.error) << c.path;
      EXPECT_EQ(p.dosPath, c.dosPath) << c.path;
      EXPECT_EQ(p.exists, c.exists) << c.path;
      if (c.linuxRel) { EXPECT_EQ(p.linuxPath, drives_.Path('C', c.linuxRel)) << c.path; }
    }
  }
  ScratchDrives drives_;
};

// A missing last name is no error: it resolves with exists false and keeps the caller's spelling
// in the Linux path, ready to be made. A missing folder on the way, or a file used as one, gives
// kPathNotFound. For A.txt neither file is an exact match, so A.TXT wins, because capitals sort
// before small letters.
TEST_F(PathsTest, ResolvesOnTheDriveMapIgnoringCase) {
  ExpectResolves({
      {"C:\\gt\\gt.cnf", 0, "C:\\GT\\GT.CNF", "GT/GT.CNF", true},
      {"c:/Gt/Gt.Cnf", 0, "C:\\GT\\GT.CNF", "GT/GT.CNF", true},
      {"\\GT\\MSGS\\message.ctl", 0, "C:\\GT\\MSGS\\MESSAGE.CTL", "GT/msgs/message.ctl", true},
      {"gt\\..\\..\\..\\gt\\.\\gt.cnf", 0, "C:\\GT\\GT.CNF", "GT/GT.CNF", true},  // ".." stays at root
      {"C:\\GT\\newFile.txt", 0, "C:\\GT\\NEWFILE.TXT", "GT/newFile.txt", false},
      {"C:\\nodir\\x", dos::kPathNotFound, "C:\\NODIR\\X", nullptr, false},
      {"C:\\GT\\GT.CNF\\x", dos::kPathNotFound, "C:\\GT\\GT.CNF\\X", nullptr, false},
      {"E:\\x", dos::kInvalidDrive, "", nullptr, false},
      {"C:\\case\\a.txt", 0, "C:\\CASE\\A.TXT", "case/a.txt", true},  // exact spelling wins
      {"C:\\case\\A.txt", 0, "C:\\CASE\\A.TXT", "case/A.TXT", true},  // else first in name order
  });
  // A root keeps its backslash, unlike other directories, and counts as an existing directory.
  dos::ResolvedPath d = dos::ResolvePath("D:\\");
  EXPECT_TRUE(d.exists && d.isDirectory);
  EXPECT_EQ(d.dosPath, "D:\\");
}

// Every field of two resolutions of one path.
void ExpectSameResolution(const dos::ResolvedPath& shared, const dos::ResolvedPath& alone,
                          const std::string& path) {
  // A field added to ResolvedPath needs a line here, or the comparisons of shared and separate
  // lookups would pass over it.
  EXPECT_EQ(shared.error, alone.error) << path;
  EXPECT_EQ(shared.drive, alone.drive) << path;
  EXPECT_EQ(shared.linuxPath, alone.linuxPath) << path;
  EXPECT_EQ(shared.dosPath, alone.dosPath) << path;
  EXPECT_EQ(shared.exists, alone.exists) << path;
  EXPECT_EQ(shared.isDirectory, alone.isDirectory) << path;
  EXPECT_EQ(shared.readOnly, alone.readOnly) << path;
  EXPECT_EQ(shared.leavesDrive, alone.leavesDrive) << path;
  EXPECT_EQ(shared.folderUnread, alone.folderUnread) << path;
}

TEST_F(PathsTest, AListingSharedBetweenNamesGivesEachItsOwnAnswer) {
  drives_.Write('C', "case/Prog", "#!");
  drives_.Write('C', "case/prog.exe", "MZ");
  // The paths leave the case folder and come back to it, and mix in a missing folder, a file used
  // as a folder and a drive that is not on the map. A listing that did not notice the change of
  // folder would answer for the wrong one.
  const char* const paths[] = {
      "C:\\case\\a.txt",    "C:\\case\\A.txt", "C:\\CASE\\PROG.EXE", "C:\\case\\PROG",
      "C:\\case\\none",     "C:\\Gt\\Gt.Cnf",  "C:\\CASE\\A.TXT\\x", "C:\\nodir\\x",
      "C:\\case\\prog.exe", "E:\\x",           "D:\\mailout",        "C:\\case\\a.txt.x"};
  // One listing serves all the lookups in turn, so no answer may depend on the path asked before
  // it.
  dos::FolderListing listing;
  for (const char* path : paths)
    ExpectSameResolution(dos::ResolvePath(path, listing), dos::ResolvePath(path), path);
  // A rename after one lookup is seen by the next, with a listing of its own.
  ASSERT_EQ(dos::ResolvePath("C:\\CASE\\PROG", listing).linuxPath, drives_.Path('C', "case/Prog"));
  // Renames on the disk directly, behind the layer's back. The two names differ in case alone, so
  // a stale listing would still find a match but give the old Linux spelling.
  ASSERT_EQ(std::rename(drives_.Path('C', "case/Prog").c_str(), drives_.Path('C', "case/PROG").c_str()), 0);
  dos::FolderListing next;
  ExpectSameResolution(dos::ResolvePath("C:\\case\\prog", next), dos::ResolvePath("C:\\case\\prog"),
                       "after the rename");
  EXPECT_EQ(dos::ResolvePath("C:\\case\\prog", next).linuxPath, drives_.Path('C', "case/PROG"));
}

// Listings kept over resolutions that go from folder to folder and back
// (the drive roots among them) give each its own answer, also once a
// listed name is renamed or made a link in between.
TEST_F(PathsTest, ListingsKeptOverManyFoldersGiveEachResolutionItsOwnAnswer) {
  drives_.Write('C', "case/Prog", "#!");
  drives_.Write('C', "case/prog.exe", "MZ");
  drives_.Write('C', "Other/Tool.Exe", "MZ");
  drives_.Write('D', "secret.txt", "off the drive");
  const char* const paths[] = {"C:\\case\\PROG",    "C:\\OTHER\\tool.exe", "C:\\case\\prog.exe",
                               "C:\\",              "C:",                  "",
                               "C:\\other\\TOOL.EXE", "C:\\Gt\\Gt.Cnf",     "D:\\MAILOUT",
                               "D:\\",              "E:\\x",               "C:\\case\\none",
                               "C:\\nodir\\x",      "C:\\CASE\\A.TXT\\x",  "C:\\case\\a.txt"};
  // Unlike the single listing above, this one object is kept across the renames below, so it must
  // itself find out that a folder has changed.
  dos::FolderListings listings;
  // Asks for each path with the kept listings and again without them. The label tells which state
  // of the disk a failure belongs to.
  const auto compare = [&](const char* when) {
    for (const char* path : paths)
      ExpectSameResolution(dos::ResolvePath(path, listings), dos::ResolvePath(path),
                           std::string(when) + ": " + path);
  };
  compare("first");
  // The second round meets listings already filled by the first, with nothing changed in between.
  compare("again");
  ASSERT_EQ(std::rename(drives_.Path('C', "case/Prog").c_str(), drives_.Path('C', "case/PROG").c_str()), 0);
  compare("Prog renamed PROG");
  EXPECT_EQ(dos::ResolvePath("C:\\case\\prog", listings).linuxPath, drives_.Path('C', "case/PROG"));
  ASSERT_EQ(std::rename(drives_.Path('C', "Other/Tool.Exe").c_str(), drives_.Path('C', "Other/tOOL.eXE").c_str()), 0);
  compare("Tool.Exe renamed tOOL.eXE");
  // The file is removed and a link made under the same name. The folder then holds the same names
  // as before, so comparing names alone would not reveal the change.
  ASSERT_EQ(::unlink(drives_.Path('C', "case/PROG").c_str()), 0);
  ASSERT_EQ(::symlink(drives_.Path('D', "secret.txt").c_str(), drives_.Path('C', "case/PROG").c_str()), 0);
  compare("PROG a link off the drive");
  // The link is now refused, although the same name resolved to a plain file a moment ago.
  EXPECT_EQ(dos::ResolvePath("C:\\CASE\\PROG", listings).error, dos::kAccessDenied);
  ASSERT_EQ(::unlink(drives_.Path('C', "case/PROG").c_str()), 0);
  compare("PROG gone");
}

TEST_F(PathsTest, EachDriveKeepsItsCurrentDirectory) {
  EXPECT_EQ(dos::CurrentDrive(), 'C');
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  ASSERT_EQ(dos::ChangeDir("gt"), 0);
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
  // The process itself must have moved, not just a record inside the layer.
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), drives_.Path('C', "GT"));  // child programs start there

  ASSERT_EQ(dos::ChangeDir("D:\\mailout"), 0);  // a drive in the path changes the drive
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDir('C'), "C:\\GT");
  // Without a backslash after the colon the path starts at the current directory of C:, which is
  // still C:\GT although D: is the current drive.
  EXPECT_EQ(dos::ResolvePath("C:gt.cnf").dosPath, "C:\\GT\\GT.CNF");
  ASSERT_EQ(dos::ChangeDrive('C'), 0);
  EXPECT_EQ(dos::FullPath("msgs"), "C:\\GT\\MSGS");

  // These three calls fail, and the last check shows that a failed change leaves drive and
  // directory as they were.
  EXPECT_EQ(dos::ChangeDir("C:\\GT\\GT.CNF"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDir("C:\\none"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDrive('Q'), dos::kInvalidDrive);
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
}

// The current drive is the one whose folder holds the working directory,
// the nearest winning, however its folder is written on the map.
TEST_F(PathsTest, TheCurrentDriveIsTheNearestFolderAboveTheWorkingDirectory) {
  // C: already holds the working directory GT\msgs. E: is pointed at one folder after another to
  // see which of the two drives claims it.
  const std::string gt = drives_.Path('C', "GT");
  ASSERT_EQ(::symlink(gt.c_str(), drives_.Path('C', "lnk").c_str()), 0);
  ASSERT_EQ(::symlink(drives_.Path('C', "GT/msgs").c_str(), drives_.Path('C', "here").c_str()), 0);
  ASSERT_EQ(chdir(drives_.Path('C', "GT/msgs").c_str()), 0);
  struct Case {
    std::string e;  // DOS_DRIVE_E
    const char* dir;
  };
  // With E: on GT, E: is nearer and the directory is E:\MSGS; with E: on msgs itself it is E:\.
  // Links, a trailing slash and ".." in the map must not change that. "G" is a prefix of the text
  // "GT" but no folder above it, so folders have to be compared by whole names. The Linux root
  // does hold the directory, but C: lies nearer.
  const Case cases[] = {
      {gt, "E:\\MSGS"},
      {gt + "/", "E:\\MSGS"},
      {drives_.Path('C', "lnk"), "E:\\MSGS"},
      {gt + "/../GT", "E:\\MSGS"},
      {gt + "/msgs", "E:\\"},
      {drives_.Path('C', "here"), "E:\\"},
      {drives_.Path('C', "G"), "C:\\GT\\MSGS"},
      {drives_.Path('C', "GT/msgs/none"), "C:\\GT\\MSGS"},
      {"/", "C:\\GT\\MSGS"},
  };
  for (const Case& c : cases) {
    // The variable counts only after ResetDrives, so the two go together in each round.
    setenv("DOS_DRIVE_E", c.e.c_str(), 1);
    dos::ResetDrives();
    EXPECT_EQ(dos::CurrentDir(), c.dir) << c.e;
  }
  unsetenv("DOS_DRIVE_E");
  dos::ResetDrives();
}

TEST_F(PathsTest, WorkingDirectoryOnNoDriveHasNoCurrentDrive) {
  // The Linux root lies inside no mapped folder, so a relative path has nowhere to start, while a
  // path with its drive still works.
  ASSERT_EQ(chdir("/"), 0);
  dos::ResetDrives();
  EXPECT_EQ(dos::CurrentDrive(), 0);
  EXPECT_EQ(dos::ResolvePath("gt.cnf").error, dos::kInvalidDrive);
  EXPECT_TRUE(dos::ResolvePath("C:\\GT\\GT.CNF").exists);
}

TEST_F(PathsTest, DirectoryAndFileOperationsGiveDosCodes) {
  // An existing name is refused whether it is a directory or a file, while a missing parent gives
  // a code of its own.
  EXPECT_EQ(dos::MakeDir("C:\\GT"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDir("C:\\GT\\GT.CNF"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDir("C:\\no\\such"), dos::kPathNotFound);
  EXPECT_EQ(dos::MakeDir("C:\\GT_E_DIRS.ALL"), 0);  // made under its 8.3 cut
  EXPECT_TRUE(drives_.Exists('C', "GT_E_DIR.ALL"));
  EXPECT_FALSE(drives_.Exists('C', "GT_E_DIRS.ALL"));
  EXPECT_EQ(dos::MakeDir("C:\\gt_e_dir.all"), dos::kAccessDenied);  // one directory, as on DOS
  EXPECT_EQ(dos::MakeDir("C:\\A.B.C"), dos::kPathNotFound);
  EXPECT_EQ(dos::DeleteFile("C:\\GT\\missing"), dos::kFileNotFound);
  EXPECT_EQ(dos::DeleteFile("C:\\GT"), dos::kAccessDenied);
  EXPECT_EQ(dos::DeleteFile("c:\\gt\\gt.cnf"), 0);
  EXPECT_FALSE(drives_.Exists('C', "GT/GT.CNF"));
  // The exact spellings pick two different files, so the target exists and the rename is refused
  // instead of replacing it.
  EXPECT_EQ(dos::RenameFile("C:\\case\\a.txt", "C:\\case\\A.TXT"), dos::kAccessDenied);
  EXPECT_EQ(dos::RenameFile("C:\\case\\a.txt", "C:\\case\\b.txt"), 0);
  // The content "lower" shows that a.txt was moved and not A.TXT.
  EXPECT_EQ(drives_.Read('C', "case/b.txt"), "lower");
}

TEST(Drives, WithoutADriveMapCIsTheLinuxRoot) {
  // With no DOS_DRIVE_ variable left, C: falls back to the Linux root and the other letters stay
  // without a drive.
  for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
  dos::ResetDrives();
  EXPECT_EQ(dos::DriveRoot('C'), std::optional<std::string>("/"));
  EXPECT_FALSE(dos::DriveRoot('D'));
  EXPECT_EQ(dos::FullPath("C:\\tmp\\..\\etc"), "C:\\ETC");
  dos::ResetDrives();
}

TEST(Drives, AMappedDirectoryThatIsMissingIsNoDrive) {
  ScratchDrives drives("C");
  // The variable is set but its folder does not exist, which must give the same code as a letter
  // that is not on the map.
  setenv("DOS_DRIVE_M", "/nonexistent/drive/m", 1);
  dos::ResetDrives();
  EXPECT_FALSE(dos::DriveRoot('M'));
  EXPECT_EQ(dos::ResolvePath("M:\\x").error, dos::kInvalidDrive);
  unsetenv("DOS_DRIVE_M");
}

// Base and extension are compared separately, split at the last point, so a.b.txt has the
// extension txt. A question mark may stand for no character at the end of a part: zq and six marks
// match the 7 characters of ZQ12345, but not the 9 of ZQ1234567. F?X does not match F, since the X
// still needs a character.
TEST(Wildcards, DosRulesOnBaseAndExtension) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "GT.CNF", true},          {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},             {"*", "GT.CNF", false},  // no "." means an empty extension
      {"F*.E*", "f0001.e01", true},     {"F*.E*", "G0001.E01", false},
      {"zq??????.rrr", "ZQ123456.RRR", true}, {"zq??????.rrr", "ZQ12345.RRR", true},
      {"zq??????.rrr", "ZQ1234567.RRR", false}, {"F?X", "F", false},
      {"FZZZ?", "FZZZ", true},          {"*.TXT", "a.b.txt", true},
      {"GT.CNF", "gt.cnf", true},       {"A?C.D", "AXC.D", true},
      {"*.", "NOEXT", true},            {"*.", "GT.CNF", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class SearchTest : public ::testing::Test {
 protected:
  // Of these names DOS can hold F0001.E01, f0002.e01, FZZZ and the directory FDIR.E01. The others
  // break one naming rule or another and are there to be left out of the lists.
  SearchTest() : drives_("C") {
    for (const char* f : {"MAILIN/f0002.e01", "MAILIN/F0001.E01", "MAILIN/FZZZ", "MAILIN/.hidden",
                          "MAILIN/F\\9.E01", "MAILIN/F:8.E01", "MAILIN/F0003.E01.bak",
                          "MAILIN/F00000004.E01", "MAILIN/F0005.E011", "MAILIN/F 6.E01",
                          "MAILIN/.~F0007.E01.Ab12Cd"})
      drives_.Write('C', f, "data");
    drives_.MakeDir('C', "MAILIN/FDIR.E01");
  }
  // The names found, the same whether the search stats each entry or not.
  std::vector<std::string> Names(const char* pattern, std::uint8_t mask, int expectCode = 0) {
    // Indexed by whether the pass asked for names alone: 0 for full detail, 1 for names. Both
    // passes must give the expected code and the same list.
    std::vector<std::string> names[2];
    for (dos::FindDetail detail : {dos::FindDetail::Full, dos::FindDetail::Names}) {
      std::vector<dos::DirEntry> found;
      EXPECT_EQ(dos::FindFiles(pattern, mask, found, detail), expectCode) << pattern;
      for (const auto& e : found) names[detail == dos::FindDetail::Names].push_back(e.name);
    }
    EXPECT_EQ(names[0], names[1]) << pattern;
    return names[0];
  }
  ScratchDrives drives_;
};

TEST_F(SearchTest, MatchesComeInNameOrderAdmittedByTheMask) {
  using V = std::vector<std::string>;
  // Names DOS could not hold (longer than 8.3, a second point, a blank, "\"
  // or ":", a leading point like the layer's temporaries) are never listed:
  // a DOS path would open their 8.3 cut, another file or none.
  EXPECT_EQ(Names("C:\\MAILIN\\F*.E*", 0), (V{"F0001.E01", "f0002.e01"}));
  // The directory bit adds directories to the files; it does not limit the search to them.
  EXPECT_EQ(Names("C:\\mailin\\F*.E*", dos::kAttrDirectory),
            (V{"F0001.E01", "f0002.e01", "FDIR.E01"}));
  EXPECT_EQ(Names("C:\\MAILIN\\*.*", 0), (V{"F0001.E01", "f0002.e01", "FZZZ"}));
  EXPECT_EQ(Names("C:\\MAILIN\\*.*", dos::kAttrAnyFile),
            (V{"F0001.E01", "f0002.e01", "FDIR.E01", "FZZZ"}));
  // Looked up by its long name, a file is looked up by its 8.3 cut.
  EXPECT_EQ(Names("C:\\MAILIN\\F00000004.E01", 0, dos::kFileNotFound), V{});
  EXPECT_EQ(Names("C:\\MAILIN\\F0003.E01.bak", 0, dos::kFileNotFound), V{});
  // A pattern is cut as a name is: "F000*.E01XYZ" is "F000*.E01".
  EXPECT_EQ(Names("C:\\MAILIN\\F000*.E01XYZ", 0), (V{"F0001.E01", "f0002.e01"}));
  // A second point is refused even in a pattern, so this ends as a name that cannot exist, unlike
  // the pattern below that merely matches nothing.
  EXPECT_EQ(Names("C:\\MAILIN\\F*.E*.*", 0, dos::kFileNotFound), V{});
  EXPECT_EQ(Names("C:\\MAILIN\\fzzz", 0), (V{"FZZZ"}));
  // The directory exists, but a mask of 0 does not admit it, so even its exact name is not found.
  EXPECT_EQ(Names("C:\\MAILIN\\FDIR.E01", 0, dos::kFileNotFound), V{});
  // A valid pattern without a match gives kNoMoreFiles, a plain name without a match
  // kFileNotFound. A missing folder and a missing drive each keep their own code.
  EXPECT_EQ(Names("C:\\MAILIN\\X*.*", 0, dos::kNoMoreFiles), V{});
  EXPECT_EQ(Names("C:\\NOWHERE\\*.*", 0, dos::kPathNotFound), V{});
  EXPECT_EQ(Names("Q:\\*.*", 0, dos::kInvalidDrive), V{});
}

TEST_F(SearchTest, EntriesCarrySizeAndAttributes) {
  std::vector<dos::DirEntry> found;
  ASSERT_EQ(dos::FindFiles("C:\\MAILIN\\*.*", dos::kAttrAnyFile, found), 0);
  for (const auto& e : found) {
    if (e.name == "FDIR.E01") { EXPECT_TRUE(e.attr & dos::kAttrDirectory); }
    // Each file was written with the four bytes of "data".
    if (e.name == "FZZZ") { EXPECT_EQ(e.size, 4u); }
  }
}

// A link is told a file or a directory by what it points to, whichever
// detail the search gives; one that points nowhere is a file.
TEST_F(SearchTest, LinksAreWhatTheyPointTo) {
  const std::string in = drives_.Path('C', "MAILIN/");
  // The targets lie on the same drive, so none of these links is refused for leading off it.
  ASSERT_EQ(symlink((in + "FDIR.E01").c_str(), (in + "FLDIR.E01").c_str()), 0);
  ASSERT_EQ(symlink((in + "FZZZ").c_str(), (in + "FLFILE.E01").c_str()), 0);
  ASSERT_EQ(symlink((in + "NOWHERE").c_str(), (in + "FLNONE.E01").c_str()), 0);
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("C:\\MAILIN\\FL*.E*", 0), (V{"FLFILE.E01", "FLNONE.E01"}));
  // The link to a directory appears once directories are admitted, and the link to nothing is
  // listed with the files in both searches.
  EXPECT_EQ(Names("C:\\MAILIN\\FL*.E*", dos::kAttrDirectory),
            (V{"FLDIR.E01", "FLFILE.E01", "FLNONE.E01"}));
}

// DOS's name parser (the kernel's, which DOSBox follows): the base is cut
// to 8 characters and the extension to 3; a second point, a name without a
// base and the characters DOS keeps out of names are refused.
TEST(DosNames, EachComponentIsTakenAsItsEightThreeCut) {
  // LONGNAME12.TXTXX loses two characters from each part and becomes LONGNAME.TXT. The cut keeps
  // the case, drops a point at the end, lets wildcards through so that patterns can be cut too,
  // and accepts bytes above 127.
  struct Case {
    const char* component;
    const char* cut;  // nullptr: refused
  } cases[] = {
      {"GT_E_DIRS.ALL", "GT_E_DIR.ALL"}, {"gt_e_dir.all", "gt_e_dir.all"},
      {"LONGNAME12.TXTXX", "LONGNAME.TXT"}, {"GTNET.LOG", "GTNET.LOG"},
      {"NAME.", "NAME"},                 {"README", "README"},
      {"VERYLONGNAME", "VERYLONG"},      {"zq??????.rrr", "zq??????.rrr"},
      {"*.*", "*.*"},                    {"\xE9t\xE9.txt", "\xE9t\xE9.txt"},
      {"a.b.c", nullptr},                {"bullet1.bbs.cbs", nullptr},
      {"NAME..", nullptr},               {".hidden", nullptr},
      {".~GCONSOL.CTL.Ab12Cd", nullptr}, {"a b", nullptr},
      {"a+b", nullptr},                  {"a;b", nullptr},
      {"x:y", nullptr},                  {"a|b", nullptr},
      {"tab\t", nullptr},
  };
  for (const auto& c : cases) {
    auto cut = dos::CutToDosName(c.component);
    if (c.cut == nullptr) {
      EXPECT_FALSE(cut) << c.component;
    } else {
      EXPECT_EQ(cut.value_or("(refused)"), c.cut) << c.component;
    }
  }
}

// Stricter than the cut: a name must already have its DOS form. GT_E_DIRS.ALL and "NAME." can both
// be cut, and F*.E01 can serve as a pattern, but none of them is a DOS name. 12345678.123 is
// exactly at both limits, and 123456789 is one character over.
TEST(DosNames, OnlyNamesDosCouldHoldAreDosNames) {
  struct Case {
    const char* name;
    bool dos;
  } cases[] = {
      {"GT_E_DIR.ALL", true},   {"gt_e_dir.all", true},   {"F0001.E01", true},
      {"FZZZ", true},           {"A", true},              {"12345678.123", true},
      {"~GCONS~1.AB1", true},   {"\xE9t\xE9.txt", true},  {"GT_E_DIRS.ALL", false},
      {"123456789", false},     {"A.1234", false},        {"a.b.c", false},
      {"NAME.", false},         {".hidden", false},       {".~GCONSOL.CTL.Ab12Cd", false},
      {"a b", false},           {"F*.E01", false},        {"F?.E01", false},
      {"F\\9.E01", false},      {"F:8.E01", false},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::IsDosName(c.name), c.dos) << c.name;
}

TEST_F(PathsTest, LongAndRefusedNamesResolveAsDosResolvesThem) {
  // The cut folder and the long one stand side by side, each with a subfolder of its own, so the
  // results show which of them a path enters.
  drives_.MakeDir('C', "gt_e_dir.all/lnkhold");
  drives_.MakeDir('C', "GT_E_DIRS.ALL/gtlogs");  // left by a layer that kept long names
  // The long spelling leads to the cut folder, so gtlogs counts as missing although it is there
  // under the long name. A refused name gives kFileNotFound as the last part and kPathNotFound as
  // a folder, and a trailing backslash makes it a folder. The DOS path then stops at the refused
  // folder: C:\a.b.c\x gives C:\A.B.C.
  ExpectResolves({
      {"C:\\GT_E_DIRS.ALL\\lnkhold", 0, "C:\\GT_E_DIR.ALL\\LNKHOLD", "gt_e_dir.all/lnkhold", true},
      {"C:\\GT_E_DIR.ALL", 0, "C:\\GT_E_DIR.ALL", "gt_e_dir.all", true},
      {"C:\\GT_E_DIRS.ALL\\gtlogs", 0, "C:\\GT_E_DIR.ALL\\GTLOGS", "gt_e_dir.all/gtlogs", false},
      {"C:\\GT\\LONGNAME12.TXTXX", 0, "C:\\GT\\LONGNAME.TXT", "GT/LONGNAME.TXT", false},
      {"C:\\GT\\bullet1.bbs.cbs", dos::kFileNotFound, "C:\\GT\\BULLET1.BBS.CBS", nullptr, false},
      {"C:\\a.b.c\\x", dos::kPathNotFound, "C:\\A.B.C", nullptr, false},
      {"C:\\a.b.c\\", dos::kPathNotFound, "C:\\A.B.C", nullptr, false},
      {"C:\\GT\\.hidden", dos::kFileNotFound, "C:\\GT\\.HIDDEN", nullptr, false},
  });
  // What DOS refuses is neither made nor opened.
  EXPECT_EQ(dos::MakeDir("C:\\x.y.z"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDir("C:\\x.y.z"), dos::kPathNotFound);
  EXPECT_EQ(dos::DeleteFile("C:\\GT\\a.b.c"), dos::kFileNotFound);
  EXPECT_FALSE(drives_.Exists('C', "x.y.z"));
}

TEST_F(PathsTest, AWorkingDirectoryDosCannotNameLiesOnNoDrive) {
  // The folder is inside that of C:, but DOS refuses a blank in a name, so no DOS path could spell
  // the working directory.
  drives_.MakeDir('C', "Long Folder Name");
  ASSERT_EQ(chdir(drives_.Path('C', "Long Folder Name").c_str()), 0);
  dos::ResetDrives();
  EXPECT_EQ(dos::CurrentDrive(), 0);
  EXPECT_EQ(dos::ResolvePath("gt.cnf").error, dos::kInvalidDrive);
}

class LongNamesTest : public ::testing::Test {
 protected:
  LongNamesTest() : drives_("C") {}
  // Looks up the exact Linux spelling without the layer, which would cut a long name and so find
  // the other folder.
  bool Has(const std::string& rel) { return std::filesystem::exists(drives_.Path('C', rel)); }
  ScratchDrives drives_;
};

TEST_F(LongNamesTest, ALongNamedFolderAloneIsRenamedToItsCut) {
  drives_.Write('C', "GT_E_DIRS.ALL/gtlogs/1l.zip", "PK1");
  drives_.Write('C', "GT_E_DIRS.ALL/logsave/1.zip", "PKu");
  // Asked by the long name, the lookup still finds the folder on the disk. Nothing bears the cut
  // name yet, so there is nothing to merge with.
  EXPECT_EQ(dos::LongNamedDirs("C:\\GT_E_DIRS.ALL").size(), 1u);
  EXPECT_EQ(dos::AdoptLongNamedDirs("C:\\GT_E_DIRS.ALL"), 0u);
  EXPECT_EQ(drives_.Read('C', "GT_E_DIR.ALL/gtlogs/1l.zip"), "PK1");
  EXPECT_EQ(drives_.Read('C', "GT_E_DIR.ALL/logsave/1.zip"), "PKu");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL"));
  EXPECT_TRUE(dos::LongNamedDirs("C:\\GT_E_DIRS.ALL").empty());
  EXPECT_EQ(dos::AdoptLongNamedDirs("C:\\GT_E_DIRS.ALL"), 0u);  // nothing left to do
}

// The cut folder has a 1l.zip of its own, so the incoming one must stay where it is. LNKHOLD and
// lnkhold differ in case alone and count as one folder when merging.
TEST_F(LongNamesTest, ALongNamedFolderIsMergedAndNothingIsReplaced) {
  // linkstat's backup folder was always 8.3; logsave's archives were not.
  drives_.Write('C', "gt_e_dir.all/lnkhold/gconsol.bbk", "backup");
  drives_.Write('C', "gt_e_dir.all/gtlogs/1l.zip", "DOS years");
  drives_.Write('C', "GT_E_DIRS.ALL/gtlogs/1l.zip", "Linux years");
  drives_.Write('C', "GT_E_DIRS.ALL/gtlogs/2l.zip", "PK2");
  drives_.Write('C', "GT_E_DIRS.ALL/netlogs/1n.zip", "PKn");
  drives_.Write('C', "GT_E_DIRS.ALL/LNKHOLD/other.bbk", "other");
  // The result is the number of files that could not be moved, here the one 1l.zip.
  EXPECT_EQ(dos::AdoptLongNamedDirs("C:\\gt_e_dirs.all"), 1u);
  EXPECT_EQ(drives_.Read('C', "gt_e_dir.all/lnkhold/gconsol.bbk"), "backup");
  EXPECT_EQ(drives_.Read('C', "gt_e_dir.all/lnkhold/other.bbk"), "other");
  EXPECT_EQ(drives_.Read('C', "gt_e_dir.all/gtlogs/1l.zip"), "DOS years");
  EXPECT_EQ(drives_.Read('C', "gt_e_dir.all/gtlogs/2l.zip"), "PK2");
  EXPECT_EQ(drives_.Read('C', "gt_e_dir.all/netlogs/1n.zip"), "PKn");
  // The one file that would have replaced another stays under the long name.
  EXPECT_EQ(drives_.Read('C', "GT_E_DIRS.ALL/gtlogs/1l.zip"), "Linux years");
  // Subfolders emptied by the move are removed.
  EXPECT_FALSE(Has("GT_E_DIRS.ALL/netlogs"));
  EXPECT_FALSE(Has("GT_E_DIRS.ALL/LNKHOLD"));
  // The long folder is still reported because a file remains in it, so a later run can see that
  // something is left over.
  EXPECT_EQ(dos::LongNamedDirs("C:\\GT_E_DIR.ALL"),
            (std::vector<std::string>{drives_.Path('C', "GT_E_DIRS.ALL")}));
}

TEST_F(LongNamesTest, AFileInTheWayKeepsTheLongFolder) {
  // The cut name belongs to a file, so there is no folder to move into. One file is reported as
  // left behind, and both files keep their content.
  drives_.Write('C', "GT_E_DIR.ALL", "a file");
  drives_.Write('C', "GT_E_DIRS.ALL/gtlogs/1l.zip", "PK1");
  EXPECT_EQ(dos::AdoptLongNamedDirs("C:\\GT_E_DIRS.ALL"), 1u);
  EXPECT_EQ(drives_.Read('C', "GT_E_DIR.ALL"), "a file");
  EXPECT_EQ(drives_.Read('C', "GT_E_DIRS.ALL/gtlogs/1l.zip"), "PK1");
}

TEST(DriveFault, NamesTheLinuxPathTriedAndTheDriveMap) {
  ScratchDrives drives("C");
  setenv("DOS_DRIVE_M", "/nonexistent/drive/m", 1);
  dos::ResetDrives();
  // Empty before a lookup has failed for want of a drive; each failure below then puts its own
  // text here.
  EXPECT_EQ(dos::DriveFault(), "");
  EXPECT_EQ(dos::ResolvePath("M:\\GT\\gt.cnf").error, dos::kInvalidDrive);
  // Mapped drives are listed in letter order, and one whose folder is absent is marked missing.
  // The closing bracket belongs to the one opened in the messages that use this text.
  const std::string map = "drive map: C: " + drives.Path('C') + ", M: /nonexistent/drive/m missing)";
  EXPECT_EQ(dos::DriveFault(), "M:\\GT\\gt.cnf is on no drive: /nonexistent/drive/m/GT/gt.cnf "
                               "not tried: DOS_DRIVE_M=/nonexistent/drive/m is no directory (" +
                                   map);
  // A path without a backslash after the colon is still joined to the folder of the drive when the
  // path that would have been tried is named.
  EXPECT_EQ(dos::ResolvePath("M:GT\\x").error, dos::kInvalidDrive);
  // The part compared is exactly 60 characters long: 6 for the path, 17 for the words after it, 25
  // for the Linux path and 12 for the rest.
  EXPECT_EQ(dos::DriveFault().substr(0, 60),
            "M:GT\\x is on no drive: /nonexistent/drive/m/GT/x not tried: ");
  EXPECT_EQ(dos::ResolvePath("Q:x").error, dos::kInvalidDrive);
  // No variable exists for Q:, so there is no Linux path to name and the message gives the
  // variable to set instead.
  EXPECT_EQ(dos::DriveFault(), "Q:x is on no drive: DOS_DRIVE_Q is not set (" + map);
  unsetenv("DOS_DRIVE_M");
  // A path without a drive fails for another reason, and the text then names the working
  // directory.
  ASSERT_EQ(chdir("/"), 0);
  dos::ResetDrives();
  EXPECT_EQ(dos::ResolvePath("gt.cnf").error, dos::kInvalidDrive);
  EXPECT_EQ(dos::DriveFault(), "gt.cnf is on no drive: the working directory / lies on no drive "
                               "(drive map: C: " + drives.Path('C') + ")");
}

}  // namespace

// Symbolic links on a drive: followed while they stay in the drive's
// directory, refused (5) where they lead off it, unless DOS_WIDE_LINKS=1.
class LinksTest : public ::testing::Test {
 protected:
  // The links cover both sides of the rule: targets on the drive and off it, present and missing,
  // absolute and relative. The drive folders lie side by side, so ../D leads from C: to D:. The
  // last link names itself and can never be followed to an end.
  LinksTest() : drives_("CD") {
    drives_.Write('C', "real/file.txt", "inside\r\n");
    drives_.Write('D', "secret.txt", "outside\r\n");
    drives_.MakeDir('D', "dir");
    Link("real/file.txt", "in.txt");
    Link("real", "indir");
    Link(drives_.Path('D', "secret.txt"), "out.txt");
    Link(drives_.Path('D', "dir"), "outdir");
    Link("../D/secret.txt", "up.txt");  // relative, and off the drive
    Link("real/missing.txt", "dangin.txt");
    Link(drives_.Path('D', "missing.txt"), "dangout.txt");
    Link("loop.txt", "loop.txt");
    // A value inherited from the caller's environment would turn the refusals around. It is
    // removed before ResetDrives, which makes the change count.
    unsetenv("DOS_WIDE_LINKS");
    dos::ResetDrives();
  }
  ~LinksTest() override {
    // Runs while the scratch drives still exist, since members are destroyed after this body. It
    // undoes the setting for tests that turn wide links on.
    unsetenv("DOS_WIDE_LINKS");
    dos::ResetDrives();
  }
  // symlink does not ask whether the target exists, which is what lets the dangling links and the
  // loop be made.
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), drives_.Path('C', name).c_str()), 0) << name;
  }
  // Looks at the entry itself, so it tells a link that was kept from a plain file put in its
  // place.
  bool IsLink(const std::string& name) {
    return std::filesystem::is_symlink(drives_.Path('C', name));
  }
  ScratchDrives drives_;
};

TEST_F(LinksTest, ALinkIsFollowedOnlyWhileItStaysOnTheDrive) {
  struct Case {
    const char* path;
    int error;
    bool exists;
  };
  // A refused link also reports that it does not exist. INDIR\NEW.TXT passes through a link on the
  // drive and may be made there, while the loop is refused like a link that leads off.
  const Case cases[] = {
      {"C:\\IN.TXT", 0, true},
      {"C:\\INDIR\\FILE.TXT", 0, true},
      {"C:\\INDIR\\NEW.TXT", 0, false},
      {"C:\\DANGIN.TXT", 0, true},  // the entry is there; what it names is to be made
      {"C:\\OUT.TXT", dos::kAccessDenied, false},
      {"C:\\OUTDIR", dos::kAccessDenied, false},
      {"C:\\OUTDIR\\NEW.TXT", dos::kAccessDenied, false},
      {"C:\\UP.TXT", dos::kAccessDenied, false},
      {"C:\\DANGOUT.TXT", dos::kAccessDenied, false},
      {"C:\\LOOP.TXT", dos::kAccessDenied, false},
      {"C:\\REAL\\FILE.TXT", 0, true},
  };
  for (const Case& c : cases) {
    const dos::ResolvedPath p = dos::ResolvePath(c.path);
    EXPECT_EQ(p.error, c.error) << c.path;
    EXPECT_EQ(p.exists, c.exists) << c.path;
    // Each failing row of this table is a link refused for leaving the drive, so the flag and the
    // error must agree.
    EXPECT_EQ(p.leavesDrive, c.error != 0) << c.path;
    dos::FolderListing listing;
    ExpectSameResolution(dos::ResolvePath(c.path, listing), p, c.path);
    // The listing was just used for the capital spelling; the small one must now get its own
    // answer from it, including the refusal.
    ExpectSameResolution(dos::ResolvePath(dos::Lower(c.path), listing), dos::ResolvePath(dos::Lower(c.path)),
                         dos::Lower(c.path));
    dos::FolderListings listings;
    ExpectSameResolution(dos::ResolvePath(dos::Lower(c.path), listings), dos::ResolvePath(dos::Lower(c.path)),
                         dos::Lower(c.path));
    ExpectSameResolution(dos::ResolvePath(c.path, listings), p, c.path);
  }
  // The sysop's choice: every link is followed.
  setenv("DOS_WIDE_LINKS", "1", 1);
  dos::ResetDrives();
  EXPECT_EQ(dos::ResolvePath("C:\\OUT.TXT").error, 0);
  EXPECT_EQ(dos::ReadFileBytes("C:\\OUTDIR\\..\\OUT.TXT", "Test").size(), 9u);
  // Any other value keeps links on the drive.
  setenv("DOS_WIDE_LINKS", "yes", 1);
  dos::ResetDrives();
  EXPECT_EQ(dos::ResolvePath("C:\\OUT.TXT").error, dos::kAccessDenied);
}

TEST_F(LinksTest, EveryEntryOfTheLayerRefusesALinkOffTheDrive) {
  using dos::testing::ErrorCodeOf;
  // These calls report a refusal by throwing, so they run through ErrorCodeOf. Those that would
  // make a file count too: a refusal must come before anything is created outside.
  const std::pair<const char*, std::function<void()>> refusals[] = {
      {"read", [] { dos::ReadFileBytes("C:\\OUT.TXT", "Test"); }},
      {"text", [] { dos::TextReader("C:\\UP.TXT", "Test"); }},
      {"record", [] { dos::RecordFile("C:\\OUT.TXT", dos::RecordFile::Mode::ReadWrite, "Test"); }},
      {"append", [] { dos::AppendFile("C:\\OUT.TXT", "Test"); }},
      {"append new", [] { dos::AppendFile("C:\\DANGOUT.TXT", "Test"); }},
      {"append in dir", [] { dos::AppendFile("C:\\OUTDIR\\NEW.TXT", "Test"); }},
      {"rewrite", [] { dos::FileRewrite("C:\\OUT.TXT", "Test"); }},
      {"size", [] { dos::FileSize("C:\\OUT.TXT", "Test"); }},
      {"lock", [] { dos::FileLock("C:\\OUT.TXT", "Test"); }},
      {"directory lock", [] { dos::DirectoryLock("C:\\OUTDIR\\", "Test"); }},
  };
  for (const auto& [what, call] : refusals) EXPECT_EQ(ErrorCodeOf(call), dos::kAccessDenied) << what;
  std::uint32_t stamp = 0;
  EXPECT_EQ(dos::GetFileStamp("C:\\OUT.TXT", stamp), dos::kAccessDenied);
  EXPECT_EQ(dos::SetFileStamp("C:\\OUT.TXT", 0), dos::kAccessDenied);
  EXPECT_EQ(dos::DeleteFile("C:\\OUT.TXT"), dos::kAccessDenied);
  // A rename is refused on either side, whether the link off the drive is its source or lies on
  // the way to its target.
  EXPECT_EQ(dos::RenameFile("C:\\OUT.TXT", "C:\\MOVED.TXT"), dos::kAccessDenied);
  EXPECT_EQ(dos::RenameFile("C:\\REAL\\FILE.TXT", "C:\\OUTDIR\\FILE.TXT"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDir("C:\\OUTDIR\\SUB"), dos::kAccessDenied);
  EXPECT_EQ(dos::ChangeDir("C:\\OUTDIR"), dos::kAccessDenied);
  // These two questions have no code to return, so a refused link looks like a file that is not
  // there.
  EXPECT_FALSE(dos::PathExists("C:\\OUT.TXT"));
  EXPECT_EQ(dos::FindProgramAt("C:\\OUT.TXT"), "");
  // Nothing outside was touched.
  EXPECT_EQ(drives_.Read('D', "secret.txt"), "outside\r\n");
  EXPECT_FALSE(drives_.Exists('D', "missing.txt"));
  EXPECT_FALSE(drives_.Exists('D', "dir/NEW.TXT"));
  EXPECT_FALSE(drives_.Exists('D', "dir/SUB"));
  EXPECT_FALSE(drives_.Exists('D', "dir/FILE.TXT"));
}

TEST_F(LinksTest, ASearchDoesNotSeeWhatALinkOffTheDriveNames) {
  std::vector<dos::DirEntry> found;
  for (auto detail : {dos::FindDetail::Full, dos::FindDetail::Names}) {
    // The vector still holds the first pass's entries when the second begins, so the exact list
    // below also requires FindFiles to replace them.
    ASSERT_EQ(dos::FindFiles("C:\\*.TXT", 0, found, detail), 0);
    std::vector<std::string> names;
    for (const auto& e : found) names.push_back(e.name);
    // dangin.txt names a file still to be made on the drive: listed as before.
    EXPECT_EQ(names, (std::vector<std::string>{"dangin.txt", "in.txt"}));
  }
  // A search answers as if the link were absent, where ResolvePath says kAccessDenied for the same
  // name.
  EXPECT_EQ(dos::FindFiles("C:\\OUT.TXT", 0, found), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFiles("C:\\OUTDIR\\*.*", 0, found), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFiles("C:\\INDIR\\*.TXT", 0, found), 0);
  // missing.txt has not been made yet, so file.txt is alone in the folder behind the link.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "file.txt");
}

TEST_F(LinksTest, ALinkOnTheDriveIsFollowedAndARewriteKeepsIt) {
  const dos::Bytes read = dos::ReadFileBytes("C:\\IN.TXT", "Test");
  EXPECT_EQ(std::string(read.begin(), read.end()), "inside\r\n");
  {
    // The new content must take the place of the file the link names. Renaming it onto in.txt
    // itself would turn the link into a plain file and leave real/file.txt as it was.
    dos::FileRewrite f("C:\\IN.TXT", "Test");
    f.WriteLine("rewritten");
    f.Commit();
  }
  EXPECT_TRUE(IsLink("in.txt"));
  EXPECT_EQ(drives_.Read('C', "real/file.txt"), "rewritten\r\n");
  {
    // The target does not exist, so the append has to create real/missing.txt through the link.
    dos::AppendFile f("C:\\DANGIN.TXT", "Test");
    f.WriteLine("made");
    f.Close();
  }
  EXPECT_TRUE(IsLink("dangin.txt"));
  EXPECT_EQ(drives_.Read('C', "real/missing.txt"), "made\r\n");
  {
    // The target now exists, so this rewrite replaces a file that the append had made.
    dos::FileRewrite f("C:\\DANGIN.TXT", "Test");
    f.WriteLine("again");
    f.Commit();
  }
  EXPECT_TRUE(IsLink("dangin.txt"));
  EXPECT_EQ(drives_.Read('C', "real/missing.txt"), "again\r\n");
  // No temporary stayed, beside the link or the file.
  for (const char* dir : {"", "real"})
    for (const auto& e : std::filesystem::directory_iterator(drives_.Path('C', dir)))
      EXPECT_NE(e.path().filename().string().substr(0, 2), ".~") << e.path();
  EXPECT_EQ(dos::SetFileStamp("C:\\IN.TXT", 0x3B904E00), 0);
  std::uint32_t stamp = 0;
  // Set through the link and read by the file's own path, so the stamp must have reached the
  // target.
  EXPECT_EQ(dos::GetFileStamp("C:\\REAL\\FILE.TXT", stamp), 0);
  EXPECT_EQ(stamp, 0x3B904E00u);
}

TEST_F(LinksTest, ADriveWhoseRootIsALinkKeepsItsOwnLinks) {
  // The root of E: is a link, lying on D:, to the folder of C:. Whether a target stays on the
  // drive must be judged by where the root really leads, or even IN.TXT would seem to lie off it.
  const std::string root = drives_.Path('D', "croot");
  ASSERT_EQ(::symlink(drives_.Path('C').c_str(), root.c_str()), 0);
  setenv("DOS_DRIVE_E", root.c_str(), 1);
  dos::ResetDrives();
  EXPECT_EQ(dos::ResolvePath("E:\\IN.TXT").error, 0);
  EXPECT_EQ(dos::ResolvePath("E:\\INDIR\\FILE.TXT").error, 0);
  EXPECT_EQ(dos::ResolvePath("E:\\OUT.TXT").error, dos::kAccessDenied);
  unsetenv("DOS_DRIVE_E");
  dos::ResetDrives();
}

TEST(FolderReads, AFolderThatCannotBeReadStopsEveryLookupThatNeedsIt) {
  using dos::testing::ErrorCodeOf;
  ScratchDrives drives("C");
  drives.Write('C', "GT/user.bbs", "host's");
  drives.Write('C', "GT/gt.cnf", "cnf");
  drives.MakeDir('C', "GT_E_DIRS.ALL");
  // Each spelling below differs from the file's, so only a read of the
  // folder can tell the name is there.
  const std::pair<const char*, std::function<int()>> lookups[] = {
      {"resolve", [] { return dos::ResolvePath("C:\\GT\\USER.BBS").error; }},
      {"folder on the way", [] { return dos::ResolvePath("C:\\gt\\GT.CNF").error; }},
      {"search", [] {
         // FindFiles returns its code, so it needs no wrapper; the calls below that throw are
         // turned into codes by ErrorCodeOf.
         std::vector<dos::DirEntry> found;
         return dos::FindFiles("C:\\GT\\*.*", dos::kAttrAnyFile, found);
       }},
      {"search a name", [] {
         std::vector<dos::DirEntry> found;
         return dos::FindFiles("C:\\GT\\USER.BBS", dos::kAttrAnyFile, found);
       }},
      {"exists", [] { return ErrorCodeOf([] { dos::PathExists("C:\\GT\\USER.BBS"); }); }},
      {"append", [] { return ErrorCodeOf([] { dos::AppendFile("C:\\GT\\USER.BBS", "T"); }); }},
      {"rewrite", [] { return ErrorCodeOf([] { dos::FileRewrite("C:\\GT\\gt.cnf", "T"); }); }},
      {"delete", [] { return dos::DeleteFile("C:\\GT\\USER.BBS"); }},
      {"rename onto", [] { return dos::RenameFile("C:\\GT\\gt.cnf", "C:\\GT\\USER.BBS"); }},
      {"make folder", [] { return dos::MakeDir("C:\\GT\\USER.BBS"); }},
      {"stamp", [] { return dos::SetFileStamp("C:\\GT\\USER.BBS", 0); }},
      {"program", [] { return ErrorCodeOf([] { dos::FindProgramAt("C:\\GT\\USER.BBS"); }); }},
      {"long names", [] { return ErrorCodeOf([] { dos::LongNamedDirs("C:\\GT_E_DIR.ALL"); }); }},
  };
  // The sanitizer's type check of a caught error reads the process's maps
  // the first time: done here, while it can.
  EXPECT_EQ(ErrorCodeOf([] { dos::RuntimeError(dos::kTooManyOpenFiles, "Test"); }), 4);
  // Codes are gathered while descriptors are short and compared after the limit has ended, so that
  // reporting a failure does not itself need a descriptor.
  std::vector<int> codes;
  {
    // While this object lives no folder can be opened. A lookup must then say kTooManyOpenFiles,
    // not that the name is missing.
    dos::testing::NoFreeDescriptors limit;
    for (const auto& lookup : lookups) codes.push_back(lookup.second());
  }
  for (std::size_t i = 0; i < codes.size(); ++i)
    EXPECT_EQ(codes[i], dos::kTooManyOpenFiles) << lookups[i].first;
  // Nothing was made beside the host's file, nothing renamed over it.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drives.Path('C', "GT")))
    names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order.
  std::sort(names.begin(), names.end());
  // Had an unread folder been taken for an empty one, the append would have made a second USER.BBS
  // beside user.bbs, and the rename would have gone through.
  EXPECT_EQ(names, (std::vector<std::string>{"gt.cnf", "user.bbs"}));
  // With descriptors to spare the same lookups find the files.
  EXPECT_TRUE(dos::PathExists("C:\\GT\\USER.BBS"));
  // Shows that the failures above came from the shortage and not from the paths.
  EXPECT_EQ(dos::ResolvePath("C:\\gt\\GT.CNF").error, 0);
}
