// The layer's file calls on a drive on the real disk and on one in memory:
// the same answers, so that a fuzz target's board in memory tests what the
// programs do on a disk.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/hiddenfile.h"
#include "dos/linuxfs.h"
#include "dos/lock.h"
#include "dos/longnames.h"
#include "dos/testing/fakes.h"
#include "dos/testing/memoryfs.h"

namespace {

using dos::testing::ErrorCodeOf;

// This folder is made inside the MemoryFs by SetUp and need not exist on the real disk.
constexpr const char* kMemoryDrive = "/board/drive_c";

// Drive C: on a scratch folder (false) or in memory (true).
class BothDisks : public ::testing::TestWithParam<bool> {
 protected:
  // On disk, ScratchDrives sets up the drive. In memory the order counts: the MemoryFs must exist
  // before the dos::Fs() calls, and ResetDrives comes last so that the drive map is taken from the
  // new variables and working directory.
  void SetUp() override {
    if (!GetParam()) {
      scratch_ = std::make_unique<dos::testing::ScratchDrives>("C");
      root_ = scratch_->Path('C');
      return;
    }
    memory_ = std::make_unique<dos::testing::MemoryFs>();
    memory_->MakeDirs(kMemoryDrive);
    root_ = kMemoryDrive;
    // Clears drives inherited from the caller's environment, so that C: is the one drive on the
    // map in both variants.
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
    setenv("DOS_DRIVE_C", kMemoryDrive, 1);
    ASSERT_EQ(dos::Fs().Chdir(kMemoryDrive), 0);
    dos::ResetDrives();
  }
  // The file system in memory goes before ResetDrives, so the drives are not set up again on a
  // folder about to vanish.
  void TearDown() override {
    if (memory_) {
      unsetenv("DOS_DRIVE_C");
      memory_.reset();
    }
    scratch_.reset();
    dos::ResetDrives();
  }
  // Writes by the Linux path, so the name keeps its exact spelling and may be one DOS would cut,
  // such as a-long-name.text. A failed ASSERT leaves this helper, not the calling test.
  void Write(const std::string& rel, const std::string& bytes) {
    const int fd = dos::Fs().Open(root_ + "/" + rel, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(dos::Fs().Write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    dos::Fs().Close(fd);
  }
  // Reads by a DOS path, so a lookup that ignores case is tested along with the bytes.
  std::string Read(const std::string& rel) {
    const dos::Bytes bytes = dos::ReadFileBytes("C:\\" + rel, "Test");
    return std::string(bytes.begin(), bytes.end());
  }
  // Asks for the exact Linux spelling, and Lstat looks at the entry itself rather than at what a
  // link names.
  bool Exists(const std::string& rel) {
    struct stat st {};
    return dos::Fs().Lstat(root_ + "/" + rel, st) == 0;
  }
  // A directory gets a trailing slash, so one list checks names, order and kind at once: GT comes
  // out as "GT/". The search's code is dropped here, so tests that need it call FindFiles
  // themselves.
  std::vector<std::string> Names(const std::string& pattern, std::uint8_t mask = dos::kAttrAnyFile,
                                 dos::FindDetail detail = dos::FindDetail::Full) {
    std::vector<dos::DirEntry> found;
    dos::FindFiles(pattern, mask, found, detail);
    std::vector<std::string> names;
    for (const dos::DirEntry& e : found)
      names.push_back(e.name + ((e.attr & dos::kAttrDirectory) != 0 ? "/" : ""));
    return names;
  }

  std::string root_;

 private:
  std::unique_ptr<dos::testing::ScratchDrives> scratch_;
  std::unique_ptr<dos::testing::MemoryFs> memory_;
};

using List = std::vector<std::string>;

TEST_P(BothDisks, RewritesAppendsAndStampsKeepEveryByte) {
  // Lines, then a block larger than a rewrite buffers, then more lines.
  std::string big(70000, 'b');
  // A first byte unlike the rest makes a lost or moved start of the block show in the comparison.
  big[0] = 'B';
  {
    dos::FileRewrite f("C:\\OUT.TXT", "Test");
    f.WriteLine("first");
    f.Write(big);
    f.WriteLine("last");
    // The stamp is given before the commit and must be on the file that bears the name afterwards.
    f.SetStamp(0x3B904E00);
    f.Commit();
  }
  EXPECT_EQ(Read("OUT.TXT"), "first\r\n" + big + "last\r\n");
  std::uint32_t stamp = 0;
  EXPECT_EQ(dos::GetFileStamp("C:\\OUT.TXT", stamp), 0);
  EXPECT_EQ(stamp, 0x3B904E00u);
  // "first" and "last" with their line ends are 7 and 6 bytes, so the size is 70013.
  EXPECT_EQ(dos::FileSize("C:\\out.txt", "Test"), 7 + big.size() + 6);
  // A rewrite that never commits leaves the old file and no temporary.
  {
    dos::FileRewrite f("C:\\OUT.TXT", "Test");
    f.WriteLine("lost");
  }
  EXPECT_EQ(dos::FileSize("C:\\OUT.TXT", "Test"), 7 + big.size() + 6);
  EXPECT_EQ(Names("C:\\*.*"), (List{"OUT.TXT"}));
  // An append takes the place of the Ctrl-Z in the last block.
  Write("msg.txt", "one\r\n\x1A\x1A");
  {
    dos::AppendFile f("C:\\MSG.TXT", "Test");
    f.WriteLine("two");
    // "one" with its line end is 5 bytes, both Ctrl-Z bytes are dropped, and "two" adds 5 more,
    // which makes 10.
    EXPECT_EQ(f.Size(), 10u);
    f.Sync();
    f.WriteLine("cut");
    // The line "cut" had brought the size to 15, and cutting back to 10 removes just that line,
    // though a Sync came before it.
    EXPECT_TRUE(f.CutBack(10));
    f.Close();
  }
  EXPECT_EQ(Read("MSG.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(dos::SetFileStamp("C:\\MSG.TXT", 0x3B904E00), 0);
  EXPECT_EQ(dos::GetFileStamp("C:\\MSG.TXT", stamp), 0);
  EXPECT_EQ(stamp, 0x3B904E00u);
}

TEST_P(BothDisks, RecordsReadAcrossBlocksAndSeeWhatWasWritten) {
  std::string bytes(10000, '\0');
  // The letters repeat every 26 bytes. A read misplaced by 4096 would be 14 letters off, so it
  // could not pass for the right one.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  Write("recs.dat", bytes);
  dos::RecordFile f("C:\\RECS.DAT", dos::RecordFile::Mode::ReadWrite, "Test");
  EXPECT_EQ(f.Size(), 10000u);
  struct Case {
    std::uint64_t at;
    std::size_t size;
  };
  // In a block, across a boundary, back again, larger than a block, to the end.
  for (const Case c : {Case{10, 20}, Case{4090, 12}, Case{5, 3}, Case{100, 9000}, Case{9990, 10},
                       Case{0, 10000}}) {
    // The data holds no question mark, so bytes that a read leaves untouched show up.
    std::string got(c.size, '?');
    f.ReadAt(c.at, got.data(), got.size());
    EXPECT_EQ(got, bytes.substr(c.at, c.size)) << c.at << " " << c.size;
  }
  char some[64];
  // ReadSome gives what there is: 20 of the 64 bytes asked for at 9980, and none from a start
  // beyond the end, without an error.
  EXPECT_EQ(f.ReadSome(9980, some, sizeof some), 20u);
  EXPECT_EQ(f.ReadSome(20000, some, sizeof some), 0u);
  // ReadAt wants the full count, and 9990 plus 11 is one byte past the end.
  EXPECT_EQ(ErrorCodeOf([&] { f.ReadAt(9990, some, 11); }), dos::kReadPastEnd);
  // The largest offset plus 1 wraps to 0, so a check that simply added the two would let this read
  // through.
  EXPECT_EQ(ErrorCodeOf([&] { f.ReadAt(~0ull, some, 1); }), dos::kReadPastEnd);
  // A read after a write sees it, though the block was read before.
  f.WriteAt(12, "XYZ", 3);
  char three[3];
  f.ReadAt(12, three, 3);
  EXPECT_EQ(std::string(three, 3), "XYZ");
  // A write that starts exactly at the end makes the file grow.
  f.WriteAt(10000, "end", 3);
  EXPECT_EQ(f.Size(), 10003u);
  f.ReadAt(10000, three, 3);
  EXPECT_EQ(std::string(three, 3), "end");
  EXPECT_TRUE(f.CutBack(5000));
  // Of the 64 bytes asked for, 10 are left before the cut at 5000. Blocks read earlier must not
  // supply the bytes beyond it.
  EXPECT_EQ(f.ReadSome(4990, some, sizeof some), 10u);
  f.Sync();
  f.Close();
  // XYZ replaced bytes 12 to 14, the rest up to 4999 is as first written, and "end" went with the
  // cut.
  EXPECT_EQ(Read("RECS.DAT"), bytes.substr(0, 12) + "XYZ" + bytes.substr(15, 5000 - 15));
  // DOS opens no read-only file for writing.
  const int fd = dos::Fs().Open(root_ + "/recs.dat", O_RDONLY, 0);
  dos::Fs().Fchmod(fd, 0444);
  dos::Fs().Close(fd);
  EXPECT_EQ(ErrorCodeOf([] { dos::RecordFile("C:\\RECS.DAT", dos::RecordFile::Mode::ReadWrite, "T"); }),
            dos::kAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { dos::RecordFile("C:\\NONE.DAT", dos::RecordFile::Mode::ReadOnly, "T"); }),
            dos::kFileNotFound);
}

TEST_P(BothDisks, NamesFoldersAndSearchesAnswerAlike) {
  Write("gt.cnf", "cnf");
  Write("Mixed.Bbs", "m");
  Write("a-long-name.text", "not a DOS name");
  ASSERT_EQ(dos::MakeDir("C:\\GT"), 0);
  EXPECT_EQ(dos::MakeDir("C:\\GT"), dos::kAccessDenied);
  Write("GT/user.bbs", "u");
  EXPECT_TRUE(dos::PathExists("C:\\GT.CNF"));
  EXPECT_TRUE(dos::PathExists("c:\\mixed.bbs"));
  EXPECT_FALSE(dos::PathExists("C:\\NONE"));
  EXPECT_EQ(dos::ResolvePath("C:\\NONE\\X").error, dos::kPathNotFound);
  // The order ignores case, and the long name is not listed. In the next search a mask of 0 leaves
  // the directory out.
  EXPECT_EQ(Names("C:\\*.*"), (List{"GT/", "gt.cnf", "Mixed.Bbs"}));
  EXPECT_EQ(Names("C:\\*.*", 0), (List{"gt.cnf", "Mixed.Bbs"}));
  EXPECT_EQ(Names("C:\\*.BBS", dos::kAttrAnyFile, dos::FindDetail::Names), (List{"Mixed.Bbs"}));
  EXPECT_EQ(Names("C:\\GT\\USER.BBS"), (List{"user.bbs"}));
  std::vector<dos::DirEntry> found;
  EXPECT_EQ(dos::FindFiles("C:\\*.ZIP", dos::kAttrAnyFile, found), dos::kNoMoreFiles);
  EXPECT_EQ(dos::RenameFile("C:\\GT.CNF", "C:\\GT\\GT.CNF"), 0);
  // The target exists from the rename above, so it is kept and MIXED.BBS stays in place for the
  // delete that follows.
  EXPECT_EQ(dos::RenameFile("C:\\MIXED.BBS", "C:\\GT\\GT.CNF"), dos::kAccessDenied);
  EXPECT_EQ(dos::DeleteFile("C:\\MIXED.BBS"), 0);
  EXPECT_EQ(dos::DeleteFile("C:\\MIXED.BBS"), dos::kFileNotFound);
  EXPECT_EQ(dos::RemoveDir("C:\\GT"), dos::kAccessDenied);  // not empty
  EXPECT_EQ(dos::ChangeDir("C:\\GT"), 0);
  EXPECT_EQ(dos::CurrentDir('C'), "C:\\GT");
  EXPECT_EQ(Read("GT\\GT.CNF"), "cnf");
  EXPECT_TRUE(dos::PathExists("USER.BBS"));  // in the current directory
  EXPECT_EQ(dos::ChangeDir("C:\\"), 0);
  // A folder whose long name DOS cuts to the one asked for is taken in.
  ASSERT_EQ(dos::Fs().Mkdir(root_ + "/GT_E_DIRS.ALL", 0777), 0);
  Write("GT_E_DIRS.ALL/old.log", "log");
  EXPECT_EQ(dos::LongNamedDirs("C:\\GT_E_DIR.ALL").size(), 1u);
  // The result counts what had to stay under the long name; 0 means that everything moved.
  EXPECT_EQ(dos::AdoptLongNamedDirs("C:\\GT_E_DIR.ALL"), 0u);
  EXPECT_EQ(Read("GT_E_DIR.ALL\\OLD.LOG"), "log");
  EXPECT_FALSE(Exists("GT_E_DIRS.ALL"));
}

TEST_P(BothDisks, LocksHiddenFilesAndStaleTemporaries) {
  Write("gconsol.ctl", "old");
  {
    dos::FileLock held("C:\\GCONSOL.CTL", "Test");
    EXPECT_TRUE(held.held());
    EXPECT_EQ(ErrorCodeOf([] {
                dos::FileLock("C:\\GCONSOL.CTL", "Test", dos::FileLock::IfMissing::Skip,
                              std::chrono::milliseconds(5));
              }),
              dos::kAccessDenied);
    dos::FileRewrite f("C:\\GCONSOL.CTL", "Test");
    f.Write("new");
    f.Commit(held);
    EXPECT_TRUE(held.held());
    // The lock went with the name to the new file.
    EXPECT_EQ(ErrorCodeOf([] {
                dos::FileLock("C:\\GCONSOL.CTL", "Test", dos::FileLock::IfMissing::Skip,
                              std::chrono::milliseconds(5));
              }),
              dos::kAccessDenied);
  }
  // Succeeds within 5 ms only if the block above gave up its hold on the new file as well as on
  // the old one.
  dos::FileLock again("C:\\GCONSOL.CTL", "Test", dos::FileLock::IfMissing::Skip,
                      std::chrono::milliseconds(5));
  EXPECT_EQ(Read("GCONSOL.CTL"), "new");
  {
    dos::DirectoryLock dir("C:\\", "Test", std::chrono::milliseconds(5));
    EXPECT_TRUE(Exists(".~GTLOCK"));
  }
  // A hidden file that is missing gives a false result, not an error.
  EXPECT_FALSE(dos::ReadHiddenFile("C:\\", ".~state", 100, "Test"));
  dos::WriteHiddenFile("C:\\", ".~state", dos::Bytes{1, 2, 3}, "Test");
  EXPECT_EQ(dos::ReadHiddenFile("C:\\", ".~state", 100, "Test"), (dos::Bytes{1, 2, 3}));
  EXPECT_EQ(Names("C:\\*.*"), (List{"gconsol.ctl"}));  // no search lists the layer's own
  dos::RemoveHiddenFile("C:\\", ".~state", "Test");
  EXPECT_FALSE(Exists(".~state"));
  // A killed rewrite's temporary, an hour old, goes at the next rewrite.
  Write(".~gconsol.ctl.~abcdef", "half");
  // Access time comes first, then modification time. A fixed moment in the past makes the file old
  // without asking the clock.
  const timespec old[2] = {{1262000000, 0}, {1262000000, 0}};
  dos::Fs().Utimens(root_ + "/.~gconsol.ctl.~abcdef", old);
  dos::RemoveStaleTemporaries("C:\\GCONSOL.CTL");
  EXPECT_FALSE(Exists(".~gconsol.ctl.~abcdef"));
}

// Runs each test of the fixture twice, and the names tell which disk failed.
INSTANTIATE_TEST_SUITE_P(Drives, BothDisks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InMemory" : "OnDisk"; });

}  // namespace
