// Helpers of the stand-ins' end-to-end tests: running the peer programs
// (Info-ZIP zip/unzip, nomarch) without a shell, file stamps and listings.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {
class BoardTree;
}

namespace dostools::e2e_support {

// Skips the test when a peer program is not installed.
#define REQUIRE_PEER(name) \
  if (::dostools::e2e_support::FindPeer(name).empty()) GTEST_SKIP() << name " is not installed"

struct PeerResult {
  int exitCode = -1;
  std::string out;  // standard output and standard error together
};

// Starts a program with exactly this environment in the Linux directory cwd,
// its output to /dev/null, and returns at once; the caller waits for it.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const std::string& cwd);

// The peer program's path, empty when it is not installed.
std::string FindPeer(const std::string& name);
// Runs a peer with TZ=UTC in the Linux directory cwd.
PeerResult RunPeer(const std::vector<std::string>& argv, const std::string& cwd);

// UTC times: "2009-12-16 10:00:06".
std::time_t UtcTime(const std::string& text);
void SetMtime(const std::string& linuxPath, std::time_t t);
std::time_t MtimeOf(const std::string& linuxPath);

// The names in a Linux directory, sorted (empty when it is missing).
std::vector<std::string> ListDir(const std::string& linuxDir);

// The hidden temporaries (".~" names) in a Linux directory, sorted.
std::vector<std::string> HiddenTemporaries(const std::string& linuxDir);
// True once a hidden temporary there has grown to at least size bytes.
bool TemporaryGrown(const std::string& linuxDir, std::uint64_t size);
// Dates every hidden temporary there two minutes back: stale, as those of a
// kill long ago.
void AgeTemporaries(const std::string& linuxDir);
// Bytes that deflate cannot shrink, so that archiving them takes a while.
void WriteNoise(const std::string& linuxPath, std::uint64_t size);

std::string ReadAll(const std::string& linuxPath);
void WriteAll(const std::string& linuxPath, const std::string& bytes);

// Writes the line again and again up to about size bytes; returns the size.
std::uint64_t WriteRepeated(const std::string& linuxPath, const std::string& line,
                            std::uint64_t size);
// Compares two files piece by piece.
bool SameContents(const std::string& linuxA, const std::string& linuxB);

// A zip archive built with libzip: entries of any name, stored or deflated.
struct ZipEntry {
  std::string name;
  std::string data;
  std::time_t mtime = 0;
};
void MakeZip(const std::string& linuxPath, const std::vector<ZipEntry>& entries, bool store);
// The entry names of a zip archive, read with libzip; one made-up name when
// it is no whole zip archive.
std::set<std::string> ZipEntryNames(const std::string& linuxPath);
// The entry names of an ARC archive up to its end marker; one made-up name
// when it has none or a header is cut.
std::set<std::string> ArcEntryNames(const std::string& linuxPath);

// A disk that fills under the archiver: files of this process and of the
// programs it starts cannot grow past limit bytes, and a write beyond fails
// (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit lower = old_;
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  sighandler_t oldSignal_ = SIG_DFL;
};

// Runs a built program on the tree's drive map under GNU time and returns its
// peak resident size in KiB; -1 when it failed or time is not installed.
long PeakRssKiB(const std::map<std::string, std::string>& env, const std::string& program,
                const std::vector<std::string>& args, const std::string& cwd);

// An archiver run that must fail: its one line on standard error, nothing on
// standard output, and the tree (the old archive above all) left as it was.
struct FailureCase {
  const char* what;
  std::string archiveBytes;  // empty: no archive before the run
  std::vector<std::string> args;
  const char* error;
};
// Runs each case on a fresh tree made by setup, with the archive (a name in
// the root of C:) written first when the case has bytes for it.
void ExpectFailuresLeaveTheTree(const std::string& tool, const std::string& archive,
                                const std::function<void(::e2e::BoardTree&)>& setup,
                                const std::vector<FailureCase>& cases);

}  // namespace dostools::e2e_support
