/*
 * Runs other programs by fork and execve with an explicit environment and working directory, and
 * prepares and reads back the files they work on. Runs whose output is captured go through
 * RunWith, while StartProgram hands back a pid that the caller must reap. Helpers that write or
 * stamp files throw when one cannot be opened; ReadAll, ListDir and MtimeOf give an empty or zero
 * value instead. ExpectFailuresLeaveTheTree joins these to the harness by comparing a tree before
 * and after a tool has failed.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "harness.h"

namespace dostools::e2e_support {

// The first directory with an executable of that name wins; PATH is not consulted, so the test's
// own environment does not decide which program is found.
std::string FindPeer(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

namespace {

// argv carries the program's own name at index 0 and env is the whole environment, since execve
// adds nothing to either. Blocks until the output ends, then reaps the child.
PeerResult RunWith(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, const std::string& cwd) {
  PeerResult result;
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    // A peer that asks a question reads end of file here instead of waiting for a terminal.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // _exit leaves without flushing stdio buffers copied from the test. 126 marks a failed chdir
    // and 127 a failed execve.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // execve takes writable, null-ended pointer arrays, so the strings are copied and must outlive
    // the pointers into them.
    std::vector<std::string> argStore = argv, envStore = env;
    std::vector<char*> args, envp;
    for (std::string& a : argStore) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  // End of file comes only when no write end is left open, hence the parent's close of its own
  // above. Reading comes before waitpid because a child that fills the pipe would block while the
  // parent waited for it.
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
    result.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal gives -1, the same value as a result that was never filled in.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const std::string& cwd) {
  // Unlike in RunWith, argv[0] is added here, so args holds the arguments alone. Both arrays are
  // built before the fork, which leaves the child little but system calls.
  std::vector<std::string> argStore = {program}, envStore;
  argStore.insert(argStore.end(), args.begin(), args.end());
  for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Opened for reading and writing because the one descriptor serves as input and as both
    // outputs.
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      for (int fd = 0; fd <= 2; ++fd) ::dup2(devnull, fd);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

PeerResult RunPeer(const std::vector<std::string>& argv, const std::string& cwd) {
  const std::string program = FindPeer(argv.at(0));
  // A peer that is not installed gives exit code -1 and no output.
  if (program.empty()) return {};
  // The fixed zone and locale keep stamps and messages from depending on the machine's settings.
  return RunWith(program, argv, {"TZ=UTC", "PATH=/usr/bin:/bin", "LC_ALL=C"}, cwd);
}

long PeakRssKiB(const std::map<std::string, std::string>& env, const std::string& program,
                const std::vector<std::string>& args, const std::string& cwd) {
  // GNU time is a small fresh process: a child forked from this test would
  // count the test's own pages as its own.
  const std::string time = FindPeer("time");
  if (time.empty()) return -1;
  // %M is the peak resident size in KiB; the word before it makes the figure findable in the
  // joined output.
  std::vector<std::string> argv = {"time", "-f", "peak %M", program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp;
  for (const auto& [k, v] : env) envp.push_back(k + "=" + v);
  const PeerResult r = RunWith(time, argv, envp, cwd);
  // The last match is taken because time reports after the program has ended, and the program
  // might print the same word.
  const std::size_t at = r.out.rfind("peak ");
  if (r.exitCode != 0 || at == std::string::npos) return -1;
  return std::stol(r.out.substr(at + 5));
}

std::time_t UtcTime(const std::string& text) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
    throw std::runtime_error("bad time " + text);
  // tm counts years from 1900 and months from 0, so 2009-12 becomes 109 and 11. timegm then reads
  // the fields as UTC, where mktime would apply the local zone.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return ::timegm(&tm);
}

void SetMtime(const std::string& linuxPath, std::time_t t) {
  // Access and modification time are both set to t, with no nanoseconds.
  timespec times[2] = {{t, 0}, {t, 0}};
  if (::utimensat(AT_FDCWD, linuxPath.c_str(), times, 0) != 0)
    throw std::runtime_error("utimensat " + linuxPath);
}

std::time_t MtimeOf(const std::string& linuxPath) {
  struct stat st {};
  // Zero for a file that cannot be read is also the stamp of the epoch, so callers cannot tell the
  // two apart.
  if (::stat(linuxPath.c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

std::vector<std::string> ListDir(const std::string& linuxDir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(linuxDir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order; sorting lets callers compare two listings directly.
  std::sort(names.begin(), names.end());
  return names;
}
std::vector<std::string> HiddenTemporaries(const std::string& linuxDir) {
  std::vector<std::string> names;
  // Searching back from position 0 matches at the start alone, so this is a prefix test.
  for (const std::string& name : ListDir(linuxDir))
    if (name.rfind(".~", 0) == 0) names.push_back(name);
  return names;
}

bool TemporaryGrown(const std::string& linuxDir, std::uint64_t size) {
  for (const std::string& name : HiddenTemporaries(linuxDir)) {
    struct stat st {};
    // A name may vanish between the listing and the stat; it is then passed over.
    if (::stat((linuxDir + "/" + name).c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) >= size)
      return true;
  }
  return false;
}

void AgeTemporaries(const std::string& linuxDir) {
  for (const std::string& name : HiddenTemporaries(linuxDir))
    SetMtime(linuxDir + "/" + name, std::time(nullptr) - 120);
}

void WriteNoise(const std::string& linuxPath, std::uint64_t size) {
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  // Seeding with the size gives the same bytes for the same size on each run.
  std::mt19937_64 random(size);
  std::vector<std::uint64_t> block(1 << 14);
  // A block is 16384 words of 8 bytes, 131072 bytes. For a size of 200000 the first write is whole
  // and the second is cut to 68928.
  for (std::uint64_t done = 0; done < size; done += block.size() * 8) {
    for (auto& v : block) v = random();
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 8, size - done)));
  }
  if (!out) throw std::runtime_error("write " + linuxPath);
}

std::string ReadAll(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& linuxPath, const std::string& bytes) {
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("write " + linuxPath);
}

std::uint64_t WriteRepeated(const std::string& linuxPath, const std::string& line,
                            std::uint64_t size) {
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  std::uint64_t done = 0;
  // Whole lines only: a 10-byte line and a size of 25 give 20 bytes. The line must not be empty,
  // or done would never grow.
  while (done + line.size() <= size) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    done += line.size();
  }
  if (!out) throw std::runtime_error("write " + linuxPath);
  return done;
}

bool SameContents(const std::string& linuxA, const std::string& linuxB) {
  std::ifstream a(linuxA, std::ios::binary), b(linuxB, std::ios::binary);
  if (!a || !b) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    a.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    b.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (a.gcount() != b.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + a.gcount(), bb.begin())) return false;
    // Files of exactly 65536 bytes match in a full first round, then both read nothing in the
    // second and end here.
    if (a.gcount() == 0 || !a) return !b || b.peek() == EOF;
  }
}

std::set<std::string> ZipEntryNames(const std::string& linuxPath) {
  int code = 0;
  // ZIP_CHECKCONS makes the open fail on inconsistent headers. The made-up name then shows up in
  // the caller's failed comparison.
  zip_t* za = zip_open(linuxPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (za == nullptr) return {"(not a whole zip archive)"};
  std::set<std::string> names;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i)
    names.insert(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  zip_discard(za);
  return names;
}

// Walked header by header: mark, method, name[13], packed size, date, time,
// CRC, size, then the packed bytes.
std::set<std::string> ArcEntryNames(const std::string& linuxPath) {
  const std::string bytes = ReadAll(linuxPath);
  // The offsets follow from the field sizes: 2 + 13 = 15, and 15 + 4 + 2 + 2 + 2 + 4 = 29.
  constexpr std::size_t kNameOff = 2, kPackedOff = 15, kHeaderSize = 29;
  std::set<std::string> names;
  std::size_t pos = 0;
  for (;;) {
    if (pos + 2 > bytes.size() || bytes[pos] != '\x1A') return {"(no end marker)"};
    // The end marker is two bytes long, so it must be recognised before a whole header is asked
    // for.
    if (bytes[pos + 1] == 0) return names;
    if (pos + kHeaderSize > bytes.size()) return {"(cut header)"};
    names.insert(std::string(bytes.c_str() + pos + kNameOff));
    std::uint32_t packed = 0;
    // The size is stored low byte first: 10 01 00 00 in hex is 272, which moves pos on by 301. A
    // size that runs past the end is caught by the next round's marker check.
    for (int i = 3; i >= 0; --i)
      packed = packed << 8 | static_cast<unsigned char>(bytes[pos + kPackedOff + i]);
    pos += kHeaderSize + packed;
  }
}

void MakeZip(const std::string& linuxPath, const std::vector<ZipEntry>& entries, bool store) {
  int err = 0;
  zip_t* za = zip_open(linuxPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) throw std::runtime_error("zip_open " + linuxPath);
  for (const ZipEntry& e : entries) {
    // The last argument 0 leaves the buffer with the caller; libzip reads it at zip_close, so
    // entries must stay alive until then.
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("zip_file_add " + e.name);
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(za, at, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.mtime != 0) zip_file_set_mtime(za, at, e.mtime, 0);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close " + linuxPath);
}

void ExpectFailuresLeaveTheTree(const std::string& tool, const std::string& archive,
                                const std::function<void(::e2e::BoardTree&)>& setup,
                                const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    ::e2e::BoardTree tree;
    setup(tree);
    if (!c.archiveBytes.empty()) tree.WriteFile('C', archive, c.archiveBytes);
    // Taken after setup and the archive are in place, so the later comparison shows only what the
    // tool changed.
    const std::vector<std::string> before = ListDir(tree.Drive('C'));
    ::e2e::RunOptions o;
    o.args = c.args;
    const ::e2e::RunResult r = ::e2e::Run(tree, tool, o);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.err, c.error) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(ListDir(tree.Drive('C')), before) << c.what;
    // The listing compares names alone; the archive's bytes need their own check.
    if (!c.archiveBytes.empty()) {
      EXPECT_EQ(tree.ReadFile('C', archive), c.archiveBytes) << c.what;
    }
  }
}

}  // namespace dostools::e2e_support
