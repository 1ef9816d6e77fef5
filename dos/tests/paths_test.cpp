#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ScratchDrives;

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() : drives_("CD") {
    drives_.Write('C', "GT/GT.CNF", "x");
    drives_.Write('C', "GT/msgs/message.ctl", "");
    drives_.Write('C', "case/a.txt", "lower");
    drives_.Write('C', "case/A.TXT", "upper");
    drives_.MakeDir('D', "MAILOUT");
  }
  ScratchDrives drives_;
};

TEST_F(PathsTest, ResolvesOnTheDriveMapIgnoringCase) {
  struct Case {
    const char* path;
    int error;
    const char* dosPath;
    const char* linuxRel;  // below drive C: unless it starts with D:
    bool exists;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    dos::ResolvedPath p = dos::ResolvePath(c.path);
    EXPECT_EQ(p.error, c.error) << c.path;
    EXPECT_EQ(p.dosPath, c.dosPath) << c.path;
    EXPECT_EQ(p.exists, c.exists) << c.path;
    if (c.linuxRel) { EXPECT_EQ(p.linuxPath, drives_.Path('C', c.linuxRel)) << c.path; }
  }
  dos::ResolvedPath d = dos::ResolvePath("D:\\");
  EXPECT_TRUE(d.exists && d.isDirectory);
  EXPECT_EQ(d.dosPath, "D:\\");
}

TEST_F(PathsTest, EachDriveKeepsItsCurrentDirectory) {
  EXPECT_EQ(dos::CurrentDrive(), 'C');
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  ASSERT_EQ(dos::ChangeDir("gt"), 0);
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), drives_.Path('C', "GT"));  // child programs start there

  ASSERT_EQ(dos::ChangeDir("D:\\mailout"), 0);  // a drive in the path changes the drive
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDir('C'), "C:\\GT");
  EXPECT_EQ(dos::ResolvePath("C:gt.cnf").dosPath, "C:\\GT\\GT.CNF");
  ASSERT_EQ(dos::ChangeDrive('C'), 0);
  EXPECT_EQ(dos::FullPath("msgs"), "C:\\GT\\MSGS");

  EXPECT_EQ(dos::ChangeDir("C:\\GT\\GT.CNF"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDir("C:\\none"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDrive('Q'), dos::kInvalidDrive);
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
}

TEST_F(PathsTest, WorkingDirectoryOnNoDriveHasNoCurrentDrive) {
  ASSERT_EQ(chdir("/"), 0);
  dos::ResetDrives();
  EXPECT_EQ(dos::CurrentDrive(), 0);
  EXPECT_EQ(dos::ResolvePath("gt.cnf").error, dos::kInvalidDrive);
  EXPECT_TRUE(dos::ResolvePath("C:\\GT\\GT.CNF").exists);
}

TEST_F(PathsTest, DirectoryAndFileOperationsGiveDosCodes) {
  EXPECT_EQ(dos::MakeDir("C:\\GT"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDir("C:\\GT\\GT.CNF"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDir("C:\\no\\such"), dos::kPathNotFound);
  EXPECT_EQ(dos::MakeDir("C:\\GT_E_DIRS.ALL"), 0);
  EXPECT_TRUE(drives_.Exists('C', "GT_E_DIRS.ALL"));
  EXPECT_EQ(dos::DeleteFile("C:\\GT\\missing"), dos::kFileNotFound);
  EXPECT_EQ(dos::DeleteFile("C:\\GT"), dos::kAccessDenied);
  EXPECT_EQ(dos::DeleteFile("c:\\gt\\gt.cnf"), 0);
  EXPECT_FALSE(drives_.Exists('C', "GT/GT.CNF"));
  EXPECT_EQ(dos::RenameFile("C:\\case\\a.txt", "C:\\case\\A.TXT"), dos::kAccessDenied);
  EXPECT_EQ(dos::RenameFile("C:\\case\\a.txt", "C:\\case\\b.txt"), 0);
  EXPECT_EQ(drives_.Read('C', "case/b.txt"), "lower");
}

TEST(Drives, WithoutADriveMapCIsTheLinuxRoot) {
  for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
  dos::ResetDrives();
  EXPECT_EQ(dos::DriveRoot('C'), std::optional<std::string>("/"));
  EXPECT_FALSE(dos::DriveRoot('D'));
  EXPECT_EQ(dos::FullPath("C:\\tmp\\..\\etc"), "C:\\ETC");
  dos::ResetDrives();
}

TEST(Drives, AMappedDirectoryThatIsMissingIsNoDrive) {
  ScratchDrives drives("C");
  setenv("DOS_DRIVE_M", "/nonexistent/drive/m", 1);
  dos::ResetDrives();
  EXPECT_FALSE(dos::DriveRoot('M'));
  EXPECT_EQ(dos::ResolvePath("M:\\x").error, dos::kInvalidDrive);
  unsetenv("DOS_DRIVE_M");
}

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
  SearchTest() : drives_("C") {
    for (const char* f : {"MAILIN/f0002.e01", "MAILIN/F0001.E01", "MAILIN/FZZZ", "MAILIN/.hidden",
                          "MAILIN/F\\9.E01", "MAILIN/F:8.E01"})
      drives_.Write('C', f, "data");
    drives_.MakeDir('C', "MAILIN/FDIR.E01");
  }
  std::vector<std::string> Names(const char* pattern, std::uint8_t mask, int expectCode = 0) {
    std::vector<dos::DirEntry> found;
    EXPECT_EQ(dos::FindFiles(pattern, mask, found), expectCode) << pattern;
    std::vector<std::string> names;
    for (const auto& e : found) names.push_back(e.name);
    return names;
  }
  ScratchDrives drives_;
};

TEST_F(SearchTest, MatchesComeInNameOrderAdmittedByTheMask) {
  using V = std::vector<std::string>;
  // Names a DOS path cannot spell ("F\9.E01", "F:8.E01") are never listed.
  EXPECT_EQ(Names("C:\\MAILIN\\F*.E*", 0), (V{"F0001.E01", "f0002.e01"}));
  EXPECT_EQ(Names("C:\\mailin\\F*.E*", dos::kAttrDirectory),
            (V{"F0001.E01", "f0002.e01", "FDIR.E01"}));
  EXPECT_EQ(Names("C:\\MAILIN\\*.*", 0), (V{"F0001.E01", "f0002.e01", "FZZZ"}));
  EXPECT_EQ(Names("C:\\MAILIN\\*.*", dos::kAttrAnyFile),
            (V{".hidden", "F0001.E01", "f0002.e01", "FDIR.E01", "FZZZ"}));
  EXPECT_EQ(Names("C:\\MAILIN\\fzzz", 0), (V{"FZZZ"}));
  EXPECT_EQ(Names("C:\\MAILIN\\FDIR.E01", 0, dos::kFileNotFound), V{});
  EXPECT_EQ(Names("C:\\MAILIN\\X*.*", 0, dos::kNoMoreFiles), V{});
  EXPECT_EQ(Names("C:\\NOWHERE\\*.*", 0, dos::kPathNotFound), V{});
  EXPECT_EQ(Names("Q:\\*.*", 0, dos::kInvalidDrive), V{});
}

TEST_F(SearchTest, EntriesCarrySizeAndAttributes) {
  std::vector<dos::DirEntry> found;
  ASSERT_EQ(dos::FindFiles("C:\\MAILIN\\*.*", dos::kAttrAnyFile, found), 0);
  for (const auto& e : found) {
    if (e.name == "FDIR.E01") { EXPECT_TRUE(e.attr & dos::kAttrDirectory); }
    if (e.name == ".hidden") { EXPECT_TRUE(e.attr & dos::kAttrHidden); }
    if (e.name == "FZZZ") { EXPECT_EQ(e.size, 4u); }
  }
}

}  // namespace
