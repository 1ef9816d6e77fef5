// Archivers that run at once on one archive: linkstat and logsave both start
// pkzip, several nodes may pack the same bag, and a reader may look at the
// archive while it is being extended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

struct Archiver {
  const char* tool;
  const char* archive;
  std::set<std::string> (*names)(const std::string&);
};

// Each run adds its own file while the others add theirs; the one that waits
// for the lock must extend the archive the other left, so nothing is lost,
// whether the archive was there before (later rounds) or not (the first).
TEST(Archivers, RunsAtOnceOnOneArchiveKeepEveryEntry) {
  constexpr int kRuns = 8, kRounds = 4;
  for (const Archiver& a : {Archiver{"pkzip", "MAILOUT\\B0001045.MO1", ZipEntryNames},
                            Archiver{"pkarc", "MAILOUT\\B0001045.MO1", ArcEntryNames}}) {
    e2e::BoardTree tree;
    tree.MakeDir('C', "MAILOUT");
    std::set<std::string> expected;
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::pair<std::string, e2e::RunOptions>> runs;
      for (int i = 0; i < kRuns; ++i) {
        const std::string name = "R" + std::to_string(round) + "F" + std::to_string(i) + ".TXT";
        // Enough bytes that the runs overlap while they write.
        WriteNoise(tree.PathOf('C', name), 256u << 10);
        expected.insert(name);
        e2e::RunOptions o;
        o.args = {a.archive, name};
        runs.emplace_back(a.tool, o);
      }
      const std::vector<e2e::RunResult> results = e2e::RunTogether(tree, runs);
      for (const e2e::RunResult& r : results) EXPECT_EQ(r.exitCode, 0) << a.tool << ": " << r.err;
      EXPECT_EQ(a.names(tree.PathOf('C', "MAILOUT/B0001045.MO1")), expected)
          << a.tool << ", round " << round;
      EXPECT_EQ(ListDir(tree.PathOf('C', "MAILOUT")), std::vector<std::string>{"B0001045.MO1"})
          << a.tool << ", round " << round;
    }
  }
}

// The new archive takes the name by a rename, so a pkunzip at any moment
// reads the old archive or the new one, whole.
TEST(Archivers, PkunzipDuringAPkzipReadsAWholeArchive) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  tree.WriteFile('C', "A.TXT", "first entry");
  e2e::RunOptions first;
  first.args = {"BAG.ZIP", "A.TXT"};
  ASSERT_EQ(e2e::Run(tree, "pkzip", first).exitCode, 0);
  WriteNoise(tree.PathOf('C', "BIG.DAT"), 32u << 20);

  const pid_t pid = StartProgram(e2e::BinDir() + "/pkzip", {"BAG.ZIP", "BIG.DAT"},
                                 tree.Environment(), tree.Drive('C'));
  e2e::RunOptions unzip;
  unzip.args = {"BAG.ZIP", "OUT"};
  int reads = 0, status = 0;
  // Bounded: the pkzip ends by itself, and a read a while after it still
  // sees the new archive.
  while (reads < 2000) {
    const bool done = ::waitpid(pid, &status, WNOHANG) == pid;
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", unzip);
    ++reads;
    ASSERT_EQ(r.exitCode, 0) << "read " << reads << ": " << r.err;
    ASSERT_EQ(tree.ReadFile('C', "OUT/A.TXT"), "first entry");
    if (done) break;
  }
  if (reads == 2000) ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameContents(tree.PathOf('C', "OUT/BIG.DAT"), tree.PathOf('C', "BIG.DAT")));
}

// A run that made the archive to hold its lock and then failed takes it away
// again: no empty archive is left where there was none, and no work file.
TEST(Archivers, AFailedRunLeavesNoArchiveWhereThereWasNone) {
  struct Case {
    const char* tool;
    const char* archive;
    const char* error;
  };
  for (const Case& c :
       {Case{"pkzip", "BAG.ZIP", "pkzip: Write error: File too large - BAG.ZIP\n"},
        Case{"pkarc", "BAG.ARC", "pkarc: Insufficient disk space or write fault - BAG.ARC\n"}}) {
    e2e::BoardTree tree;
    WriteNoise(tree.PathOf('C', "BIG.DAT"), 1u << 20);
    e2e::RunOptions o;
    o.args = {c.archive, "BIG.DAT"};
    e2e::RunResult r;
    {
      FileSizeLimit full(256u << 10);
      r = e2e::Run(tree, c.tool, o);
    }
    EXPECT_EQ(r.exitCode, 1) << c.tool;
    EXPECT_EQ(r.err, c.error) << c.tool;
    EXPECT_EQ(ListDir(tree.Drive('C')), std::vector<std::string>{"BIG.DAT"}) << c.tool;
  }
}

// A read-only archive is not changed, by either archiver: the refusal comes
// before anything is written.
TEST(Archivers, AReadOnlyArchiveStaysAsItWas) {
  for (const char* tool : {"pkzip", "pkarc"}) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    tree.WriteFile('C', "B.TXT", "b");
    e2e::RunOptions o;
    o.args = {"BAG", "A.TXT"};
    ASSERT_EQ(e2e::Run(tree, tool, o).exitCode, 0) << tool;
    const std::string bag = tree.PathOf('C', "BAG");
    ASSERT_EQ(::chmod(bag.c_str(), 0444), 0);
    const std::string before = ReadAll(bag);
    o.args = {"BAG", "B.TXT"};
    const e2e::RunResult r = e2e::Run(tree, tool, o);
    EXPECT_EQ(r.exitCode, 1) << tool;
    EXPECT_EQ(r.err, std::string(tool) + ": Access denied - BAG\n");
    EXPECT_EQ(ReadAll(bag), before) << tool;
    EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"A.TXT", "B.TXT", "BAG"}))
        << tool;
  }
}

// The lock another run of an archiver holds on the archive: an
// open-file-description lock over the whole file, as the layer takes it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& linuxPath)
      : fd_(::open(linuxPath.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &fl) != 0) ADD_FAILURE() << "lock " << linuxPath;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A run that finds the archive held waits as long as packing may take, well
// past the minute a host file's change waits, and no longer. The clock runs
// 120 times fast: a second here is two minutes to the archiver.
TEST(Archivers, TheWaitForAnArchiveSuitsPackingAndEnds) {
  struct Case {
    const char* tool;
    const char* archive;
    std::set<std::string> (*names)(const std::string&);
    int heldForMs;  // -1: for the whole run
    int exitCode;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"pkzip", "BAG.ZIP", ZipEntryNames, 1000, 0, ""},
      {"pkarc", "BAG.ARC", ArcEntryNames, 1000, 0, ""},
      {"pkzip", "BAG.ZIP", ZipEntryNames, -1, 1, "pkzip: Access denied - BAG.ZIP\n"},
      {"pkarc", "BAG.ARC", ArcEntryNames, -1, 1, "pkarc: Access denied - BAG.ARC\n"},
  };
  for (const Case& c : cases) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    tree.WriteFile('C', "B.TXT", "b");
    e2e::RunOptions o;
    o.args = {c.archive, "A.TXT"};
    ASSERT_EQ(e2e::Run(tree, c.tool, o).exitCode, 0) << c.tool;
    const std::string archive = tree.PathOf('C', c.archive);
    const std::string before = ReadAll(archive);

    HeldLock held(archive);
    std::thread release;
    if (c.heldForMs >= 0)
      release = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.heldForMs));
        held.Release();
      });
    o.args = {c.archive, "B.TXT"};
    o.fakeTime = "2009-12-16 10:00:00 x120";
    const e2e::RunResult r = e2e::Run(tree, c.tool, o);
    if (release.joinable()) release.join();
    EXPECT_EQ(r.exitCode, c.exitCode) << c.tool << " " << c.heldForMs;
    EXPECT_EQ(r.err, c.error) << c.tool << " " << c.heldForMs;
    if (c.exitCode == 0) {
      EXPECT_EQ(c.names(archive), (std::set<std::string>{"A.TXT", "B.TXT"})) << c.tool;
    } else {
      EXPECT_EQ(ReadAll(archive), before) << c.tool;
    }
  }
}

}  // namespace
}  // namespace dostools
