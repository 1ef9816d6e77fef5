/*
 * Exercises file locks, directory locks and file rewrites against real files on scratch drives.
 * The tests plant files under Linux names and reach them through DOS paths, so a lock and its file
 * may be spelled differently. Rivals are a second lock object in the same thread, a std::thread or
 * a forked child, and what befell them comes back as a DOS code through ErrorCodeOf, 0 meaning no
 * error. The concurrent tests order their steps by sleeps, so the gaps between a sleep and a wait
 * matter when either is changed.
 */
#include "dos/lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dos/error.h"
#include "dos/files.h"
#include "dos/testing/fakes.h"

namespace {

using dos::FileLock;
using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;
using namespace std::chrono_literals;

TEST(FileLock, SecondHolderWaitsThenGetsAccessDenied) {
  ScratchDrives drives("C");
  drives.Write('C', "message.ctl", "");
  FileLock first("C:\\MESSAGE.CTL", "Test");
  ASSERT_TRUE(first.held());
  // Both objects live in one process, so the lock must keep two holders apart even there. A POSIX
  // fcntl record lock, which belongs to the process, would let the second one in.
  EXPECT_EQ(ErrorCodeOf([] { FileLock second("C:\\message.ctl", "Test", FileLock::IfMissing::Skip, 30ms); }),
            dos::kAccessDenied);
  first.Release();
  // The first object is still alive here, so this shows that Release alone gives the lock up,
  // without the destructor.
  FileLock third("C:\\MESSAGE.CTL", "Test", FileLock::IfMissing::Skip, 30ms);
  EXPECT_TRUE(third.held());
}

TEST(FileLock, WaiterGetsTheLockOnceReleased) {
  ScratchDrives drives("C");
  drives.Write('C', "gconsol.ctl", "x");
  auto first = std::make_unique<FileLock>("C:\\GCONSOL.CTL", "Test");
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    first.reset();
  });
  // The 5000 ms are a ceiling, not a delay. If this thread starts late and the lock is already
  // free, the test still passes.
  FileLock second("C:\\GCONSOL.CTL", "Test", FileLock::IfMissing::Skip, 5000ms);
  EXPECT_TRUE(second.held());
  // Joined while the pointer the thread captured by reference still exists.
  releaser.join();
}

TEST(FileLock, MissingFileIsSkippedOrCreated) {
  ScratchDrives drives("C");
  FileLock skipped("C:\\NONE.CTL", "Test");
  EXPECT_FALSE(skipped.held());
  EXPECT_FALSE(drives.Exists('C', "NONE.CTL"));
  FileLock made("C:\\NEW.CTL", "Test", FileLock::IfMissing::Create);
  EXPECT_TRUE(made.held());
  EXPECT_TRUE(drives.Exists('C', "NEW.CTL"));
  EXPECT_EQ(ErrorCodeOf([] { FileLock l("C:\\NODIR\\X.CTL", "Test"); }), dos::kPathNotFound);
}

// A waiter that wins the lock of a file renamed away by a rewrite must not
// think it holds the new file, which a third program may be changing.
TEST(FileLock, LockOnAReplacedFileIsTakenAgainOnTheNewOne) {
  ScratchDrives drives("C");
  drives.Write('C', "linkstdb.bin", "old");
  auto first = std::make_unique<FileLock>("C:\\LINKSTDB.BIN", "Test");
  int waiterCode = -1;
  std::thread waiter([&] {
    waiterCode = ErrorCodeOf(
        [] { FileLock w("C:\\LINKSTDB.BIN", "Test", FileLock::IfMissing::Skip, 400ms); });
  });
  // Gives the waiter time to start waiting on the old file. Its 400 ms must outlast this sleep,
  // the rewrite and the taking of the third lock.
  std::this_thread::sleep_for(50ms);
  {
    dos::FileRewrite rewrite("C:\\LINKSTDB.BIN", "Test");
    rewrite.Write("new");
    rewrite.Commit();
  }
  // Taken before the first lock is let go. The waiter then wins the old file, finds the name on a
  // new one, and has to wait for this holder until its time runs out.
  FileLock third("C:\\LINKSTDB.BIN", "Test", FileLock::IfMissing::Skip, 30ms);
  ASSERT_TRUE(third.held());
  first.reset();
  // The third lock is still in scope, so the new file stays taken until the waiter has given up.
  waiter.join();
  EXPECT_EQ(waiterCode, dos::kAccessDenied);
}

// A waiter stopped (SIGSTOP, a suspended terminal) past its deadline, whose
// file was replaced and let go meanwhile, takes the new file rather than
// giving up with the wait long spent on a lock that is now free.
TEST(FileLock, AWaiterStoppedPastItsWaitTakesTheReplacedFileWhenFree) {
  ScratchDrives drives("C");
  drives.Write('C', "linkstdb.bin", "old");
  auto holder = std::make_unique<FileLock>("C:\\LINKSTDB.BIN", "Test");
  // A process of its own is needed because SIGSTOP stops a whole process, not one thread.
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    // The copy of the holder's descriptor would keep the lock alive.
    holder->Release();
    // The code leaves as the exit status, and _exit keeps the child from running the parent's
    // destructors and the rest of the test program.
    const int code = ErrorCodeOf(
        [] { FileLock w("C:\\LINKSTDB.BIN", "Test", FileLock::IfMissing::Skip, 1000ms); });
    ::_exit(code);
  }
  std::this_thread::sleep_for(200ms);
  ::kill(waiter, SIGSTOP);
  // With 200 ms waited before the stop, about 1700 ms have passed when the child resumes, well
  // beyond its 1000 ms.
  std::this_thread::sleep_for(1500ms);
  {
    dos::FileRewrite rewrite("C:\\LINKSTDB.BIN", "Test");
    rewrite.Write("new");
    rewrite.Commit();
  }
  // Let go only after the rewrite, so the resumed child finds the old lock free and the name
  // already on the new file.
  holder.reset();
  ::kill(waiter, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DirectoryLock, GuardsADirectoryThroughItsHiddenLockFile) {
  ScratchDrives drives("C");
  drives.MakeDir('C', "GT_E_DIR.ALL");
  dos::DirectoryLock first("C:\\GT_E_DIR.ALL\\", "Test");
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(drives.Exists('C', "GT_E_DIR.ALL/.~GTLOCK"));
  // The same directory without its trailing backslash must lead to the same lock file.
  EXPECT_EQ(ErrorCodeOf([] { dos::DirectoryLock second("C:\\GT_E_DIR.ALL", "Test", 30ms); }),
            dos::kAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { dos::DirectoryLock none("C:\\NODIR", "Test", 30ms); }),
            dos::kPathNotFound);
}

// Moves both times back from what they are now, since utime sets the pair together.
void Age(const std::string& path, int seconds) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  utimbuf t{st.st_atime - seconds, st.st_mtime - seconds};
  ASSERT_EQ(utime(path.c_str(), &t), 0);
}

TEST(FileRewrite, RemovesOnlyStaleTemporariesOfItsOwnFile) {
  ScratchDrives drives("C");
  drives.Write('C', "gconsol.ctl", "old");
  drives.Write('C', ".~gconsol.ctl.Ab12Cd", "killed long ago");
  drives.Write('C', ".~GCONSOL.CTL.~Zz99Yy", "killed long ago, other case");
  drives.Write('C', ".~gconsol.ctl.~Fresh1", "a rewrite under way");
  drives.Write('C', ".~gconsol.bbk.Ab12Cd", "another file's");
  drives.Write('C', ".~gconsol.ctl.toolong", "not our pattern");
  drives.Write('C', ".~gconsol.ctl.~Ab12Cd.Ef34Gh", "a library's temporary of a killed rewrite");
  // All five are 120 seconds old, yet two of them must stay: the name decides as well as the age.
  // Fresh1 is left out, so it keeps its present time.
  for (const char* old : {".~gconsol.ctl.Ab12Cd", ".~GCONSOL.CTL.~Zz99Yy", ".~gconsol.bbk.Ab12Cd",
                          ".~gconsol.ctl.toolong", ".~gconsol.ctl.~Ab12Cd.Ef34Gh"})
    Age(drives.Path('C', old), 120);
  dos::FileRewrite rewrite("C:\\GCONSOL.CTL", "Test");
  rewrite.Write("new");
  rewrite.Commit();
  EXPECT_EQ(drives.Read('C', "gconsol.ctl"), "new");
  EXPECT_FALSE(drives.Exists('C', ".~gconsol.ctl.Ab12Cd"));
  EXPECT_FALSE(drives.Exists('C', ".~GCONSOL.CTL.~Zz99Yy"));
  EXPECT_FALSE(drives.Exists('C', ".~gconsol.ctl.~Ab12Cd.Ef34Gh"));
  EXPECT_TRUE(drives.Exists('C', ".~gconsol.ctl.~Fresh1"));
  EXPECT_TRUE(drives.Exists('C', ".~gconsol.bbk.Ab12Cd"));
  EXPECT_TRUE(drives.Exists('C', ".~gconsol.ctl.toolong"));
}

}  // namespace

namespace {

// A program that holds the state file for a whole run and rewrites it half
// way must still hold the file that bears the name afterwards.
TEST(FileLock, RewriteCommittedUnderTheLockKeepsTheNewFileLocked) {
  ScratchDrives drives("C");
  drives.Write('C', "linkstdb.bin", "old");
  FileLock held("C:\\LINKSTDB.BIN", "Test");
  {
    dos::FileRewrite file("C:\\LINKSTDB.BIN", "Test");
    file.Write(std::string_view("new"));
    // Passing the lock lets the hold move to the new file. Otherwise it would stay on the replaced
    // one, and the rival below would get in.
    file.Commit(held);
  }
  EXPECT_EQ(drives.Read('C', "linkstdb.bin"), "new");
  EXPECT_TRUE(held.held());
  EXPECT_EQ(ErrorCodeOf([] {
              FileLock other("C:\\LINKSTDB.BIN", "Test", FileLock::IfMissing::Skip, 30ms);
            }),
            dos::kAccessDenied);
  // A hold left over on either file after this would make the next lock fail.
  held.Release();
  FileLock after("C:\\LINKSTDB.BIN", "Test", FileLock::IfMissing::Skip, 30ms);
  EXPECT_TRUE(after.held());
}

}  // namespace
