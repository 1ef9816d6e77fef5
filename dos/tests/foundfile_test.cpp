/*
 * Checks that a file listed by a search can be opened by its folder and Linux name without
 * resolving its DOS path again, and that it then answers just as the DOS path would. A search
 * yields a SearchFolder and entries; RecordFile and TextReader take both. A file system that
 * counts calls and passes them on to the real one shows the cost, and an Outcome holds bytes or
 * error so that the two ways can be compared. Files are changed between search and open to test
 * links, directories and missing names. The later tests cover the searches themselves, with and
 * without a kept listing.
 */
#include "dos/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/linuxfs.h"
#include "dos/testing/fakes.h"
#include "dos/textreader.h"

namespace {

using dos::RecordFile;
using dos::testing::ScratchDrives;
using Mode = dos::RecordFile::Mode;

// The real calls, counted: what a found file costs the system.
class CountingFs final : public dos::LinuxFs {
 public:
  // Installed for as long as the object lives, and taken out by the destructor so that the layer
  // is not left with a dangling pointer. Two must not overlap, since the first to go would
  // uninstall the other.
  CountingFs() { dos::SetFs(this); }
  ~CountingFs() override { dos::SetFs(nullptr); }
  // An open with O_NOFOLLOW is counted twice, once in each counter, so equal counters mean that no
  // open followed a link.
  int Open(const std::string& path, int flags, mode_t mode) override {
    ++opens;
    if ((flags & O_NOFOLLOW) != 0) ++noFollowOpens;
    return real().Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    ++reads;
    return real().Read(fd, data, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return real().Write(fd, data, size);
  }
  off_t Seek(int fd, off_t offset, int whence) override {
    ++seeks;
    return real().Seek(fd, offset, whence);
  }
  int Close(int fd) override { return real().Close(fd); }
  int Dup(int fd) override { return real().Dup(fd); }
  int Fsync(int fd) override { return real().Fsync(fd); }
  int Ftruncate(int fd, off_t size) override { return real().Ftruncate(fd, size); }
  int Fstat(int fd, struct stat& st) override {
    ++fstats;
    return real().Fstat(fd, st);
  }
  int Futimens(int fd, const timespec times[2]) override { return real().Futimens(fd, times); }
  int Fchmod(int fd, mode_t mode) override { return real().Fchmod(fd, mode); }
  int SetLock(int fd, short type) override { return real().SetLock(fd, type); }
  // Stat, Lstat and RealPath share one counter, as the calls that look up a path. Fstat has its
  // own, because it asks an open file and resolves nothing.
  int Stat(const std::string& path, struct stat& st) override {
    ++stats;
    return real().Stat(path, st);
  }
  int Lstat(const std::string& path, struct stat& st) override {
    ++stats;
    return real().Lstat(path, st);
  }
  int Utimens(const std::string& path, const timespec times[2]) override {
    return real().Utimens(path, times);
  }
  int Truncate(const std::string& path, off_t size) override { return real().Truncate(path, size); }
  int Mkstemp(std::string& pattern) override { return real().Mkstemp(pattern); }
  int Rename(const std::string& from, const std::string& to) override {
    return real().Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return real().RenameNoReplace(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    return real().Link(from, to);
  }
  int Unlink(const std::string& path) override { return real().Unlink(path); }
  int Mkdir(const std::string& path, mode_t mode) override { return real().Mkdir(path, mode); }
  int Rmdir(const std::string& path) override { return real().Rmdir(path); }
  int ReadDir(const std::string& path, std::vector<std::string>& names) override {
    return real().ReadDir(path, names);
  }
  int ReadDir(const std::string& path, std::vector<dos::FolderEntry>& entries) override {
    // Only listings of the folder named in are counted, which leaves out the drive's root. The
    // length test comes first because for a path such as "/" the subtraction would wrap and
    // compare would throw.
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/in") == 0) ++inListings;
    return real().ReadDir(path, entries);
  }
  std::string RealPath(const std::string& path) override {
    ++stats;
    return real().RealPath(path);
  }
  int ReadLink(const std::string& path, std::string& target) override {
    return real().ReadLink(path, target);
  }
  int Access(const std::string& path, int mode) override { return real().Access(path, mode); }
  int Chmod(const std::string& path, mode_t mode) override { return real().Chmod(path, mode); }
  int Chdir(const std::string& path) override { return real().Chdir(path); }
  std::string GetCwd() override { return real().GetCwd(); }

  // Each object starts from zero, so a test measures a stretch of code by the scope it gives the
  // object.
  int opens = 0, noFollowOpens = 0, reads = 0, seeks = 0, fstats = 0, stats = 0, inListings = 0;

 private:
  // Goes to the real calls directly; through the layer they would come back to this object.
  static dos::LinuxFs& real() { return dos::RealFs(); }
};

// What opening and reading a file came to: its bytes, or the run-time
// error's code and console line.
struct Outcome {
  // Not cleared on an error. A file that opened, was sized and then failed keeps its resized
  // buffer, so it does not equal Refused, whose bytes are empty.
  std::string bytes;
  int code = 0;
  std::string report;
  // Compares bytes, code and console line together, so two ways of opening must fail with the same
  // words too.
  bool operator==(const Outcome&) const = default;
  // Found by GoogleTest through the argument's type; it prints the text read or the error line
  // when a comparison fails.
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.code == 0 ? "read \"" + o.bytes + "\"" : o.report);
  }
};

Outcome Read(std::string bytes) { return Outcome{std::move(bytes), 0, ""}; }
// Builds the line for the name Test, which the readers here are given: code 5 would give "Runtime
// error 5 at Test."
Outcome Refused(int code) {
  return Outcome{"", code, "Runtime error " + std::to_string(code) + " at Test."};
}

template <class File>
Outcome ReadWhole(const std::function<File*()>& open) {
  // The file comes from a function and not ready made, because its constructor may throw and has
  // to do so inside the try. The unique_ptr takes over the raw pointer and frees it also when a
  // read throws.
  Outcome o;
  try {
    std::unique_ptr<File> file(open());
    o.bytes.resize(static_cast<std::size_t>(file->SizeAtOpen()));
    file->ReadAt(0, o.bytes.data(), o.bytes.size());
    // Closed explicitly inside the try, so that an error at the close becomes part of the outcome.
    file->Close();
  } catch (const dos::RunError& e) {
    o.code = e.code();
    o.report = e.Report();
  }
  return o;
}

// The same for a text file: its lines, one after another.
Outcome ReadText(const std::function<dos::TextReader*()>& open) {
  // Lines are joined without their line ends. For a file of one line with no line end the result
  // equals that of ReadWhole, and the comparison with the expected bytes further down relies on
  // this.
  Outcome o;
  try {
    std::unique_ptr<dos::TextReader> in(open());
    std::string_view line;
    while (in->NextLine(line)) o.bytes.append(line);
    in->Close();
  } catch (const dos::RunError& e) {
    o.code = e.code();
    o.report = e.Report();
  }
  return o;
}

class FoundFileTest : public ::testing::Test {
 protected:
  // Two drives, so that a link can lead from C to a file on D. The variable is removed before
  // ResetDrives, so a setting from the caller's environment does not decide whether such links are
  // followed.
  FoundFileTest() : drives_("CD") {
    drives_.Write('C', "in/zq000001.rrr", "report one");
    drives_.Write('C', "in/zq000002.rrr", "report two");
    drives_.Write('C', "real/file.rrr", "on the drive");
    drives_.Write('D', "secret.rrr", "off the drive");
    unsetenv("DOS_WIDE_LINKS");
    dos::ResetDrives();
  }
  ~FoundFileTest() override {
    unsetenv("DOS_WIDE_LINKS");
    dos::ResetDrives();
  }
  // The search of the names, as the programs make it.
  dos::SearchFolder Search(const std::string& pattern, std::vector<dos::DirEntry>& found) {
    // Looks for plain names only and fills found; the folder returned goes with those entries.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    dos::SearchFolder folder;
    EXPECT_EQ(dos::FindFiles(pattern, 0, found, dos::FindDetail::Names, folder), 0) << pattern;
    return folder;
  }
  std::string In(const std::string& name) { return drives_.Path('C', "in/" + name); }
  ScratchDrives drives_;
};

TEST_F(FoundFileTest, OpensWhatTheSearchListedByItsLinuxNameAlone) {
  std::vector<dos::DirEntry> found;
  const dos::SearchFolder folder = Search("C:\\IN\\ZQ*.RRR", found);
  ASSERT_EQ(found.size(), 2u);
  for (Mode mode : {Mode::ReadOnly, Mode::ReadWrite}) {
    // Created after the search, so only the opening and reading are counted.
    CountingFs fs;
    dos::RecordFile file(folder, found[1].name, mode, "Test");
    EXPECT_EQ(file.SizeAtOpen(), 10u);
    std::string bytes(10, '\0');
    file.ReadAt(0, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, "report two");
    // One open that follows no link, its status at the open (which gave
    // the size), one read: nothing resolved.
    EXPECT_EQ(fs.opens, 1);
    // Equal to opens, so the single open was one that refuses links.
    EXPECT_EQ(fs.noFollowOpens, 1);
    EXPECT_EQ(fs.fstats, 1);
    EXPECT_EQ(fs.reads, 1);
    // The first read starts at offset 0, where a newly opened file already stands.
    EXPECT_EQ(fs.seeks, 0);
    EXPECT_EQ(fs.stats, 0);
    // The size now is asked of the file again.
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(fs.fstats, 2);
    // Elsewhere in the file, and past its end, as RecordFile reads.
    char part[3] = {};
    // "report two" has 10 bytes, so offset 7 gives "two". Three bytes from 8 reach only "wo":
    // ReadSome returns 2, while ReadAt, asked for two bytes at 9 where one is left, raises an
    // error.
    file.ReadAt(7, part, 3);
    EXPECT_EQ(std::string(part, 3), "two");
    EXPECT_EQ(file.ReadSome(8, part, 3), 2u);
    EXPECT_EQ(dos::testing::ErrorCodeOf([&] { file.ReadAt(9, part, 2); }), dos::kReadPastEnd);
    file.Close();
  }
}

TEST_F(FoundFileTest, WhatChangedAfterTheSearchIsAnsweredAsItsDosPathIs) {
  const std::string secret = drives_.Path('D', "secret.rrr");
  const std::string onDrive = drives_.Path('C', "real/file.rrr");
  // The old entry is unlinked first, since symlink fails on a name that exists.
  const auto swapIn = [](const std::string& target, const std::string& entry) {
    ::unlink(entry.c_str());
    ASSERT_EQ(::symlink(target.c_str(), entry.c_str()), 0);
  };
  struct Case {
    const char* what;
    // Run between the search and the open, so the entry used is out of date by then.
    std::function<void()> change;
    Mode mode;
    Outcome expected;
  };
  // Both paths are worked out once and stay good while the folder is removed and rebuilt for each
  // case.
  const std::string in = drives_.Path('C', "in");
  const std::string name = In("zq000001.rrr");
  // A link is judged by where it ends: on the drive it is read, off the drive it is refused. The
  // relative one climbs from in above the drive's own root to the folder of D. A link to itself is
  // access denied too, not a missing file, and a lost folder is told apart from a lost file.
  const Case cases[] = {
      {"unchanged", [] {}, Mode::ReadWrite, Read("report one")},
      {"gone", [&] { ::unlink(name.c_str()); }, Mode::ReadOnly, Refused(dos::kFileNotFound)},
      {"its folder gone", [&] { std::filesystem::remove_all(in); }, Mode::ReadOnly,
       Refused(dos::kPathNotFound)},
      {"a link off the drive", [&] { swapIn(secret, name); }, Mode::ReadOnly,
       Refused(dos::kAccessDenied)},
      {"a relative link off the drive", [&] { swapIn("../../drive_d/secret.rrr", name); },
       Mode::ReadWrite, Refused(dos::kAccessDenied)},
      {"a link on the drive", [&] { swapIn(onDrive, name); }, Mode::ReadWrite,
       Read("on the drive")},
      {"a link to itself", [&] { swapIn(name, name); }, Mode::ReadOnly,
       Refused(dos::kAccessDenied)},
      {"a directory",
       [&] {
         ::unlink(name.c_str());
         ::mkdir(name.c_str(), 0755);
       },
       Mode::ReadOnly, Refused(dos::kAccessDenied)},
      {"read-only, to be written", [&] { ::chmod(name.c_str(), 0444); }, Mode::ReadWrite,
       Refused(dos::kAccessDenied)},
      {"read-only, to be read", [&] { ::chmod(name.c_str(), 0444); }, Mode::ReadOnly,
       Read("report one")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the change of the case before. remove_all deletes a link and not its target, so the
    // files on real and D survive. Only zq000001.rrr is written back, so the search has one match.
    std::filesystem::remove_all(in);
    drives_.Write('C', "in/zq000001.rrr", "report one");
    std::vector<dos::DirEntry> found;
    const dos::SearchFolder folder = Search("C:\\IN\\ZQ*.RRR", found);
    // Stops here if nothing was found, because found[0] is used from now on.
    ASSERT_FALSE(found.empty());
    c.change();
    const Outcome byFolder = ReadWhole<dos::RecordFile>(
        [&] { return new dos::RecordFile(folder, found[0].name, c.mode, "Test"); });
    // The same entry by its DOS path, which takes the full resolution and serves as the reference.
    const Outcome byPath = ReadWhole<RecordFile>(
        [&] { return new RecordFile(dos::DosPathOf(folder, found[0].name), c.mode, "Test"); });
    EXPECT_EQ(byFolder, c.expected);
    EXPECT_EQ(byFolder, byPath);
    // A text reader of the found name answers as one of its DOS path.
    const Outcome textByFolder =
        ReadText([&] { return new dos::TextReader(folder, found[0].name, "Test"); });
    const Outcome textByPath = ReadText(
        [&] { return new dos::TextReader(dos::DosPathOf(folder, found[0].name), "Test"); });
    EXPECT_EQ(textByFolder, textByPath);
    // A text reader only reads, so a case that expects a refusal for writing, such as the
    // read-only file, does not apply to it. The comparison of its two ways above holds in both
    // modes.
    if (c.mode == Mode::ReadOnly) {
      EXPECT_EQ(textByFolder, c.expected);
    }
    // Nothing off the drive was read or changed.
    EXPECT_EQ(drives_.Read('D', "secret.rrr"), "off the drive");
  }
}

TEST_F(FoundFileTest, ALinkOffTheDriveIsReadWhereTheSysopAllowsEveryLink) {
  std::vector<dos::DirEntry> found;
  const dos::SearchFolder folder = Search("C:\\IN\\ZQ*.RRR", found);
  const std::string name = In(found[0].name);
  ::unlink(name.c_str());
  ASSERT_EQ(::symlink(drives_.Path('D', "secret.rrr").c_str(), name.c_str()), 0);
  // The same link is refused in the test above; only this setting differs. It is made after the
  // search, and ResetDrives follows before the open.
  setenv("DOS_WIDE_LINKS", "1", 1);
  dos::ResetDrives();
  const Outcome o = ReadWhole<dos::RecordFile>(
      [&] { return new dos::RecordFile(folder, found[0].name, Mode::ReadOnly, "Test"); });
  EXPECT_EQ(o, Read("off the drive"));
  EXPECT_EQ(ReadText([&] { return new dos::TextReader(folder, found[0].name, "Test"); }),
            Read("off the drive"));
}

TEST_F(FoundFileTest, ATextReaderOpensWhatTheSearchFoundByItsLinuxNameAlone) {
  // The name is in mixed case while the search asks for it in lower case, so the entry has to
  // carry the Linux spelling for the open to succeed without a lookup.
  drives_.Write('C', "GT/Gt.Cnf", "SM=C:\\GT\\\r\nDD=C:\\GT\\\r\n");
  std::vector<dos::DirEntry> found;
  dos::SearchFolder folder;
  ASSERT_EQ(dos::FindFiles("C:\\GT\\gt.cnf", 0, found, dos::FindDetail::Names, folder), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Gt.Cnf");
  CountingFs fs;
  EXPECT_EQ(ReadText([&] { return new dos::TextReader(folder, found[0].name, "Test"); }),
            Read("SM=C:\\GT\\DD=C:\\GT\\"));
  // One open that follows no link and its status: nothing resolved.
  EXPECT_EQ(fs.opens, 1);
  EXPECT_EQ(fs.noFollowOpens, 1);
  EXPECT_EQ(fs.fstats, 1);
  EXPECT_EQ(fs.stats, 0);
}

// A search of one name asked for names tells the name and the directory
// bit of a full search, with no status call beyond its folder's resolution
// and the name's.
TEST_F(FoundFileTest, ASearchOfOneNameForItsNameAsksNoMoreThanItsResolution) {
  drives_.MakeDir('C', "in/Sub");
  ::chmod(drives_.Path('C', "in/zq000002.rrr").c_str(), 0444);
  // Counts the path lookups of one call with an object of its own. Searches made outside it add
  // nothing.
  const auto statsOf = [](const std::function<void()>& run) {
    CountingFs fs;
    run();
    return fs.stats;
  };
  // A file, a directory in another case, a read-only file, a name that is missing, and the folder
  // itself, whose parent is the drive's root.
  for (const char* pattern : {"C:\\IN\\ZQ000001.RRR", "C:\\in\\sub", "C:\\IN\\zq000002.rrr",
                              "C:\\IN\\NONE.RRR", "C:\\IN"}) {
    SCOPED_TRACE(pattern);
    // Run with an empty mask and with the widest one, since the mask decides whether a directory
    // is listed.
    for (const std::uint8_t mask : {std::uint8_t{0}, dos::kAttrAnyFile}) {
      std::vector<dos::DirEntry> full, names;
      dos::SearchFolder fullFolder, namesFolder;
      const int fullCode = dos::FindFiles(pattern, mask, full, dos::FindDetail::Full, fullFolder);
      int namesCode = 0;
      const int searchStats = statsOf([&] {
        namesCode = dos::FindFiles(pattern, mask, names, dos::FindDetail::Names, namesFolder);
      });
      EXPECT_EQ(namesCode, fullCode);
      // ASSERT, because the loop indexes both lists by the same number.
      ASSERT_EQ(names.size(), full.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].name, full[i].name);
        EXPECT_EQ(names[i].attr, full[i].attr);
      }
      EXPECT_EQ(namesFolder.linuxDir, fullFolder.linuxDir);
      // Without a match there is no cost to compare: the budget below includes resolving a name
      // that was found.
      if (names.empty()) continue;
      const int resolutionStats =
          statsOf([&] { dos::ResolvePath(dos::DirectoryPart(pattern)); }) +
          statsOf([&] { dos::ResolvePath(pattern); });
      // An exact match, so a search that asked for a status once more would fail here. The budget
      // is measured on the spot, the directory part and the whole path each with its own count,
      // and not written as a number.
      EXPECT_EQ(searchStats, resolutionStats);
    }
  }
}

TEST_F(FoundFileTest, FoundNamesHaveTheDosPathsTheirPathsResolveTo) {
  drives_.Write('C', "top.rrr", "at the root");
  // Makes IN the current directory, which the patterns without a full path depend on.
  ASSERT_EQ(dos::ChangeDir("C:\\IN"), 0);
  const char* patterns[] = {"zq*.rrr",         "C:*.RRR",   "C:\\IN\\*.*", "c:\\in\\zq000002.rrr",
                            "..\\in\\ZQ*.RRR", "C:\\*.RRR", "\\*.rrr"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::vector<dos::DirEntry> found;
    const dos::SearchFolder folder = Search(pattern, found);
    // The folder keeps the directory as it was typed: "..\in\ZQ*.RRR" gives "..\in\" and not
    // C:\IN.
    EXPECT_EQ(folder.dosDir, dos::DirectoryPart(pattern));
    for (const dos::DirEntry& e : found) {
      EXPECT_EQ(dos::DosPathOf(folder, e.name), dos::DirectoryPart(pattern) + e.name);
      // The full path built from the folder must equal the one FullPath works out from the DOS
      // path, although the typed forms differ.
      EXPECT_EQ(dos::FullPathOf(folder, e.name), dos::FullPath(dos::DosPathOf(folder, e.name)));
    }
  }
  std::vector<dos::DirEntry> found;
  // Fixed strings, because the loop above only compares two ways with each other and both could be
  // wrong alike. The Linux name is in lower case and the full DOS path in upper case.
  EXPECT_EQ(dos::FullPathOf(Search("C:\\*.RRR", found), "top.rrr"), "C:\\TOP.RRR");
  EXPECT_EQ(dos::FullPathOf(Search("zq*.rrr", found), "zq000001.rrr"), "C:\\IN\\ZQ000001.RRR");
}

TEST_F(FoundFileTest, AFailedSearchListsNoFolder) {
  std::vector<dos::DirEntry> found;
  // Filled beforehand, so that the test can tell a cleared folder from one left as it was.
  dos::SearchFolder folder{"x", "y", "z"};
  EXPECT_EQ(dos::FindFiles("C:\\NONE\\*.RRR", 0, found, dos::FindDetail::Names, folder),
            dos::kPathNotFound);
  EXPECT_EQ(folder.linuxDir, "");
  EXPECT_EQ(folder.dosDir, "");
}

// Patterns of one folder searched with a kept listing find what each
// search of its own finds, in the same order, from one reading of the
// folder; a search of another folder reads that one.
TEST_F(FoundFileTest, SearchesWithAKeptListingReadTheFolderOnce) {
  drives_.Write('C', "in/ag000003.lll", "three");
  drives_.Write('C', "in/zq000004.lll", "four");
  drives_.Write('C', "in/ZQ000005.RRR", "five");
  // A directory whose name fits the first pattern; the searches pass kAttrDirectory so that it is
  // listed with the files.
  drives_.MakeDir('C', "in/zq000006.rrr");
  const std::vector<std::string> patterns = {"C:\\IN\\zq??????.rrr", "C:\\IN\\ag*.lll",
                                             "C:\\IN\\*.LLL", "C:\\IN\\none*.*"};
  std::vector<std::vector<std::string>> alone, kept;
  std::vector<int> aloneCodes, keptCodes;
  // The first round searches without a listing and the second hands the same one to each search.
  // The results are compared after both.
  for (const bool keep : {false, true}) {
    CountingFs fs;
    dos::FolderListing listing;
    for (const std::string& pattern : patterns) {
      std::vector<dos::DirEntry> found;
      dos::SearchFolder folder;
      const int code = dos::FindFiles(pattern, dos::kAttrDirectory, found, dos::FindDetail::Names,
                                      folder, keep ? &listing : nullptr);
      std::vector<std::string> names;
      for (const dos::DirEntry& e : found) names.push_back(e.name);
      (keep ? kept : alone).push_back(names);
      (keep ? keptCodes : aloneCodes).push_back(code);
    }
    // Resolving C:\IN lists the drive's root each time; the folder itself
    // is read once with the listing kept.
    EXPECT_EQ(fs.inListings, keep ? 1 : 4);
    std::vector<dos::DirEntry> found;
    dos::SearchFolder folder;
    // Given the listing in both rounds. In the second it already holds IN, and it must not answer
    // for REAL.
    EXPECT_EQ(dos::FindFiles("C:\\REAL\\*.*", 0, found, dos::FindDetail::Names, folder, &listing),
              0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "file.rrr");
  }
  EXPECT_EQ(kept, alone);
  EXPECT_EQ(keptCodes, aloneCodes);
  // ZQ000005.RRR stands between its neighbours in lower case; in byte order it would come first.
  EXPECT_EQ(alone[0], (std::vector<std::string>{"zq000001.rrr", "zq000002.rrr", "ZQ000005.RRR",
                                                "zq000006.rrr"}));
  // An empty result in an existing folder has its own code, which the kept listing has to give as
  // well.
  EXPECT_EQ(aloneCodes[3], dos::kNoMoreFiles);
}

}  // namespace
