// The launcher: the program search, the three runners with their halts, and
// the backup directories. Children are copies of a probe that records how it
// was run.
#include "hostlib/launcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/drives.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::FakeConsole;
using dos::testing::ScratchDrives;

namespace fs = std::filesystem;

std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Drives C: and D: on a scratch tree; C:\GT is current.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    for (const char* d : {"GT", "DOS", "BIN"}) drives_.MakeDir('C', d);
    drives_.MakeDir('D', "X");
    ::unsetenv("COMSPEC");
    ::setenv("PATH", "C:\\DOS;C:\\BIN\\;D:\\X", 1);
    ASSERT_EQ(dos::ChangeDir("C:\\GT"), 0);
    host::ResetHostConfig();
    host::RecordStartDir();
  }
  void TearDown() override {
    ::unsetenv("COMSPEC");
    ::setenv("PATH", savedPath_.c_str(), 1);
  }
  // A Linux path below the tree: "c/GT/X.EXE" is X.EXE in C:\GT.
  std::string At(const std::string& rel) const {
    return drives_.Path(static_cast<char>(std::toupper(static_cast<unsigned char>(rel[0]))),
                        rel.substr(2));
  }
  // A copy of the probe at a path below the tree.
  std::string Probe(const std::string& rel) {
    fs::copy_file(LAUNCHER_PROBE, At(rel), fs::copy_options::overwrite_existing);
    return At(rel);
  }
  std::string ProbeRecord() { return Slurp(At("c/GT/probe.out")); }

  ScratchDrives drives_{"CD"};
  FakeConsole console_;
  std::string savedPath_;
};

TEST_F(Launcher, SearchFindsTheNameAsGivenFirstThenEachPathDirectory) {
  Probe("c/GT/LOCAL.EXE");
  Probe("d/X/LOCAL.EXE");
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/PKZIP.COM");
  Probe("c/BIN/tool");
  std::ofstream(At("c/BIN/plain")) << "not a program";
  fs::create_directories(At("c/BIN/DIREXE.EXE"));
  struct Case {
    const char* name;
    const char* expected;  // below the tree root; empty: not found
  } cases[] = {
      {"local.exe", "c/GT/LOCAL.EXE"},   // current directory before PATH
      {"pkzip.exe", "c/DOS/PKZIP.EXE"},  // entry without a trailing "\"
      {"PKZIP.COM", "c/BIN/PKZIP.COM"},  // entry with a trailing "\"
      {"tool.exe", "c/BIN/tool"},        // bare Linux executable
      {"plain.exe", ""},                 // bare name must be executable
      {"direxe.exe", ""},                // a directory is no program
      {"nothing.exe", ""},
      {"C:\\DOS\\PKZIP.EXE", "c/DOS/PKZIP.EXE"},
      {"\\ELSE\\pkzip.exe", ""},  // a path is not joined to PATH entries
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string expected = *c.expected ? At(c.expected) : std::string();
    EXPECT_EQ(host::FindProgram(c.name), expected) << c.name;
  }
}

TEST_F(Launcher, SearchTakesALinuxPathList) {
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/tool");
  ::setenv("PATH", (At("c/BIN") + ":" + At("c/DOS")).c_str(), 1);
  EXPECT_EQ(host::FindProgram("pkzip.exe"), At("c/DOS/PKZIP.EXE"));
  EXPECT_EQ(host::FindProgram("TOOL.EXE"), At("c/BIN/tool"));
  EXPECT_EQ(host::FindProgram("missing.exe"), "");
}

TEST_F(Launcher, RunFromPathPrefersComEvenWhenExeComesFirst) {
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/PKZIP.COM");
  host::RunFromPath("pkzip", "bag.zip  file.dat");
  EXPECT_EQ(ProbeRecord(), "exe=PKZIP.COM\narg=bag.zip\narg=file.dat\n");
  EXPECT_EQ(console_.output, "\n\n");
}

TEST_F(Launcher, RunFromPathWithNeitherFileHaltsWithTheErrorBox) {
  EXPECT_EQ(ErrorCodeOf([] { host::RunFromPath("pkarc", "x y"); }), 1);
  EXPECT_EQ(console_.output,
            "\npkarc not found , program halted \n\n"
            " ******************* ERROR *****************\n"
            "         No report sent/data taken \n"
            "  please fix this so the program can run \n"
            " *******************************************\n\n");
}

TEST_F(Launcher, RunProgramPassesTheArgumentTextAndIgnoresTheExitCode) {
  Probe("d/X/PKUNZIP.EXE");
  host::RunProgram("pkunzip.exe", " 1l.zip ");
  EXPECT_EQ(ProbeRecord(), "exe=PKUNZIP.EXE\narg=1l.zip\n");
  EXPECT_EQ(console_.output, "");
}

TEST_F(Launcher, RunProgramNotFoundHaltsWithTwo) {
  EXPECT_EQ(ErrorCodeOf([] { host::RunProgram("pkzip.exe", " 1.zip "); }), 2);
  EXPECT_EQ(console_.output, "pkzip.exe not found , program halted \n");
}

TEST_F(Launcher, RunCommandGivesTheInterpreterSlashC) {
  Probe("c/DOS/DOSCMD.EXE");
  for (std::string comspec : {std::string("c:\\dos\\doscmd.exe"), At("c/DOS/DOSCMD.EXE")}) {
    fs::remove(At("c/GT/probe.out"));
    ::setenv("COMSPEC", comspec.c_str(), 1);
    host::RunCommand(" copy 1l.zip 2l.zip");
    EXPECT_EQ(ProbeRecord(), "exe=DOSCMD.EXE\narg=/C\narg=copy\narg=1l.zip\narg=2l.zip\n")
        << comspec;
  }
}

TEST_F(Launcher, RunCommandHaltsWithoutAnInterpreter) {
  EXPECT_EQ(ErrorCodeOf([] { host::RunCommand(" del 1l.zip"); }), 2);
  EXPECT_EQ(console_.output, " COMSPEC  not found, program halted \n");
  console_.output.clear();
  ::setenv("COMSPEC", "c:\\dos\\command.com", 1);
  EXPECT_EQ(ErrorCodeOf([] { host::RunCommand(" del 1l.zip"); }), 2);
  EXPECT_EQ(console_.output, "C:\\DOS\\COMMAND.COM not found , program halted \n");
}

TEST_F(Launcher, EnterBackupDirMakesAndEntersOnTheHostDrive) {
  host::Host().gtPath = "D:\\GT\\";
  host::EnterBackupDir("gtlogs");
  EXPECT_TRUE(fs::is_directory(At("d/GT_E_DIR.ALL/gtlogs")));
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIR.ALL\\GTLOGS");
  std::ofstream(At("d/GT_E_DIR.ALL/gtlogs/1l.zip")) << "PK";
  host::ReturnToStartDir();
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
  // A second call creates nothing and keeps what is there.
  host::EnterBackupDir("gtlogs");
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIR.ALL\\GTLOGS");
  EXPECT_TRUE(fs::exists(At("d/GT_E_DIR.ALL/gtlogs/1l.zip")));
}

TEST_F(Launcher, EnterLanBackupDirTakesTheLanDriveOrTheStartDrive) {
  host::Host().gtPath = "C:\\GT\\";
  host::Host().lanPath = "D:\\LAN\\";
  host::EnterLanBackupDir("logsave");
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIR.ALL\\LOGSAVE");
  host::ResetHostConfig();  // no GtPath, no LanPath: the drive of StartDir
  host::EnterLanBackupDir("logsave");
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT_E_DIR.ALL\\LOGSAVE");
  host::EnterBackupDir("gbags");
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT_E_DIR.ALL\\GBAGS");
}

TEST_F(Launcher, AFileInTheWayIsARunTimeErrorAndStaysAFile) {
  host::Host().gtPath = "D:\\GT\\";
  std::ofstream(At("d/GT_E_DIR.ALL")) << "in the way";
  int code = ErrorCodeOf([] { host::EnterBackupDir("gtlogs"); });
  EXPECT_GT(code, 0);
  EXPECT_TRUE(fs::is_regular_file(At("d/GT_E_DIR.ALL")));
  fs::remove(At("d/GT_E_DIR.ALL"));
  fs::create_directories(At("d/GT_E_DIR.ALL"));
  std::ofstream(At("d/GT_E_DIR.ALL/netlogs")) << "in the way";
  EXPECT_GT(ErrorCodeOf([] { host::EnterBackupDir("netlogs"); }), 0);
  EXPECT_TRUE(fs::is_regular_file(At("d/GT_E_DIR.ALL/netlogs")));
}

// A board upgraded from a version that kept long names has its archives in
// GT_E_DIRS.ALL and linkstat's backup in gt_e_dir.all: the first backup job
// puts them together where DOS finds them.
TEST_F(Launcher, ArchivesUnderTheLongNameJoinTheBackupRoot) {
  host::Host().gtPath = "D:\\GT\\";
  fs::create_directories(At("d/gt_e_dir.all/lnkhold"));
  fs::create_directories(At("d/GT_E_DIRS.ALL/gtlogs"));
  std::ofstream(At("d/GT_E_DIRS.ALL/gtlogs/1l.zip")) << "PK";
  host::EnterBackupDir("gtlogs");
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIR.ALL\\GTLOGS");
  EXPECT_TRUE(fs::exists(At("d/gt_e_dir.all/gtlogs/1l.zip")));
  EXPECT_TRUE(fs::is_directory(At("d/gt_e_dir.all/lnkhold")));
  EXPECT_FALSE(fs::exists(At("d/GT_E_DIRS.ALL")));
}

}  // namespace
