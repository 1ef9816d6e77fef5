/*
 * Checks that a small record under a name beginning with ".~" can be written, read back and
 * removed in a folder given by its DOS path, while a DOS file search does not find it. Each test
 * builds its own scratch drive C, calls the hidden file functions through DOS paths and then looks
 * at the result from the host side of the drive. Errors are compared as codes. The last test arms
 * the write fault hook, which is state outside the scratch drive and so is disarmed at the end.
 */
#include "dos/hiddenfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;

dos::Bytes B(const std::string& s) { return dos::Bytes(s.begin(), s.end()); }

TEST(HiddenFile, WrittenReadAndRemovedBesideTheDirectorysFiles) {
  ScratchDrives drives("C");
  drives.MakeDir('C', "GT/MSGS");
  EXPECT_FALSE(dos::ReadHiddenFile("C:\\GT\\MSGS", ".~REC", 64, "Test"));
  dos::WriteHiddenFile("C:\\GT\\MSGS\\", ".~REC", B("first record"), "Test");
  // Differs from the line before in case and in the missing final backslash, yet must reach the
  // same file and replace its longer content whole.
  dos::WriteHiddenFile("c:\\gt\\msgs", ".~REC", B("second"), "Test");
  EXPECT_EQ(drives.Read('C', "GT/MSGS/.~REC"), "second");
  EXPECT_EQ(dos::ReadHiddenFile("C:\\GT\\MSGS", ".~REC", 64, "Test"), B("second"));
  // The size is an upper bound: a limit of 3 cuts "second" to "sec" without an error.
  EXPECT_EQ(dos::ReadHiddenFile("C:\\GT\\MSGS", ".~REC", 3, "Test"), B("sec"));
  // No DOS pattern reaches it, hidden files admitted or not.
  std::vector<dos::DirEntry> found;
  EXPECT_EQ(dos::FindFiles("C:\\GT\\MSGS\\*.*", dos::kAttrAnyFile, found), 18);
  dos::RemoveHiddenFile("C:\\GT\\MSGS", ".~REC", "Test");
  EXPECT_FALSE(drives.Exists('C', "GT/MSGS/.~REC"));
  dos::RemoveHiddenFile("C:\\GT\\MSGS", ".~REC", "Test");  // already gone
}

TEST(HiddenFile, RefusesOtherNamesMissingDirectoriesAndLinks) {
  ScratchDrives drives("C");
  drives.MakeDir('C', "GT");
  struct Case {
    const char* dir;
    const char* name;
    int code;
  } cases[] = {
      {"C:\\GT", "REC.DAT", dos::kRangeError},  // a DOS name is the programs' own
      {"C:\\GT", ".~", dos::kRangeError},      {"C:\\GT", ".~A/B", dos::kRangeError},
      {"C:\\GT", ".~A\\B", dos::kRangeError},  {"C:\\NONE", ".~REC", dos::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorCodeOf([&] { dos::WriteHiddenFile(c.dir, c.name, B("x"), "Test"); }), c.code);
    EXPECT_EQ(ErrorCodeOf([&] { dos::ReadHiddenFile(c.dir, c.name, 8, "Test"); }), c.code);
  }
  // A link in its place is not followed: the record stays in this directory.
  drives.Write('C', "target", "keep");
  ASSERT_EQ(::symlink(drives.Path('C', "target").c_str(), drives.Path('C', "GT/.~REC").c_str()), 0);
  EXPECT_NE(ErrorCodeOf([] { dos::WriteHiddenFile("C:\\GT", ".~REC", B("x"), "Test"); }), 0);
  EXPECT_NE(ErrorCodeOf([] { dos::ReadHiddenFile("C:\\GT", ".~REC", 8, "Test"); }), 0);
  EXPECT_EQ(drives.Read('C', "target"), "keep");
}

TEST(HiddenFile, ItsWriteAndRemovalAreWritesOfTheFaultHook) {
  ScratchDrives drives("C");
  drives.MakeDir('C', "GT");
  dos::ArmWriteFault(1, dos::WriteFault::Fail);
  EXPECT_EQ(ErrorCodeOf([] { dos::WriteHiddenFile("C:\\GT", ".~REC", B("x"), "Test"); }),
            dos::kWriteFailure);
  EXPECT_FALSE(drives.Exists('C', "GT/.~REC"));
  // The fault armed with 1 was used up by the failed write, so this one goes through without
  // disarming.
  dos::WriteHiddenFile("C:\\GT", ".~REC", B("x"), "Test");
  dos::ArmWriteFault(1, dos::WriteFault::Fail);
  EXPECT_EQ(ErrorCodeOf([] { dos::RemoveHiddenFile("C:\\GT", ".~REC", "Test"); }),
            dos::kWriteFailure);
  EXPECT_TRUE(drives.Exists('C', "GT/.~REC"));
  dos::ArmWriteFault(0, dos::WriteFault::None);
}

}  // namespace
