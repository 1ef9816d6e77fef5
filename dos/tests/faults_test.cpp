/*
 * Makes chosen disk writes of the DOS file layer fail, kill the process or cut the power, and
 * checks what is left on the drive afterwards. ArmWriteFault names the write by number and the
 * kind of fault; the layer counts writes from there. Faults that end the process run in a forked
 * child, while the parent keeps the scratch drive and inspects it. The power cut cases depend on
 * which steps count as a write and which only force data to disk.
 */
#include "dos/faults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <functional>
#include <string>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;

// Replaces a file's text in one go. The whole call counts as a single write, made at Commit and
// not at Write.
void Rewrite(const char* path, const char* text) {
  dos::FileRewrite file(path, "Test");
  file.Write(std::string_view(text));
  file.Commit();
}

class WriteFaults : public ::testing::Test {
 protected:
  // The armed fault outlives a test, so one whose number was never reached, such as 100 below,
  // would otherwise wait for the next test.
  void TearDown() override { dos::ArmWriteFault(0, dos::WriteFault::None); }
};

TEST_F(WriteFaults, TheArmedWriteFailsAndTheOthersGoOn) {
  ScratchDrives drives("C");
  // Write 1 is the rewrite of A.TXT, write 2 the new directory and write 3 the rewrite of B.TXT.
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
  // Arming starts the count again, and the failed delete counts as well as the one that succeeded:
  // 2, not 5.
  EXPECT_EQ(dos::WritesCounted(), 2);
}

TEST_F(WriteFaults, EachKindOfWriteCounts) {
  ScratchDrives drives("C");
  drives.Write('C', "rec.dat", "xxxx");
  // Armed far beyond the writes made here, so that they are counted and none fails.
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
  // One each for the rewrite, the append, the record, the two directory calls, the rename and the
  // delete.
  EXPECT_EQ(dos::WritesCounted(), 7);
}

TEST_F(WriteFaults, AKillLeavesTheOldFile) {
  ScratchDrives drives("C");
  drives.Write('C', "a.txt", "old");
  // EXPECT_EXIT runs the block in a child, so the fault is armed there and the parent's own count
  // is untouched.
  EXPECT_EXIT(
      {
        dos::ArmWriteFault(1, dos::WriteFault::Kill);
        Rewrite("C:\\A.TXT", "new");
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(drives.Read('C', "a.txt"), "old");
}

// A power cut at write n of what `work` does: runs it in a child that the
// cut stops, so the test sees what the cut left on the drive.
void CutAt(long n, const std::function<void()>& work) {
  // If write n is never reached, the child leaves through _Exit with status 0, which
  // KilledBySignal does not accept, so a miscounted case fails instead of passing. _Exit also runs
  // no destructors on the state copied from the parent.
  EXPECT_EXIT(
      {
        dos::ArmWriteFault(n, dos::WriteFault::PowerCut);
        work();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
}

// Lists the directory straight from Linux, so names show in their true case and temporaries are
// seen too. Sorted, because readdir promises no order; a directory that cannot be opened gives an
// empty list.
std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A missing file gives -1, which cannot be mistaken for the stamp expected below.
long ModificationTime(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

TEST_F(WriteFaults, APowerCutTakesBackWhatNoForceMadeDurable) {
  // Each case writes, forces some of it, then reaches write 2 (a stamp),
  // where the power goes.
  struct Case {
    const char* what;
    std::function<void()> work;
    // The Linux name: files laid down beforehand are in lower case, while a file the layer creates
    // keeps the upper case of its DOS path.
    const char* file;
    const char* expected;  // nullptr: the file is gone
  };
  const Case cases[] = {
      {"an append not forced goes",
       [] {
         // Two stamps follow the appends, so write 2 is reached however few of the appends count.
         dos::AppendFile f("C:\\LOG.TXT", "Test");
         f.WriteLine("forced");
         f.Sync();
         f.WriteLine("lost");
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "log.txt", "old\r\nforced\r\n"},
      {"a file created and never forced goes",
       [] {
         dos::AppendFile f("C:\\NEW.TXT", "Test");
         f.WriteLine("lost");
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "NEW.TXT", nullptr},
      {"a file created and forced stays",
       [] {
         // One Sync keeps both the text and the new name; without it, as in the case before, the
         // file goes altogether.
         dos::AppendFile f("C:\\NEW.TXT", "Test");
         f.WriteLine("kept");
         f.Sync();
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "NEW.TXT", "kept\r\n"},
      {"a record write not forced goes, the forced one stays",
       [] {
         dos::RecordFile r("C:\\REC.DAT", dos::RecordFile::Mode::ReadWrite, "Test");
         r.WriteAt(0, "A", 1);
         // Forcing is not counted as a write, which is why the next WriteAt is number 2. Had it
         // survived, the file would read ABxx.
         r.Sync();
         r.WriteAt(1, "B", 1);  // write 2: the cut comes before it
       },
       "rec.dat", "Axxx"},
      {"a record write after the last force goes",
       [] {
         dos::RecordFile r("C:\\REC.DAT", dos::RecordFile::Mode::ReadWrite, "Test");
         r.WriteAt(0, "A", 1);
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "rec.dat", "xxxx"},
      {"a rename whose directory was not forced is undone",
       [] {
         // The rename is write 1. MOVED.DAT is not among the names accepted at the end, so it must
         // be gone as well.
         dos::RenameFile("C:\\REC.DAT", "C:\\MOVED.DAT");
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "rec.dat", "xxxx"},
      {"a rewrite forced with its directory stands",
       [] {
         // No Sync is needed here: Commit itself forces the file and then its directory.
         Rewrite("C:\\LOG.TXT", "new");
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
       },
       "log.txt", "new"},
      {"a rewrite cut after its rename, before its directory is forced",
       [] {
         // The stamp uses up write 1, so that the cut falls inside the rewrite.
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
         Rewrite("C:\\LOG.TXT", "new");
       },
       "log.txt", "old\r\n"},
      {"a rewrite that creates its file, cut the same way",
       [] {
         dos::SetFileStamp("C:\\OTHER.TXT", 0);
         Rewrite("C:\\NEW.TXT", "new");
       },
       "NEW.TXT", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh drives for each case, as the cut leaves them changed.
    ScratchDrives drives("C");
    drives.Write('C', "log.txt", "old\r\n");
    drives.Write('C', "rec.dat", "xxxx");
    drives.Write('C', "other.txt", "");
    CutAt(2, c.work);
    // NEW.TXT is accepted by the name check below in every case, so its absence has to be tested
    // here.
    if (c.expected == nullptr) {
      EXPECT_FALSE(drives.Exists('C', c.file));
    } else {
      EXPECT_EQ(drives.Read('C', c.file), c.expected);
    }
    // Nothing else stayed behind: no rename target, no temporary.
    for (const std::string& name : EntriesOf(drives.Path('C')))
      EXPECT_TRUE(name == "log.txt" || name == "rec.dat" || name == "other.txt" ||
                  name == "NEW.TXT")
          << name;
  }
}

TEST_F(WriteFaults, APowerCutGivesBackTheStampOfTheForcedFile) {
  ScratchDrives drives("C");
  drives.Write('C', "log.txt", "old\r\n");
  const std::string path = drives.Path('C', "log.txt");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Set directly through Linux, before the child arms its fault. An append moves the modification
  // time to now, so getting the old text back would not be enough.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  CutAt(1, [] {
    dos::AppendFile f("C:\\LOG.TXT", "Test");
    f.WriteLine("lost");
    f.Close();
  });
  EXPECT_EQ(drives.Read('C', "log.txt"), "old\r\n");
  EXPECT_EQ(ModificationTime(path), 1000000000);
}

TEST_F(WriteFaults, APowerCutLeavesNoTemporaryOfARewriteUnderWay) {
  ScratchDrives drives("C");
  drives.Write('C', "log.txt", "old");
  CutAt(1, [] {
    dos::FileRewrite f("C:\\LOG.TXT", "Test");
    f.Write(std::string_view("half"));
    // This stamp is write 1 although half the text was already handed over: that text sits in a
    // temporary and counts only at Commit, which is never reached.
    dos::SetFileStamp("C:\\LOG.TXT", 0);
  });
  EXPECT_EQ(drives.Read('C', "log.txt"), "old");
  EXPECT_EQ(EntriesOf(drives.Path('C')), std::vector<std::string>{"log.txt"});
}

}  // namespace
