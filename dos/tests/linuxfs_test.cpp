// The in-memory file system against the real one: the same random sequence
// of calls (fixed seed) on a scratch folder and on the same paths in memory
// must give the same results, errors, bytes and entries.
#include "dos/linuxfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dos/testing/memoryfs.h"

namespace {

using dos::LinuxFs;
using dos::testing::MemoryFs;

// A fresh folder for one run, removed with its contents at the end. mkdtemp writes the chosen name
// over the X's in the string's own buffer.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/linuxfs.XXXXXX";
    if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = base;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// One call's answer: its result and, on failure, errno.
struct Answer {
  long result = 0;
  int error = 0;
  std::string bytes;  // what a read, a directory or a path gave
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << "result " << a.result << " errno " << a.error << " bytes \"" << a.bytes << '"';
}

// Must wrap the call directly: errno is read here, and another call in between could change it.
// After a success the error stays 0, as errno then holds nothing meaningful.
Answer Of(long result) { return {result, result < 0 ? errno : 0, {}}; }

// Describes what both sides can be expected to share, for instance "file size 5 links 1". A
// directory gives only "dir", as its size and link count depend on the real file system, and the
// time is added only where the caller has just set it.
std::string StatText(const struct stat& st, bool withTime) {
  std::string text = S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other";
  if (S_ISREG(st.st_mode))
    text += " size " + std::to_string(st.st_size) + " links " + std::to_string(st.st_nlink);
  if (withTime) text += " mtime " + std::to_string(st.st_mtim.tv_sec);
  return text;
}

// Both file systems and the descriptors each gave, pair by pair.
struct Pair {
  LinuxFs* fs[2];
  // The same index in both lists stands for the same open, though the numbers may differ. Opens,
  // copies and closes change both lists within one step, which keeps the pairs aligned.
  std::vector<int> fds[2];
};

class MemoryFsAgrees : public ::testing::TestWithParam<unsigned> {};

// The process's working directory back as it was when the test ends.
class KeptWorkingDirectory {
 public:
  KeptWorkingDirectory() : cwd_(dos::RealFs().GetCwd()) {}
  ~KeptWorkingDirectory() { dos::RealFs().Chdir(cwd_); }

 private:
  std::string cwd_;
};

TEST_P(MemoryFsAgrees, WithTheRealCallsOnARandomSequence) {
  KeptWorkingDirectory kept;
  ScratchFolder scratch;
  MemoryFs memory;
  memory.MakeDirs(scratch.path);
  // While memory lives it is what dos::Fs() returns, so the real side has to be asked for through
  // RealFs().
  EXPECT_EQ(&dos::Fs(), &memory);
  Pair p{{&dos::RealFs(), &memory}, {}};
  const std::string b = scratch.path;
  for (LinuxFs* fs : p.fs) ASSERT_EQ(fs->Chdir(b), 0);
  // Few paths, so that calls keep meeting what earlier ones left: "a" can be a file, a folder or
  // missing when "a/x" is used. The last four are relative and follow whatever Chdir did before.
  const std::vector<std::string> paths = {b + "/a",   b + "/b",   b + "/d",   b + "/d/a",
                                          b + "/d/e", b + "/a/x", b + "/e/f", b,
                                          b + "/d/e/g", "a", "d/a", "e", "."};
  const int openFlags[] = {O_RDONLY,
                           O_WRONLY | O_CREAT,
                           O_RDWR | O_CREAT | O_TRUNC,
                           O_WRONLY | O_APPEND | O_CREAT,
                           O_RDWR | O_CREAT | O_EXCL,
                           O_RDONLY | O_DIRECTORY,
                           O_RDWR};
  std::mt19937 random(GetParam());
  // Plain modulo keeps a seed's sequence the same with every standard library: the output of
  // mt19937 is fixed by the standard, that of the distributions is not.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int step = 0; step < 4000; ++step) {
    // Everything random is drawn here, before either side runs, so both get the same arguments.
    // Sizes may be 0: data has 0 to 39 copies of one letter, readSize is 0 to 63 and seekTo 0 to
    // 49.
    const std::string& path = paths[pick(paths.size())];
    const std::string& other = paths[pick(paths.size())];
    const int op = static_cast<int>(pick(27));
    const bool haveFd = !p.fds[0].empty();
    const std::size_t fdAt = haveFd ? pick(p.fds[0].size()) : 0;
    const std::string data(pick(40), static_cast<char>('a' + pick(26)));
    const std::size_t readSize = pick(64);
    const off_t seekTo = static_cast<off_t>(pick(50));
    const int flags = openFlags[pick(std::size(openFlags))];
    const short lockType = std::array<short, 3>{F_RDLCK, F_WRLCK, F_UNLCK}[pick(3)];
    // Where a directory's read offset lands depends on the real file
    // system's hashing; the layer never seeks in one.
    struct stat dirCheck {};
    const bool seekDir =
        op == 4 && haveFd && dos::RealFs().Fstat(p.fds[0][fdAt], dirCheck) == 0 &&
        S_ISDIR(dirCheck.st_mode);
    Answer answers[2];
    for (int s = 0; s < 2; ++s) {
      LinuxFs& fs = *p.fs[s];
      const int fd = haveFd ? p.fds[s][fdAt] : -1;
      Answer& a = answers[s];
      struct stat st {};
      // A case that needs a descriptor when none is open leaves both answers at their defaults,
      // which compare equal.
      switch (op) {
        case 0:
        case 1: {
          const int opened = fs.Open(path, flags, 0644);
          a = Of(opened < 0 ? -1 : 0);
          if (opened >= 0) p.fds[s].push_back(opened);
          break;
        }
        case 2: {
          if (!haveFd) break;
          std::string buf(readSize, '\0');
          const ssize_t n = fs.Read(fd, buf.data(), buf.size());
          a = Of(n);
          if (n > 0) a.bytes = buf.substr(0, static_cast<std::size_t>(n));
          break;
        }
        case 3:
          if (haveFd) a = Of(fs.Write(fd, data.data(), data.size()));
          break;
        case 4:
          if (haveFd && !seekDir) {
            // seekTo gives both offset and origin: 7 leaves remainder 1 and moves 7 on from the
            // current position, 8 leaves 2 and goes 8 past the end.
            a = Of(fs.Seek(fd, seekTo, std::array{SEEK_SET, SEEK_CUR, SEEK_END}[seekTo % 3]));
            if (fs.Fstat(fd, st) == 0) a.bytes = StatText(st, false);
          }
          break;
        case 5:
          if (haveFd) {
            a = Of(fs.Close(fd));
            // Dropped even when Close reports a failure, and on both sides, so that the indexes
            // stay paired.
            p.fds[s].erase(p.fds[s].begin() + static_cast<long>(fdAt));
          }
          break;
        case 6:
          if (haveFd) {
            // A copy shares its file offset with the original, so later reads, writes and seeks
            // through one show in the other.
            const int copy = fs.Dup(fd);
            a = Of(copy < 0 ? -1 : 0);
            if (copy >= 0) p.fds[s].push_back(copy);
          }
          break;
        case 7:
          if (haveFd) a = Of(fs.Ftruncate(fd, seekTo));
          break;
        case 8:
          if (haveFd) {
            a = Of(fs.Fstat(fd, st));
            if (a.result == 0) a.bytes = StatText(st, false);
          }
          break;
        case 9:
          if (haveFd) a = Of(fs.SetLock(fd, lockType));
          break;
        case 10:
          a = Of(fs.Stat(path, st));
          if (a.result == 0) a.bytes = StatText(st, false);
          break;
        case 11: {
          const timespec times[2] = {{1262000000, 0}, {1262000000 + seekTo, 0}};
          a = Of(fs.Utimens(path, times));
          if (a.result == 0 && fs.Lstat(path, st) == 0) a.bytes = StatText(st, true);
          break;
        }
        case 12:
          a = Of(fs.Rename(path, other));
          break;
        case 13:
          a = Of(fs.Link(path, other));
          break;
        case 14:
          a = Of(fs.Unlink(path));
          break;
        case 15:
        case 16:
          a = Of(op == 15 ? fs.Mkdir(path, 0777) : fs.Rmdir(path));
          break;
        case 17: {
          std::vector<std::string> names;
          a = Of(fs.ReadDir(path, names));
          std::sort(names.begin(), names.end());
          for (const std::string& n : names) a.bytes += n + " ";
          break;
        }
        case 18: {
          errno = 0;
          // An even seekTo takes the path through ".." to its neighbour b, so the step back has to
          // be resolved too.
          a.bytes = fs.RealPath(path + (seekTo % 2 == 0 ? "/../b" : ""));
          a.error = a.bytes.empty() ? errno : 0;
          std::string target;
          a.result = fs.ReadLink(path, target);
          // Two calls share one error field: errno of RealPath is saved above before ReadLink can
          // overwrite it, and that of ReadLink is added in thousands. Errno 2 from both gives
          // 2002, 22 from ReadLink alone 22000.
          if (a.result < 0) a.error += 1000 * errno;
          break;
        }
        case 19: {
          a = Of(fs.Chdir(path));
          const std::string cwd = fs.GetCwd();
          // The current folder may have been removed by an earlier step; an empty answer is made
          // visible as "(gone)".
          a.bytes = cwd.empty() ? "(gone)" : cwd;
          break;
        }
        case 20:
          a = Of(fs.Truncate(path, seekTo));
          break;
        case 21: {
          // The temporary takes a fixed name, so that both trees stay alike.
          std::string temp = b + "/.~t.~XXXXXX";
          const int fd = fs.Mkstemp(temp);
          a = Of(fd < 0 ? -1 : 0);
          if (fd < 0) break;
          if (fs.Fstat(fd, st) == 0) a.bytes = StatText(st, false) + " mode " + std::to_string(st.st_mode & 07777);
          fs.Close(fd);
          a.bytes += fs.Rename(temp, path) == 0 ? " renamed" : " kept";
          // Clears the temporary if the rename was refused; after a rename that worked there is
          // nothing left under this name. One left behind would turn up in later listings of the
          // folder.
          fs.Unlink(temp);
          break;
        }
        case 22:
          if (haveFd) {
            // Modes run from 0600 to 0661, since 49 is octal 061; the owner's read and write bits
            // stay set.
            a = Of(fs.Fchmod(fd, static_cast<mode_t>(0600 + seekTo)));
            if (fs.Fstat(fd, st) == 0) a.bytes = "mode " + std::to_string(st.st_mode & 07777);
          }
          break;
        case 23:
          a = Of(fs.RenameNoReplace(path, other));
          break;
        case 24: {
          std::vector<dos::FolderEntry> entries;
          a = Of(fs.ReadDir(path, entries));
          std::sort(entries.begin(), entries.end(),
                    [](const auto& x, const auto& y) { return x.name < y.name; });
          for (const dos::FolderEntry& e : entries) {
            // Where the listing does not tell, the caller asks.
            unsigned char type = e.type;
            if (type == DT_UNKNOWN && fs.Lstat(path + "/" + e.name, st) == 0)
              type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            a.bytes += e.name + (type == DT_DIR ? "/ " : type == DT_REG ? " " : "? ");
          }
          break;
        }
        case 25: {
          // A file made by the sequence may be run only once a mode says so.
          const int mode = std::array{F_OK, R_OK | W_OK, X_OK}[seekTo % 3];
          a = Of(fs.Access(path, mode));
          break;
        }
        case 26:
          // seekTo stays below 0400, so the remainder is seekTo itself and the modes run from 0400
          // to 0461, without the owner's write bit.
          a = Of(fs.Chmod(path, static_cast<mode_t>(0400 + seekTo % 0400)));
          if (a.result == 0 && fs.Stat(path, st) == 0) a.bytes = StatText(st, false);
          break;
      }
    }
    // Stops at the first difference, since after it the two trees or descriptor lists may no
    // longer match and later steps would prove nothing. The call number is the case label above.
    ASSERT_EQ(answers[0], answers[1]) << "step " << step << " call " << op << " on " << path
                                      << " (" << other << ")";
  }
  for (int fd : p.fds[0]) dos::RealFs().Close(fd);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MemoryFsAgrees, ::testing::Values(20270102u, 1u, 2u, 3u, 4u, 5u, 6u, 7u));

}  // namespace

namespace {

// Walks in memory start from the folders earlier walks ended in: a folder
// that was removed, renamed, renamed over or emptied with the rest is not
// walked through again under its old path.
TEST(MemoryFsWalks, SeeAFolderThatWentOrMoved) {
  MemoryFs fs;
  struct Step {
    const char* op;  // mkdir, rmdir, create, unlink, rename, clear, stat, list
    const char* path;
    const char* other;  // rename's target
    int result;         // 0, or the errno of a failure
    const char* names;  // list's names, "," between them
  };
  // The rows run in order on one tree. /r/d is renamed away, made anew, removed, replaced by a
  // file and made again, and each stat below it must answer for what stands there now: ENOENT
  // under a missing or empty folder, ENOTDIR under a file. Renaming /r/e over /r/d works because
  // the target folder is empty.
  const Step steps[] = {
      {"mkdir", "/r", "", 0, ""},
      {"mkdir", "/r/d", "", 0, ""},
      {"create", "/r/d/f", "", 0, ""},
      {"stat", "/r/d/f", "", 0, ""},
      {"rename", "/r/d", "/r/e", 0, ""},
      {"stat", "/r/d/f", "", ENOENT, ""},
      {"stat", "/r/e/f", "", 0, ""},
      {"mkdir", "/r/d", "", 0, ""},
      {"stat", "/r/d/f", "", ENOENT, ""},
      {"list", "/r/d", "", 0, ""},
      {"create", "/r/d/g", "", 0, ""},
      {"unlink", "/r/d/g", "", 0, ""},
      {"rmdir", "/r/d", "", 0, ""},
      {"stat", "/r/d/g", "", ENOENT, ""},
      {"create", "/r/d", "", 0, ""},
      {"stat", "/r/d/g", "", ENOTDIR, ""},
      {"unlink", "/r/d", "", 0, ""},
      {"mkdir", "/r/d", "", 0, ""},
      {"list", "/r/e", "", 0, "f"},
      {"rename", "/r/e", "/r/d", 0, ""},
      {"list", "/r/d", "", 0, "f"},
      {"stat", "/r/e/f", "", ENOENT, ""},
      {"clear", "", "", 0, ""},
      {"stat", "/r/d/f", "", ENOENT, ""},
      {"list", "/r/d", "", ENOENT, ""},
  };
  for (const Step& step : steps) {
    const std::string op = step.op, path = step.path;
    SCOPED_TRACE(op + " " + path);
    errno = 0;
    int rc = 0;
    std::vector<std::string> names;
    struct stat st {};
    if (op == "mkdir") rc = fs.Mkdir(path, 0755);
    if (op == "rmdir") rc = fs.Rmdir(path);
    if (op == "unlink") rc = fs.Unlink(path);
    if (op == "rename") rc = fs.Rename(path, step.other);
    if (op == "stat") rc = fs.Stat(path, st);
    if (op == "list") rc = fs.ReadDir(path, names);
    if (op == "clear") fs.Clear();
    if (op == "create") {
      const int fd = fs.Open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
      rc = fd < 0 ? -1 : fs.Close(fd);
    }
    EXPECT_EQ(rc == 0 ? 0 : errno, step.result);
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ",") + name;
    EXPECT_EQ(listed, step.names);
  }
}

// A folder read in more than one buffer of records gives every name once,
// with the type the folder tells; one that is gone is a failure.
TEST(RealReadDir, EveryEntryOnceAcrossBuffers) {
  char tmpl[] = "/tmp/readdir.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<std::string> made;
  // 1500 names of 27 to 30 characters come to some 44,000 bytes before any record overhead, which
  // is what pushes the listing past one buffer.
  for (int i = 0; i < 1500; ++i) {
    made.push_back("entry-with-a-longish-name-" + std::to_string(i));
    std::FILE* f = std::fopen((dir + "/" + made.back()).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::filesystem::create_directory(dir + "/sub");
  std::vector<dos::FolderEntry> entries;
  ASSERT_EQ(dos::RealFs().ReadDir(dir, entries), 0);
  std::vector<std::string> names;
  for (const auto& e : entries) {
    names.push_back(e.name);
    if (e.name == "sub") { EXPECT_EQ(e.type, DT_DIR); }
  }
  made.push_back("sub");
  std::sort(made.begin(), made.end());
  std::sort(names.begin(), names.end());
  // Comparing sorted lists catches a name lost between buffers, one given twice and extras such as
  // "." and "..".
  EXPECT_EQ(names, made);
  std::vector<std::string> plain;
  ASSERT_EQ(dos::RealFs().ReadDir(dir, plain), 0);
  EXPECT_EQ(plain.size(), made.size());
  std::filesystem::remove_all(dir);
  errno = 0;
  // entries still holds the first listing here, so the empty check below shows that a failed read
  // clears it.
  EXPECT_EQ(dos::RealFs().ReadDir(dir, entries), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(entries.empty());
}

}  // namespace
