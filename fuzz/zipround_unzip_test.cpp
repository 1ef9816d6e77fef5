// pkzip's archives as Info-ZIP's unzip reads them, where it is installed:
// random sets of files (fixed seed) go in through pkzip, and unzip lists
// the same names, tests the archive whole and gives back the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dos/testing/fakes.h"
#include "dostools/tools.h"
#include "fuzz/support.h"

namespace {

// Checks pkzip from outside the suite: each round fills a board on the real disk with random
// files, packs them in this process, then runs unzip as a child on the archive's Linux path. The
// map of names to bytes kept in memory is what unzip's listing and extracted bytes are compared
// with. The board must be the disk one, since a separate process cannot see files held in memory.
constexpr const char* kUnzip = "/usr/bin/unzip";

struct Output {
  int exitCode = -1;
  std::string out;
};

// unzip with the words, its standard output caught; run directly, no shell.
Output Unzip(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {"unzip"};
  argv.insert(argv.end(), words.begin(), words.end());
  // These pointers lead into argv's strings, so argv must not change before execv.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 2);
    ::close(pipeFds[0]);
    ::execv(kUnzip, args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The pipe is drained to its end before waitpid, because a child blocked on a full pipe would
  // never exit. That end comes only once the parent has closed its own write end too.
  Output result;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A failed execv arrives here as 127 and a death by signal as -1, so neither passes for success.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(PkzipRoundTrip, UnzipReadsWhatPkzipWrote) {
  if (::access(kUnzip, X_OK) != 0) GTEST_SKIP() << "no " << kUnzip;
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::mt19937 random(20270102);
  fuzz::Board& board = fuzz::Board::OnDisk();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    board.Reset();
    board.MakeDir('C', "IN");
    std::map<std::string, std::string> in;
    const int files = 1 + static_cast<int>(random() % 5);
    for (int f = 0; f < files; ++f) {
      std::string name;
      const std::size_t base = 1 + random() % 8, ext = random() % 4;
      for (std::size_t i = 0; i < base + ext; ++i) {
        // With base 3 and ext 2 the dot lands before the fourth character; with ext 0 the loop
        // ends first and the name has none.
        if (i == base) name += '.';
        name += chars[random() % chars.size()];
      }
      // Runs of one byte among random ones, so that some files deflate.
      std::string bytes;
      const std::size_t size = random() % 6000;
      while (bytes.size() < size)
        bytes.append(1 + random() % 40, static_cast<char>(random() % 256));
      // The last run may overshoot by up to 39 bytes.
      bytes.resize(size);
      // A name drawn twice replaces both the map entry and the file, so a round may hold fewer
      // than the drawn count.
      in[name] = bytes;
      board.Write('C', "IN/" + name, bytes);
    }
    dos::testing::FakeConsole console;
    ASSERT_EQ(dostools::RunPkzip({"C:\\T.ZIP", "C:\\IN\\*.*"}), 0) << console.output;
    const std::string archive = board.Path('C', "T.ZIP");

    EXPECT_EQ(Unzip({"-tq", archive}).exitCode, 0);
    std::vector<std::string> listed, names;
    std::istringstream lines(Unzip({"-Z1", archive}).out);
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    std::sort(listed.begin(), listed.end());
    // The map iterates in sorted order, matching the sorted listing.
    for (const auto& [name, bytes] : in) names.push_back(name);
    EXPECT_EQ(listed, names);
    for (const auto& [name, bytes] : in) {
      const Output got = Unzip({"-p", archive, name});
      EXPECT_EQ(got.exitCode, 0) << name;
      EXPECT_TRUE(got.out == bytes) << name << ": " << got.out.size() << " bytes of "
                                    << bytes.size();
    }
  }
}

}  // namespace
