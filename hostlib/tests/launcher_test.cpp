// The launcher: the program search, the three runners with their halts, and
// the backup directories. Children are copies of a probe that records how it
// was run.
#include "hostlib/launcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "hostlib/hostconfig.h"

namespace {

namespace fs = std::filesystem;

class CapturedConsole : public dos::Console {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  void Flush() override {}
  bool ReadLine(std::string&) override { return false; }
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 26; }
  std::string out;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Drives C: and D: on a fresh temporary tree; C:\GT is current.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCwd_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("launcher_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"c/GT", "c/DOS", "c/BIN", "d/X"}) fs::create_directories(root_ / d);
    ::setenv("DOS_DRIVE_C", (root_ / "c").c_str(), 1);
    ::setenv("DOS_DRIVE_D", (root_ / "d").c_str(), 1);
    ::unsetenv("COMSPEC");
    ::setenv("PATH", "C:\\DOS;C:\\BIN\\;D:\\X", 1);
    dos::ResetDrives();
    ASSERT_EQ(dos::ChangeDir("C:\\GT"), 0);
    dos::SetConsole(&console_);
    host::ResetHostConfig();
    host::RecordStartDir();
  }
  void TearDown() override {
    dos::SetConsole(nullptr);
    fs::current_path(savedCwd_);
    for (const char* v : {"DOS_DRIVE_C", "DOS_DRIVE_D", "COMSPEC"}) ::unsetenv(v);
    dos::ResetDrives();
    fs::remove_all(root_);
  }
  // A copy of the probe at a path below the tree root.
  fs::path Probe(const std::string& rel) {
    fs::path p = root_ / rel;
    fs::copy_file(LAUNCHER_PROBE, p, fs::copy_options::overwrite_existing);
    return p;
  }
  std::string ProbeRecord() { return Slurp(root_ / "c/GT/probe.out"); }
  template <typename F>
  static int HaltCode(F f) {
    try {
      f();
    } catch (const dos::RunError& e) {
      return e.code();
    }
    return -1;
  }

  fs::path savedCwd_;
  fs::path root_;
  CapturedConsole console_;
};

TEST_F(Launcher, SearchFindsTheNameAsGivenFirstThenEachPathDirectory) {
  Probe("c/GT/LOCAL.EXE");
  Probe("d/X/LOCAL.EXE");
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/PKZIP.COM");
  Probe("c/BIN/tool");
  std::ofstream(root_ / "c/BIN/plain") << "not a program";
  fs::create_directories(root_ / "c/BIN/DIREXE.EXE");
  struct Case {
    const char* name;
    const char* expected;  // below the tree root; empty: not found
  } cases[] = {
      {"local.exe", "c/GT/LOCAL.EXE"},          // current directory before PATH
      {"pkzip.exe", "c/DOS/PKZIP.EXE"},         // entry without a trailing "\"
      {"PKZIP.COM", "c/BIN/PKZIP.COM"},         // entry with a trailing "\"
      {"tool.exe", "c/BIN/tool"},               // bare Linux executable
      {"plain.exe", ""},                        // bare name must be executable
      {"direxe.exe", ""},                       // a directory is no program
      {"nothing.exe", ""},
      {"C:\\DOS\\PKZIP.EXE", "c/DOS/PKZIP.EXE"},
      {"\\ELSE\\pkzip.exe", ""},                // a path is not joined to PATH entries
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string expected = *c.expected ? (root_ / c.expected).string() : std::string();
    EXPECT_EQ(host::FindProgram(c.name), expected) << c.name;
  }
}

TEST_F(Launcher, SearchTakesALinuxPathList) {
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/tool");
  ::setenv("PATH", ((root_ / "c/BIN").string() + ":" + (root_ / "c/DOS").string()).c_str(), 1);
  EXPECT_EQ(host::FindProgram("pkzip.exe"), (root_ / "c/DOS/PKZIP.EXE").string());
  EXPECT_EQ(host::FindProgram("TOOL.EXE"), (root_ / "c/BIN/tool").string());
  EXPECT_EQ(host::FindProgram("missing.exe"), "");
}

TEST_F(Launcher, RunFromPathPrefersComEvenWhenExeComesFirst) {
  Probe("c/DOS/PKZIP.EXE");
  Probe("c/BIN/PKZIP.COM");
  host::RunFromPath("pkzip", "bag.zip  file.dat");
  EXPECT_EQ(ProbeRecord(), "exe=PKZIP.COM\narg=bag.zip\narg=file.dat\n");
  EXPECT_EQ(console_.out, "\n\n");
}

TEST_F(Launcher, RunFromPathWithNeitherFileHaltsWithTheErrorBox) {
  EXPECT_EQ(HaltCode([] { host::RunFromPath("pkarc", "x y"); }), 1);
  EXPECT_EQ(console_.out,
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
  EXPECT_EQ(console_.out, "");
}

TEST_F(Launcher, RunProgramNotFoundHaltsWithTwo) {
  EXPECT_EQ(HaltCode([] { host::RunProgram("pkzip.exe", " 1.zip "); }), 2);
  EXPECT_EQ(console_.out, "pkzip.exe not found , program halted \n");
}

TEST_F(Launcher, RunCommandGivesTheInterpreterSlashC) {
  Probe("c/DOS/DOSCMD.EXE");
  for (std::string comspec : {std::string("c:\\dos\\doscmd.exe"),
                              (root_ / "c/DOS/DOSCMD.EXE").string()}) {
    fs::remove(root_ / "c/GT/probe.out");
    ::setenv("COMSPEC", comspec.c_str(), 1);
    host::RunCommand(" copy 1l.zip 2l.zip");
    EXPECT_EQ(ProbeRecord(), "exe=DOSCMD.EXE\narg=/C\narg=copy\narg=1l.zip\narg=2l.zip\n")
        << comspec;
  }
}

TEST_F(Launcher, RunCommandHaltsWithoutAnInterpreter) {
  EXPECT_EQ(HaltCode([] { host::RunCommand(" del 1l.zip"); }), 2);
  EXPECT_EQ(console_.out, " COMSPEC  not found, program halted \n");
  console_.out.clear();
  ::setenv("COMSPEC", "c:\\dos\\command.com", 1);
  EXPECT_EQ(HaltCode([] { host::RunCommand(" del 1l.zip"); }), 2);
  EXPECT_EQ(console_.out, "C:\\DOS\\COMMAND.COM not found , program halted \n");
}

TEST_F(Launcher, EnterBackupDirMakesAndEntersOnTheHostDrive) {
  host::Host().gtPath = "D:\\GT\\";
  host::EnterBackupDir("gtlogs");
  EXPECT_TRUE(fs::is_directory(root_ / "d/GT_E_DIRS.ALL/gtlogs"));
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIRS.ALL\\GTLOGS");
  std::ofstream(root_ / "d/GT_E_DIRS.ALL/gtlogs/1l.zip") << "PK";
  host::ReturnToStartDir();
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
  // A second call creates nothing and keeps what is there.
  host::EnterBackupDir("gtlogs");
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIRS.ALL\\GTLOGS");
  EXPECT_TRUE(fs::exists(root_ / "d/GT_E_DIRS.ALL/gtlogs/1l.zip"));
}

TEST_F(Launcher, EnterLanBackupDirTakesTheLanDriveOrTheStartDrive) {
  host::Host().gtPath = "C:\\GT\\";
  host::Host().lanPath = "D:\\LAN\\";
  host::EnterLanBackupDir("logsave");
  EXPECT_EQ(dos::CurrentDir(), "D:\\GT_E_DIRS.ALL\\LOGSAVE");
  host::ResetHostConfig();  // no GtPath, no LanPath: the drive of StartDir
  host::EnterLanBackupDir("logsave");
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT_E_DIRS.ALL\\LOGSAVE");
  host::EnterBackupDir("gbags");
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT_E_DIRS.ALL\\GBAGS");
}

TEST_F(Launcher, AFileInTheWayIsARunTimeErrorAndStaysAFile) {
  host::Host().gtPath = "D:\\GT\\";
  std::ofstream(root_ / "d/GT_E_DIRS.ALL") << "in the way";
  int code = HaltCode([] { host::EnterBackupDir("gtlogs"); });
  EXPECT_GT(code, 0);
  EXPECT_TRUE(fs::is_regular_file(root_ / "d/GT_E_DIRS.ALL"));
  fs::remove(root_ / "d/GT_E_DIRS.ALL");
  fs::create_directories(root_ / "d/GT_E_DIRS.ALL");
  std::ofstream(root_ / "d/GT_E_DIRS.ALL/netlogs") << "in the way";
  EXPECT_GT(HaltCode([] { host::EnterBackupDir("netlogs"); }), 0);
  EXPECT_TRUE(fs::is_regular_file(root_ / "d/GT_E_DIRS.ALL/netlogs"));
}

}  // namespace
