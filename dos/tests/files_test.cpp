/*
 * Checks file access as the programs see it: reading text by lines, replacing a file through a
 * temporary, appending, positioned records, and time stamps. ScratchDrives gives a test its own C:
 * drive, whose files it writes and reads by their Linux names, while the calls under test take DOS
 * paths; the two views are then compared. Readers and writers show their failures as thrown codes,
 * which ErrorCodeOf catches, while calls such as DeleteFile and GetFileStamp return theirs.
 */
#include "dos/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;

// The bytes are written as they stand and read back until Eof, so a line end more or less shows as
// a different number of lines.
std::vector<std::string> ReadAll(const std::string& bytes, std::size_t capacity = 255) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", bytes);
  dos::TextReader in("C:\\T.TXT", "Test");
  std::vector<std::string> lines;
  while (!in.Eof()) lines.push_back(in.ReadLine(capacity));
  return lines;
}

TEST(TextReader, LineEndsCtrlZAndCapacity) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadAll("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  // Two line ends make two lines, the second empty; nothing follows the last line end, so there is
  // no third.
  EXPECT_EQ(ReadAll("a\r\n\r\n"), (V{"a", ""}));
  EXPECT_EQ(ReadAll("a\r\r\nb"), (V{"a", "", "b"}));  // a lone CR ends a line too
  EXPECT_EQ(ReadAll("one\x1Atwo\r\n"), (V{"one"}));   // Ctrl-Z ends the text
  EXPECT_EQ(ReadAll("one\r\n\x1A"), (V{"one"}));
  EXPECT_EQ(ReadAll(""), V{});
  EXPECT_EQ(ReadAll("\x1A"), V{});
  EXPECT_EQ(ReadAll("abcdef\r\nxy", 3), (V{"abc", "xy"}));  // the rest of a long line is skipped
  // The length 6 is given because the text holds a zero byte, at which a plain C string would end.
  EXPECT_EQ(ReadAll(std::string("n\0ul\xE9\xFF", 6)), (V{std::string("n\0ul\xE9\xFF", 6)}));
  // Of 200000 bytes 250 are kept: the skipping must run 199750 bytes further and still stop at the
  // LF, or "end" would be lost.
  std::string huge(200000, 'x');
  EXPECT_EQ(ReadAll(huge + "\nend", 250), (V{std::string(250, 'x'), "end"}));
}

TEST(TextReader, MissingFileAndDirectory) {
  ScratchDrives drives("C");
  drives.MakeDir('C', "dir");
  // A missing name in a directory that exists, a missing directory and a directory opened as a
  // file have three different codes.
  EXPECT_EQ(ErrorCodeOf([] { dos::TextReader in("C:\\none.txt", "T"); }), dos::kFileNotFound);
  EXPECT_EQ(ErrorCodeOf([] { dos::TextReader in("C:\\no\\x.txt", "T"); }), dos::kPathNotFound);
  EXPECT_EQ(ErrorCodeOf([] { dos::TextReader in("C:\\dir", "T"); }), dos::kAccessDenied);
}

std::size_t EntriesIn(const std::string& dir) {
  std::size_t n = 0;
  // The iterator gives names with a leading point too, so a temporary left behind would be
  // counted.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileRewrite, ReplacesOnlyWhenCommitted) {
  ScratchDrives drives("C");
  drives.Write('C', "MAILOUT/gconsol.ctl", "old");
  {
    dos::FileRewrite out("C:\\MAILOUT\\GCONSOL.CTL", "Save");
    out.Write("new");
    out.WriteLine(" line");
    // Both writes are still apart from the old file here; Commit is what puts them under its name.
    EXPECT_EQ(drives.Read('C', "MAILOUT/gconsol.ctl"), "old");
    out.Commit();
  }
  EXPECT_EQ(drives.Read('C', "MAILOUT/gconsol.ctl"), "new line\r\n");
  {
    dos::FileRewrite out("C:\\MAILOUT\\GCONSOL.CTL", "Save");
    out.Write("half");
  }  // a stop half way
  EXPECT_EQ(drives.Read('C', "MAILOUT/gconsol.ctl"), "new line\r\n");
  EXPECT_EQ(EntriesIn(drives.Path('C', "MAILOUT")), 1u);  // no temporary left behind
  EXPECT_EQ(ErrorCodeOf([] { dos::FileRewrite out("C:\\NODIR\\x", "Save"); }), dos::kPathNotFound);
  EXPECT_EQ(ErrorCodeOf([] { dos::FileRewrite out("C:\\MAILOUT", "Save"); }), dos::kAccessDenied);
}

TEST(FileRewrite, KeepsTheModeOfTheFileItReplaces) {
  ScratchDrives drives("C");
  drives.Write('C', "f", "1");
  chmod(drives.Path('C', "f").c_str(), 0640);
  dos::FileRewrite out("C:\\F", "Save");
  out.Write("2");
  out.Commit();
  struct stat st {};
  ASSERT_EQ(stat(drives.Path('C', "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The refusal comes when the writer is made, before a byte is written: on Linux a read-only file
  // could otherwise be replaced, since a rename asks for rights on the directory.
  chmod(drives.Path('C', "f").c_str(), 0444);
  EXPECT_EQ(ErrorCodeOf([] { dos::FileRewrite again("C:\\F", "Save"); }), dos::kAccessDenied);
  EXPECT_EQ(drives.Read('C', "f"), "2");
}

// A file replaced together with its stamp never shows under its name with
// the stamp of the moment it was written.
TEST(FileRewrite, TakesItsStampWithIt) {
  ScratchDrives drives("C");
  drives.Write('C', "gtuser.bbs", "old");
  // An even second, since a stamp holds two-second steps and the comparison below is exact.
  const std::uint32_t stamp = dos::StampFromUnixTime(1260955800);  // 2009-12-16 09:30
  dos::FileRewrite out("C:\\GTUSER.BBS", "Save");
  out.Write("new");
  out.SetStamp(stamp);
  out.Commit();
  std::uint32_t now = 0;
  ASSERT_EQ(dos::GetFileStamp("C:\\GTUSER.BBS", now), 0);
  EXPECT_EQ(now, stamp);
  EXPECT_EQ(drives.Read('C', "gtuser.bbs"), "new");
}

TEST(AppendAndRecordFiles, CutBackUndoesAnAppendAndARecord) {
  ScratchDrives drives("C");
  drives.Write('C', "t.mes", "kept");
  drives.Write('C', "m.ctl", "0123");
  {
    dos::AppendFile a("C:\\T.MES", "Append");
    // The size before the append, 4, is what CutBack returns to; 4 + 7 bytes give the 11 checked
    // below.
    const std::uint64_t size = a.Size();
    a.Write("dropped");
    a.Sync();
    EXPECT_EQ(a.Size(), 11u);
    EXPECT_TRUE(a.CutBack(size));
    a.Close();
  }
  {
    dos::RecordFile r("C:\\M.CTL", dos::RecordFile::Mode::ReadWrite, "Rec");
    // Offset 4 is the end of a four-byte file, so this write makes it longer.
    r.WriteAt(4, "4567", 4);
    r.Sync();
    EXPECT_TRUE(r.CutBack(4));
    r.Close();
  }
  EXPECT_EQ(drives.Read('C', "t.mes"), "kept");
  EXPECT_EQ(drives.Read('C', "m.ctl"), "0123");
}

TEST(AppendAndRecordFiles, AppendInPlaceAndPositionedAccess) {
  ScratchDrives drives("C");
  {
    dos::AppendFile a("C:\\log.txt", "Append");
    a.WriteLine("one");
    a.Close();
  }
  {
    dos::AppendFile a("C:\\LOG.TXT", "Append");
    // No Close here: the bytes must reach the file when the writer goes out of scope.
    a.Write("two");
  }
  EXPECT_EQ(drives.Read('C', "log.txt"), "one\r\ntwo");

  dos::RecordFile r("C:\\log.txt", dos::RecordFile::Mode::ReadWrite, "Rec");
  EXPECT_EQ(r.Size(), 8u);
  char buf[3];
  r.ReadAt(5, buf, 3);
  EXPECT_EQ(std::string(buf, 3), "two");
  // The file has 8 bytes, 3 + 2 + 3, so three bytes from offset 6 would run one past its end.
  EXPECT_EQ(ErrorCodeOf([&] { r.ReadAt(6, buf, 3); }), dos::kReadPastEnd);
  r.WriteAt(0, "ONE", 3);
  r.Close();
  EXPECT_EQ(drives.Read('C', "log.txt"), "ONE\r\ntwo");
  EXPECT_EQ(
      ErrorCodeOf([] { dos::RecordFile x("C:\\none", dos::RecordFile::Mode::ReadOnly, "R"); }),
      dos::kFileNotFound);
}

TEST(AppendFile, TakesThePlaceOfACtrlZInTheLastBlock) {
  // The DOS run time appends where the text ends: after a Ctrl-Z the new
  // lines would be lost to every reader.
  const std::string early = "\x1A" + std::string(200, 'x');  // not in the last 128 bytes
  // The last block is the last 128 bytes. In the early case the text has 201 bytes and the mark
  // lies at offset 0, before offset 73 where the block starts; with 127 bytes after it the mark is
  // the block's first byte, and the text is cut there.
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"ends with Ctrl-Z", "old\r\n\x1A", "old\r\nnew\r\n"},
      {"only Ctrl-Z", "\x1A", "new\r\n"},
      {"first Ctrl-Z of the block", "a\r\n\x1A\x1A\x1A", "a\r\nnew\r\n"},
      {"bytes after the mark go too", "a\x1Ajunk", "anew\r\n"},
      {"mark before the last block stays", early, early + "new\r\n"},
      {"mark at the start of the last block", "\x1A" + std::string(127, 'y'), "new\r\n"},
      {"no mark", "old\r\n", "old\r\nnew\r\n"},
      {"empty", "", "new\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDrives drives("C");
    drives.Write('C', "t.mes", c.before);
    dos::AppendFile a("C:\\T.MES", "Append");
    a.WriteLine("new");
    a.Close();
    EXPECT_EQ(drives.Read('C', "t.mes"), c.after) << c.what;
  }
}

TEST(ReadOnlyFiles, RefusedForWritingAsOnDos) {
  // Linux lets root write and delete them; DOS does not.
  ScratchDrives drives("C");
  drives.Write('C', "ro.dat", "keep");
  chmod(drives.Path('C', "ro.dat").c_str(), 0444);
  EXPECT_EQ(
      ErrorCodeOf([] { dos::RecordFile f("C:\\RO.DAT", dos::RecordFile::Mode::ReadWrite, "R"); }),
      dos::kAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { dos::AppendFile f("C:\\RO.DAT", "A"); }), dos::kAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { dos::FileRewrite f("C:\\RO.DAT", "W"); }), dos::kAccessDenied);
  EXPECT_EQ(dos::DeleteFile("C:\\RO.DAT"), dos::kAccessDenied);
  EXPECT_EQ(
      ErrorCodeOf([] { dos::RecordFile f("C:\\RO.DAT", dos::RecordFile::Mode::ReadOnly, "R"); }),
      0);
  EXPECT_EQ(drives.Read('C', "ro.dat"), "keep");
  // With the write bit back the same delete goes through, which shows that the mode was what
  // refused it.
  chmod(drives.Path('C', "ro.dat").c_str(), 0644);
  EXPECT_EQ(dos::DeleteFile("C:\\RO.DAT"), 0);
}

TEST(Stamps, SetAndGetAsTheProgramsSeeThem) {
  ScratchDrives drives("C");
  drives.Write('C', "GTUSER.BBS", "u");
  std::uint32_t stamp = dos::PackStamp({1998, 12, 16, 3, 10, 0, 4, 0});
  ASSERT_EQ(dos::SetFileStamp("C:\\gtuser.bbs", stamp), 0);
  std::uint32_t back = 0;
  ASSERT_EQ(dos::GetFileStamp("C:\\GTUSER.BBS", back), 0);
  EXPECT_EQ(back, stamp);
  EXPECT_EQ(dos::GetFileStamp("C:\\none", back), dos::kFileNotFound);

  setenv("DOS_YEAR_SHIFT", "-28", 1);
  dos::ResetYearShift();
  ASSERT_EQ(dos::GetFileStamp("C:\\GTUSER.BBS", back), 0);
  EXPECT_EQ(dos::UnpackStamp(back).year, 1980);  // 1998 - 28 lies before DOS stamps begin
  // Setting undoes the shift: 1998 is stored as 2026, and reading takes the 28 years off again.
  ASSERT_EQ(dos::SetFileStamp("C:\\GTUSER.BBS", stamp), 0);
  ASSERT_EQ(dos::GetFileStamp("C:\\GTUSER.BBS", back), 0);
  EXPECT_EQ(back, stamp);
  struct stat st {};
  ASSERT_EQ(stat(drives.Path('C', "GTUSER.BBS").c_str(), &st), 0);
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 2026);  // the true time on disk
  unsetenv("DOS_YEAR_SHIFT");
  dos::ResetYearShift();
}

// An emulator shows a temporary under an 8.3 alias made of its name: the
// "~" after the last point keeps that alias's extension (and its base,
// after the leading point) out of every pattern the host's batch files use.
TEST(FileRewriteNames, TheTemporaryBeginsItsBaseAndItsLastPartWithATilde) {
  // The six X at the end are the part replaced to make the name unique; the directory is kept, so
  // the temporary lies beside its file and can be renamed onto it.
  EXPECT_EQ(dos::TemporaryTemplate("/srv/c/MAILOUT/gconsol.ctl"),
            "/srv/c/MAILOUT/.~gconsol.ctl.~XXXXXX");
  EXPECT_EQ(dos::TemporaryTemplate("USER.BBS"), ".~USER.BBS.~XXXXXX");
}

}  // namespace
