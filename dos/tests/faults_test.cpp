/*
 * Checks the write faults used to test failure handling: ArmWriteFault names the n-th write from
 * now and whether it fails or kills the process, and the count of writes begins again with an
 * arming. The fault is shared by the whole process, so the fixture disarms it after each test.
 */
#include "dos/faults.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;

void Rewrite(const char* path, const char* text) {
  dos::FileRewrite file(path, "Test");
  file.Write(std::string_view(text));
  file.Commit();
}

class WriteFaults : public ::testing::Test {
 protected:
  void TearDown() override { dos::ArmWriteFault(0, dos::WriteFault::None); }
};

TEST_F(WriteFaults, TheArmedWriteFailsAndTheOthersGoOn) {
  ScratchDrives drives("C");
  // Counted from here: A.TXT is write 1, SUB is write 2 and B.TXT is write 3, the one that fails.
  dos::ArmWriteFault(3, dos::WriteFault::Fail);
  Rewrite("C:\\A.TXT", "a");
  EXPECT_EQ(dos::MakeDir("C:\\SUB"), 0);
  EXPECT_EQ(ErrorCodeOf([] { Rewrite("C:\\B.TXT", "b"); }), dos::kWriteFailure);
  EXPECT_FALSE(drives.Exists('C', "B.TXT"));
  // A directory operation reports the failure as its code.
  dos::ArmWriteFault(1, dos::WriteFault::Fail);
  EXPECT_EQ(dos::DeleteFile("C:\\A.TXT"), dos::kWriteFailure);
  EXPECT_TRUE(drives.Exists('C', "A.TXT"));
  EXPECT_EQ(dos::DeleteFile("C:\\A.TXT"), 0);
  // The refused delete counts as well as the one that went through.
  EXPECT_EQ(dos::WritesCounted(), 2);
}

TEST_F(WriteFaults, EachKindOfWriteCounts) {
  ScratchDrives drives("C");
  drives.Write('C', "rec.dat", "xxxx");
  // Far beyond the seven writes below, so this arming starts the count and no write fails.
  dos::ArmWriteFault(100, dos::WriteFault::Fail);
  Rewrite("C:\\A.TXT", "a");
  {
    dos::AppendFile log("C:\\LOG.TXT", "Test");
    log.WriteLine("line");
    log.Close();
  }
  {
    dos::RecordFile rec("C:\\REC.DAT", dos::RecordFile::Mode::ReadWrite, "Test");
    rec.WriteAt(0, "yy", 2);
  }
  EXPECT_EQ(dos::MakeDir("C:\\SUB"), 0);
  EXPECT_EQ(dos::RemoveDir("C:\\SUB"), 0);
  EXPECT_EQ(dos::RenameFile("C:\\A.TXT", "C:\\B.TXT"), 0);
  EXPECT_EQ(dos::DeleteFile("C:\\B.TXT"), 0);
  EXPECT_EQ(dos::WritesCounted(), 7);
}

TEST_F(WriteFaults, AKillLeavesTheOldFile) {
  ScratchDrives drives("C");
  drives.Write('C', "a.txt", "old");
  // The block runs in a child process, so the kill leaves the test alive to look at the file.
  EXPECT_EXIT(
      {
        dos::ArmWriteFault(1, dos::WriteFault::Kill);
        Rewrite("C:\\A.TXT", "new");
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(drives.Read('C', "a.txt"), "old");
}

}  // namespace
