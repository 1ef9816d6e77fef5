// uswap run on a board tree: the two user files and their stamps.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Run prints this before it reads the configuration, so it also heads the output of failing runs.
// Alone, it is the sign of a run that found nothing to convert.
const char kBanner[] =
    "\n"
    " Uswap.exe version 1.1 10/27/90 \n"
    " makes 2 files -- gtuser.bbs  = a \"pre-beta 11\" gtuser.bbs \n"
    "                  ngtuser.bbs = a \"beta 11\" gtuser.bbs\n"
    "\n"
    "       the program does nothing if the 2 file times are the same\n"
    "\n"
    " run it in any batch file to allow a pre-GT-1550 companion to work\n"
    " to \"un-do\" it delete gtuser.bbs and rename ngtuser.bbs as gtuser.bbs\n"
    "\n"
    " note: you only have to \"un-do\" it if you are running GT-1550 compatable \n"
    "       companion programs \n"
    "\n";

// 2009-12-16 09:30:00 UTC, an even second so the DOS stamp holds it exactly.
constexpr time_t kHostTime = 1260955800;

// Lays out a host tree, plays the host by writing gtuser.bbs with a chosen time, and runs uswap at
// a fixed clock. File times are set and read straight from the file system, so the tests see what
// uswap really left and not its own view of a stamp.
class UswapRun : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  std::string Path(const char* name) { return tree_.PathOf('C', std::string("GT\\") + name); }
  // The time is set after the bytes, because writing the file would move it again.
  void HostWrites(const std::string& bytes, time_t when) {
    tree_.WriteFile('C', "GT\\gtuser.bbs", bytes);
    SetTime("gtuser.bbs", when);
  }
  // ASSERT needs a void method, and a failure here leaves this helper only, not the test that
  // called it.
  void SetTime(const char* name, time_t when) {
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(Path(name).c_str(), &times), 0);
  }
  // A missing file gives -1, which matches none of the times the tests expect.
  time_t TimeOf(const char* name) {
    struct stat st {};
    if (::stat(Path(name).c_str(), &st) != 0) return -1;
    return st.st_mtime;
  }
  std::string Read(const char* name) { return tree_.ReadFile('C', std::string("GT\\") + name); }
  // The clock stands at 10:00, half an hour after kHostTime, so a temporary stamped with kHostTime
  // counts as stale in these runs.
  e2e::RunResult Swap(std::map<std::string, std::string> env = {}) {
    e2e::RunOptions options;
    options.env = std::move(env);
    options.fakeTime = "2009-12-16 10:00:00";
    return e2e::Run(tree_, "uswap", options);
  }
  // The output of a run that converts. host is the line found in gtuser.bbs, old its older form.
  // The first line is printed before ngtuser.bbs is written and the rest before gtuser.bbs is, so
  // a run that fails shows by its output which rewrite it had reached.
  static std::string Converted(const std::string& host, const std::string& old) {
    return std::string(kBanner) + " gtuser.bbs  = " + host + "\n\n ngtuser.bbs = " + old + "\n";
  }
  e2e::BoardTree tree_;
};

TEST_F(UswapRun, ConvertsTheFirstLineAndStampsBothFilesWithTheHostTime) {
  struct Case {
    std::string host, first, converted;
  };
  // Semicolons go, and so does the text from a comma up to the next blank, or to the end if there
  // is none. The line is cut at 250 characters, and an empty file counts as an empty line. The
  // last row needs explicit lengths because of its NUL; its six bytes stop at the CR, which must
  // end the line without an LF.
  const Case cases[] = {
      {"a;b;00,xyz rest\r\nsecond line\r\n", "a;b;00,xyz rest", "ab00 rest"},
      {"plain line\r\n", "plain line", "plain line"},
      {"id00,tail", "id00,tail", "id00"},
      {"", "", ""},
      {std::string(100000, 'u'), std::string(250, 'u'), std::string(250, 'u')},
      {"lf only\nnext\n", "lf only", "lf only"},
      {std::string("n\0l;\xE9\r\n", 6), std::string("n\0l;\xE9", 5), std::string("n\0l\xE9", 4)},
  };
  // ngtuser.bbs is removed before each case, since the one left by the case before has the same
  // stamp. With it in place "plain line", which converts to itself, would pass for done and print
  // the banner alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.substr(0, 20));
    ::unlink(Path("ngtuser.bbs").c_str());
    HostWrites(c.host, kHostTime);
    const e2e::RunResult r = Swap();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Converted(c.first, c.converted));
    // Only the first line survives, in both files, and it ends in CR LF even where the host wrote
    // a bare LF or no line end.
    EXPECT_EQ(Read("ngtuser.bbs"), c.first + "\r\n");
    EXPECT_EQ(Read("gtuser.bbs"), c.converted + "\r\n");
    EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
    EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
  }
}

// After the first run the stamps are equal and the kept line "a;00,b c" differs from "a00 c" in
// gtuser.bbs, which is how SwapUserFiles knows a finished conversion.
TEST_F(UswapRun, SecondRunDoesNothingAndAHostRewriteConvertsAgain) {
  HostWrites("a;00,b c\r\n", kHostTime);
  ASSERT_EQ(Swap().exitCode, 0);

  const e2e::RunResult again = Swap();
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, kBanner);
  EXPECT_EQ(Read("gtuser.bbs"), "a00 c\r\n");
  EXPECT_EQ(Read("ngtuser.bbs"), "a;00,b c\r\n");
  EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);

  // The new stamp is what starts the conversion. With the old one, the kept line would differ from
  // the new line and the run would end as already done.
  HostWrites("new;00,x y\r\n", kHostTime + 3600);
  const e2e::RunResult after = Swap();
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.out, Converted("new;00,x y", "new00 y"));
  EXPECT_EQ(Read("ngtuser.bbs"), "new;00,x y\r\n");
  EXPECT_EQ(Read("gtuser.bbs"), "new00 y\r\n");
  EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime + 3600);
  EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime + 3600);
}

// The stamp is read and set again under the shift, 2009 standing as 1981. Shifting in one
// direction only would move the files' real times, so these must come back unchanged.
TEST_F(UswapRun, StampsAreComparedAsTheBoardSeesThemUnderAYearShift) {
  HostWrites("x;y\r\n", kHostTime);
  const std::map<std::string, std::string> shift = {{"DOS_YEAR_SHIFT", "-28"}};
  ASSERT_EQ(Swap(shift).out, Converted("x;y", "xy"));
  EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
  EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
  EXPECT_EQ(Swap(shift).out, kBanner);
}

// Two seconds is the smallest step a DOS stamp can hold. The line "x" converts to itself, so the
// difference in stamps is all that makes the second run write again.
TEST_F(UswapRun, StampsTwoSecondsApartDiffer) {
  HostWrites("x\r\n", kHostTime);
  ASSERT_EQ(Swap().exitCode, 0);
  SetTime("ngtuser.bbs", kHostTime + 2);
  EXPECT_EQ(Swap().out, Converted("x", "x"));
  EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
}

// The lock is taken on the name gtuser.bbs before the file is read; the run must still not create
// it, nor touch the kept file.
TEST_F(UswapRun, MissingUserFileIsARunTimeErrorAfterTheBanner) {
  tree_.WriteFile('C', "GT\\ngtuser.bbs", "kept\r\n");
  const e2e::RunResult r = Swap();
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, std::string(kBanner) + "Runtime error 2 at SwapUserFiles.\n");
  EXPECT_EQ(Read("ngtuser.bbs"), "kept\r\n");
  EXPECT_FALSE(tree_.Exists('C', "GT\\gtuser.bbs"));
}

// Run loads the configuration after the banner and before SwapUserFiles, so a fault there must
// leave no ngtuser.bbs. Swap cannot unset a variable, hence the direct call.
TEST_F(UswapRun, HostConfigurationFaultComesFirst) {
  e2e::RunOptions options;
  options.unsetEnv = {"GTPATH"};
  HostWrites("x\r\n", kHostTime);
  const e2e::RunResult r = e2e::Run(tree_, "uswap", options);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u);
  EXPECT_FALSE(tree_.Exists('C', "GT\\ngtuser.bbs"));
}

// The host's home directory on a 1 M tmpfs, filled up to a few free pages.
class UswapDiskFull : public UswapRun {
 protected:
  // The order matters: the directory must exist to be mounted on, and the standard host is laid
  // out after the mount, or its files would lie hidden beneath the tmpfs. A skip returns from here
  // at once, and the test body is then not run.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    tree_.MakeDir('C', "GT");
    home_ = tree_.PathOf('C', "GT");
    if (::mount("tmpfs", home_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    mounted_ = true;
    UswapRun::SetUp();
  }
  // This also runs after a skip, when there may be nothing to unmount; mounted_ tells.
  void TearDown() override {
    if (mounted_) ::umount2(home_.c_str(), MNT_DETACH);
  }
  // A filler file that leaves exactly pagesFree pages of 4 K free.
  void FillDisk(int pagesFree) {
    // Call this after the test's own files are written, as they need room too.
    const std::string filler = home_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    off_t size = 0;
    // The loop ends at the first write that is not a whole page. size counts whole pages, so the
    // ftruncate below gives back exactly pagesFree of them: 0 leaves the disk full, 1 leaves room
    // for one small file.
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()))
      size += static_cast<off_t>(page.size());
    ASSERT_EQ(::ftruncate(fd, size - 4096 * pagesFree), 0);
    ::close(fd);
  }
  void FreeDisk() { ::unlink((home_ + "/filler").c_str()); }
  std::string home_;
  bool mounted_ = false;
};

// With no page free the first rewrite fails, so the output ends before the ngtuser.bbs line. The
// earlier stamp on the kept file is needed to get that far: with equal stamps and different lines
// the run would return as done.
TEST_F(UswapDiskFull, FailedWriteLeavesBothFilesAsTheyWere) {
  HostWrites("new;00,x y\r\n", kHostTime);
  tree_.WriteFile('C', "GT\\ngtuser.bbs", "older;00,z w\r\n");
  SetTime("ngtuser.bbs", kHostTime - 3600);
  FillDisk(0);
  const e2e::RunResult r = Swap();
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out, std::string(kBanner) +
                       " gtuser.bbs  = new;00,x y\nRuntime error 101 at SwapUserFiles.\n");
  EXPECT_EQ(Read("ngtuser.bbs"), "older;00,z w\r\n");
  EXPECT_EQ(Read("gtuser.bbs"), "new;00,x y\r\n");
  EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
}

// Room for ngtuser.bbs but not for gtuser.bbs: the stop must not pass for a
// finished conversion on the next run.
TEST_F(UswapDiskFull, StopBetweenTheTwoFilesIsConvertedByTheNextRun) {
  HostWrites("new;00,x y\r\n", kHostTime);
  // The one free page goes to ngtuser.bbs, and the rewrite of gtuser.bbs then finds none.
  FillDisk(1);
  const e2e::RunResult r = Swap();
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out, std::string(kBanner) +
                       " gtuser.bbs  = new;00,x y\n\n ngtuser.bbs = new00 y\n"
                       "Runtime error 101 at SwapUserFiles.\n");
  EXPECT_EQ(Read("gtuser.bbs"), "new;00,x y\r\n");
  EXPECT_EQ(Read("ngtuser.bbs"), "new;00,x y\r\n");

  // Both files now hold the same line and stamp, but the conversion would change that line.
  // SwapUserFiles takes this for unfinished work, where a test of the stamps alone would skip it
  // for good.
  FreeDisk();
  EXPECT_EQ(Swap().out, Converted("new;00,x y", "new00 y"));
  EXPECT_EQ(Read("ngtuser.bbs"), "new;00,x y\r\n");
  EXPECT_EQ(Read("gtuser.bbs"), "new00 y\r\n");
  EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
  EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
}

// What a stop can leave behind: each rewrite appears whole with its stamp,
// so the states are those between the two rewrites, with a hidden
// temporary of a rewrite that was under way.
class UswapStops : public UswapRun {
 protected:
  // A temporary of a killed rewrite, last written at when.
  void LeaveTemporary(const std::string& name, time_t when) {
    tree_.WriteFile('C', "GT\\" + name, "half");
    SetTime(name.c_str(), when);
  }
  // Names in the host directory that begin with the mark of a temporary, sorted because readdir
  // promises no order.
  std::vector<std::string> Hidden() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(tree_.PathOf('C', "GT").c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] == '.' && e->d_name[1] == '~') names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(UswapStops, EveryStopPointIsFinishedByTheNextRun) {
  const std::string host = "a;b;00,xyz rest\r\n";
  // The stamps differ in the second row. In the third they are equal and so are the lines, which
  // means the conversion is still due. In the last the lines differ, so it is done and the run
  // prints the banner only, yet still clears the temporary.
  struct Case {
    const char* where;
    std::string kept;  // ngtuser.bbs at the stop; empty: none
    time_t keptTime;
    std::string user;  // gtuser.bbs at the stop
    const char* temporary;
    bool converts;
  } cases[] = {
      {"before the first rewrite", "", 0, host, nullptr, true},
      {"in the first rewrite", "older\r\n", kHostTime - 60, host, ".~ngtuser.bbs.Ab12Cd", true},
      {"between the two", host, kHostTime, host, ".~gtuser.bbs.Ab12Cd", true},
      {"after the second", host, kHostTime, "ab00 rest\r\n", ".~gtuser.bbs.Ab12Cd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ::unlink(Path("ngtuser.bbs").c_str());
    HostWrites(c.user, kHostTime);
    if (!c.kept.empty()) {
      tree_.WriteFile('C', "GT\\ngtuser.bbs", c.kept);
      SetTime("ngtuser.bbs", c.keptTime);
    }
    // kHostTime is half an hour before the run's clock, far enough back for the temporary to be
    // removed.
    if (c.temporary) LeaveTemporary(c.temporary, kHostTime);
    const e2e::RunResult r = Swap();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.converts ? Converted("a;b;00,xyz rest", "ab00 rest") : kBanner);
    EXPECT_EQ(Read("ngtuser.bbs"), host);
    EXPECT_EQ(Read("gtuser.bbs"), "ab00 rest\r\n");
    EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
    EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
    EXPECT_TRUE(Hidden().empty());
    // And a run after that changes nothing.
    EXPECT_EQ(Swap().out, kBanner);
    EXPECT_EQ(Read("ngtuser.bbs"), host);
  }
}

TEST_F(UswapStops, OnlyStaleTemporariesOfItsOwnFilesGo) {
  HostWrites("x;y\r\n", kHostTime);
  ASSERT_EQ(Swap().exitCode, 0);
  // The run's clock stands at 10:00: 09:58:58 is over a minute ago.
  const time_t stale = kHostTime + 30 * 60 - 62, fresh = kHostTime + 30 * 60 - 10;
  // Two of the five may go: the name is matched without regard to case and must end in six
  // characters. The fresh one stays, as a run may still be writing it; "toolong" has seven
  // characters, and gtnet.log is not a file of uswap.
  LeaveTemporary(".~gtuser.bbs.Ab12Cd", stale);
  LeaveTemporary(".~NGTUSER.BBS.Zz9yX8", stale);
  LeaveTemporary(".~gtuser.bbs.Fresh1", fresh);
  LeaveTemporary(".~gtuser.bbs.toolong", stale);
  LeaveTemporary(".~gtnet.log.Ab12Cd", stale);
  // There is nothing to convert here, so this also shows that the clean-up comes before the early
  // return.
  EXPECT_EQ(Swap().out, kBanner);
  EXPECT_EQ(Hidden(), (std::vector<std::string>{".~gtnet.log.Ab12Cd", ".~gtuser.bbs.Fresh1",
                                                ".~gtuser.bbs.toolong"}));
}

// The lock lets one run through at a time. The first converts; the others read the files only once
// they hold the lock, and find equal stamps with different lines. A run that read the host's line
// before waiting would convert it a second time and be counted.
TEST_F(UswapStops, RunsAtOnceConvertOnce) {
  HostWrites("a;00,b c\r\n", kHostTime);
  std::vector<std::pair<std::string, e2e::RunOptions>> runs;
  for (int i = 0; i < 8; ++i) {
    e2e::RunOptions o;
    o.fakeTime = "2009-12-16 10:00:00";
    runs.emplace_back("uswap", o);
  }
  int converted = 0;
  for (const e2e::RunResult& r : e2e::RunTogether(tree_, runs)) {
    EXPECT_EQ(r.exitCode, 0);
    if (r.out == Converted("a;00,b c", "a00 c"))
      ++converted;
    else
      EXPECT_EQ(r.out, kBanner);
  }
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(Read("ngtuser.bbs"), "a;00,b c\r\n");
  EXPECT_EQ(Read("gtuser.bbs"), "a00 c\r\n");
}

// A power cut at each write takes back what was not forced; the next run
// gives what an uncut run gives, byte for byte and stamp for stamp.
TEST_F(UswapStops, APowerCutAtEachWriteIsFinishedByTheNextRun) {
  const std::string host = "a;b;00,xyz rest\r\n";
  HostWrites(host, kHostTime);
  ::unlink(Path("ngtuser.bbs").c_str());
  // The uncut run supplies the output and the bytes that every recovery below is measured against.
  const e2e::RunResult unstopped = Swap();
  ASSERT_EQ(unstopped.exitCode, 0);
  const std::string wantKept = Read("ngtuser.bbs"), wantUser = Read("gtuser.bbs");
  int cuts = 0;
  for (int n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    ::unlink(Path("ngtuser.bbs").c_str());
    // The round before ended with both files converted, so the host's state is set up anew.
    HostWrites(host, kHostTime);
    // The cut falls at write n. Once n is past the last write the run finishes with 0 and the loop
    // ends, which happens at n = 3 when two writes can be cut; the limit of 20 guards against a
    // run that never finishes.
    const e2e::RunResult cut = Swap({{"GTSUITE_TEST_POWER_CUT_AT_WRITE", std::to_string(n)}});
    if (cut.exitCode == 0) break;
    ++cuts;
    // The cut put back what had been forced: the host's file as it was.
    EXPECT_EQ(Read("gtuser.bbs"), host);
    EXPECT_TRUE(Hidden().empty());
    const e2e::RunResult again = Swap();
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, unstopped.out);
    EXPECT_EQ(Read("ngtuser.bbs"), wantKept);
    EXPECT_EQ(Read("gtuser.bbs"), wantUser);
    EXPECT_EQ(TimeOf("ngtuser.bbs"), kHostTime);
    EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime);
    EXPECT_TRUE(Hidden().empty());
  }
  // Both rewrites were cut.
  EXPECT_EQ(cuts, 2);
}

// Real kills at moments spread over a run: the next run always ends with
// the host's line in ngtuser.bbs, and the temporaries the kills left go
// once they are stale.
TEST_F(UswapStops, KilledRunsLoseNothing) {
  // A fixed seed repeats the same delays in each test run, though where in the program a kill
  // lands still depends on the machine.
  std::mt19937 random(20091216);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // ngtuser.bbs stays from the round before, so the host's time moves on by one DOS step of two
    // seconds. With equal stamps the new line would differ from the kept one and pass for
    // converted.
    HostWrites("r" + std::to_string(round) + ";00,x y\r\n", kHostTime + 2 * round);
    e2e::RunOptions o;
    o.fakeTime = "2009-12-16 10:00:00";
    const auto start = std::chrono::steady_clock::now();
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<>(0, 40000)(random));
    // The lambda refers to start and delay of this round, so o must not outlive it.
    o.killWhen = [&] { return std::chrono::steady_clock::now() - start >= delay; };
    // The result is ignored: the run may be killed or may finish before its delay is up.
    e2e::Run(tree_, "uswap", o);
    // The kill has only just happened, so its temporaries are aged by hand; a fresh one would
    // rightly be left alone by the next run.
    for (const std::string& name : Hidden()) SetTime(name.c_str(), kHostTime);
    const e2e::RunResult r = Swap();
    // The output is not compared, since it depends on whether the killed run had already
    // converted. The files must be the same either way.
    EXPECT_EQ(r.exitCode, 0);
    const std::string line = "r" + std::to_string(round) + ";00,x y";
    EXPECT_EQ(Read("ngtuser.bbs"), line + "\r\n");
    EXPECT_EQ(Read("gtuser.bbs"), "r" + std::to_string(round) + "00 y\r\n");
    EXPECT_EQ(TimeOf("gtuser.bbs"), kHostTime + 2 * round);
    EXPECT_TRUE(Hidden().empty());
  }
}

}  // namespace
