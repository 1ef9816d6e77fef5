// The harness itself, run against ordinary system programs in place of the
// suite's: what every program's end-to-end tests rely on.

#include "harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks that the harness passes on environment, clock, streams and working directory as promised,
// and that it cleans up after itself. The fixture points BinDir at /usr/bin around each of its
// tests, so Run finds tools such as env, cat and head by name. The tests without the fixture start
// no program through Run: they write trees, message areas or leftover files and look at what the
// harness reads or removes.
class HarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SUITE_E2E_BIN_DIR", "/usr/bin", 1); }
  void TearDown() override { ::unsetenv("SUITE_E2E_BIN_DIR"); }
};

TEST_F(HarnessTest, EnvironmentHoldsOnlyTheTreeAndTheTest) {
  e2e::BoardTree tree;
  // Only D is made, so no DOS_DRIVE_C may appear below and the run starts in the tree's root.
  tree.Drive('D');
  e2e::RunOptions o;
  o.env = {{"EXTRA", "1"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  o.unsetEnv = {"GTPATH"};
  o.fakeTime = "2009-12-16 10:00:00";
  auto r = e2e::Run(tree, "env", o);
  ASSERT_EQ(r.exitCode, 0);
  // libfaketime adds FAKETIME_SHARED to the child's own environment.
  std::string out = r.out;
  auto shared = out.find("FAKETIME_SHARED=");
  // Takes out the whole line, its newline included.
  if (shared != std::string::npos) out.erase(shared, out.find('\n', shared) + 1 - shared);
  // The whole text is compared, so a variable leaking in from the test's own environment fails
  // here. The order is that of the sorted map, and /usr/bin comes twice because BinDir is put
  // before the fixed path.
  EXPECT_EQ(out, "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0\n"
                 "DOS_DRIVE_D=" + tree.Drive('D') + "\n"
                 "EXTRA=1\n"
                 "FAKETIME=@2009-12-16 10:00:00\n"
                 "FAKETIME_DONT_RESET=1\n"
                 "LD_PRELOAD=" + e2e::FakeTimeLibrary() + "\n"
                 "NO_FAKE_STAT=1\n"
                 "PATH=/usr/bin:/usr/bin:/bin\n"
                 "TZ=UTC\n");
}

TEST_F(HarnessTest, FakeTimeReachesTheChild) {
  e2e::BoardTree tree;
  e2e::RunOptions o;
  // Seconds are left out because this clock runs on from 14:05:00 while the program starts.
  o.args = {"+%Y-%m-%d %H:%M"};
  o.fakeTime = "1991-03-04 14:05:00";
  EXPECT_EQ(e2e::Run(tree, "date", o).out, "1991-03-04 14:05\n");
}

// After a wait of a real second the stopped clock still reads the time it
// was given, and the wait was measured as passing.
TEST_F(HarnessTest, AStoppedClockStandsWhileAWaitPasses) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  e2e::BoardTree tree;
  e2e::RunOptions o;
  // select waits for a span, which the stopped clock allows. The limit of 0.9 leaves room for
  // rounding in a wait of 1.0.
  o.args = {"-c",
            "import select, time\n"
            "start = time.monotonic()\n"
            "select.select([], [], [], 1.0)\n"
            "print(time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime()), "
            "time.monotonic() - start >= 0.9)\n"};
  o.fakeTime = "2009-12-17 10:00:00";
  o.stoppedClock = true;
  const e2e::RunResult r = e2e::Run(tree, "python3", o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2009-12-17 10:00:00 True\n");
}

TEST_F(HarnessTest, LargeInputAndOutputDoNotDeadlock) {
  e2e::BoardTree tree;
  e2e::RunOptions o;
  // A mebibyte is more than a pipe holds by default, so cat blocks on its output unless the
  // harness reads while it still writes.
  o.input = std::string(1 << 20, 'x') + "\n";
  auto r = e2e::Run(tree, "cat", o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, o.input);
}

TEST_F(HarnessTest, ChildThatStopsReadingEarly) {
  e2e::BoardTree tree;
  e2e::RunOptions o;
  // head leaves after three bytes with most of the input unsent; the harness's next write then
  // fails with EPIPE and must not raise SIGPIPE in the test.
  o.args = {"-c", "3"};
  o.input = std::string(1 << 20, 'y');
  auto r = e2e::Run(tree, "head", o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "yyy");
}

TEST_F(HarnessTest, TimeoutKillsTheChild) {
  e2e::BoardTree tree;
  e2e::RunOptions o;
  o.args = {"30"};
  o.timeoutSeconds = 1;
  // The sleep would end with 0 after 30 seconds, so -1 shows that the limit of one second ended
  // it.
  EXPECT_EQ(e2e::Run(tree, "sleep", o).exitCode, -1);
}

TEST_F(HarnessTest, StartsInTheDriveRoot) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "GT");
  EXPECT_EQ(e2e::Run(tree, "pwd").out, tree.Drive('C') + "\n");
  e2e::RunOptions o;
  // The lower-case name has to find the directory made as "GT", which the expected path then
  // shows.
  o.cwd = tree.PathOf('C', "gt");
  EXPECT_EQ(e2e::Run(tree, "pwd", o).out, tree.Drive('C') + "/GT\n");
}

TEST(BoardTree, RemovedWithEverythingInIt) {
  std::string root;
  {
    // The inner scope ends the tree's life before the checks that follow it.
    e2e::BoardTree tree;
    tree.WriteFile('C', "A\\B\\c.txt", "x");
    root = tree.Root();
    EXPECT_EQ(tree.ReadFile('C', "a/b/C.TXT"), "x");
  }
  EXPECT_EQ(e2e::Slurp(root + "/drive_c/A/B/c.txt"), "");
  // Slurp gives an empty string for an empty file too, so the root is also checked to be gone.
  EXPECT_NE(::access(root.c_str(), F_OK), 0);
}

TEST(ReadMessageArea, SplitsTextsAtTheirSomLines) {
  e2e::BoardTree tree;
  e2e::StoredMessage m;
  // Numbers 10, 11 and 12 fall on file 1 slot 9, file 2 slot 0 and file 2 slot 1, so the step from
  // one file to the next is covered.
  m.number = 10;
  m.from = std::string(40, 'f');
  m.to = "Sysop";
  m.destNet = 12;
  m.destNode = 45;
  std::string ctl = e2e::MessageRecordBytes(m);
  m.number = 11;
  ctl += e2e::MessageRecordBytes(m);
  m.number = 12;
  ctl += e2e::MessageRecordBytes(m);
  tree.WriteFile('C', "AREA\\message.ctl", ctl);
  // Slot 8 would be message 9, which has no record; its text must not run into that of message 10.
  tree.WriteFile('C', "AREA\\GTMSGS\\00001.MES",
                 "\x18SOM8\r\n  \r\nnot this\r\n\x18SOM9\r\n  \r\none\r\ntwo\r\n");
  tree.WriteFile('C', "AREA\\GTMSGS\\00002.MES", "\x18SOM0\r\n  \r\n");
  auto area = e2e::ReadMessageArea(tree.PathOf('C', "AREA"));
  ASSERT_EQ(area.size(), 3u);
  EXPECT_EQ(area[0].from, std::string(30, 'f'));
  EXPECT_EQ(area[0].destNet, 12);
  EXPECT_EQ(area[0].destNode, 45);
  EXPECT_EQ(area[0].text, "one\r\ntwo\r\n");
  // Message 11 has a SOM line with nothing after it and message 12 has none at all; both read as
  // empty.
  EXPECT_EQ(area[1].text, "");
  EXPECT_EQ(area[2].text, "");
}

TEST(ReadMessageArea, TextEndsAtACtrlZ) {
  e2e::BoardTree tree;
  e2e::StoredMessage m;
  m.number = 1;
  std::string ctl = e2e::MessageRecordBytes(m);
  m.number = 2;
  ctl += e2e::MessageRecordBytes(m);
  tree.WriteFile('C', "AREA\\message.ctl", ctl);
  // Without the cut at the Ctrl-Z, everything after "seen" would be taken into the text of message
  // 1.
  tree.WriteFile('C', "AREA\\GTMSGS\\00001.MES",
                 "\x18SOM0\r\n  \r\nseen\r\n\x1A\x18SOM1\r\n  \r\nhidden\r\n");
  auto area = e2e::ReadMessageArea(tree.PathOf('C', "AREA"));
  ASSERT_EQ(area.size(), 2u);
  EXPECT_EQ(area[0].text, "seen\r\n");
  EXPECT_EQ(area[1].text, "");
}

}  // namespace

// The leftovers of killed processes go; those of a live process, and files
// that only look alike, stay.
TEST(FakeTimeLeftovers, OnlyThoseOfProcessesThatAreGoneAreRemoved) {
  char dirTemplate[] = "/tmp/ftshm.XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  // A process that has ended and been reaped: its number is free.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  // _exit keeps the copy from running the test program's own exit handlers.
  if (gone == 0) ::_exit(0);
  int status = 0;
  // Reaping matters: a zombie still answers signal 0, and its files would count as those of a live
  // process.
  ASSERT_EQ(::waitpid(gone, &status, 0), gone);
  const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
  const std::vector<std::string> goes = {"faketime_shm_" + dead, "sem.faketime_sem_" + dead};
  // One name for each reason to stay: a live process, no number, a letter in the number, another
  // prefix, and a sign before the digits.
  const std::vector<std::string> stays = {"faketime_shm_" + live, "sem.faketime_sem_" + live,
                                          "faketime_shm_", "faketime_shm_12x",
                                          "other_" + dead, "sem.faketime_sem_-" + dead};
  for (const auto& names : {goes, stays})
    for (const std::string& name : names) std::ofstream(dir + "/" + name) << "x";
  EXPECT_EQ(e2e::RemoveStaleFakeTimeFiles(dir), 2);
  for (const std::string& name : goes) EXPECT_NE(::access((dir + "/" + name).c_str(), F_OK), 0);
  // These are deleted by hand because rmdir takes only an empty directory.
  for (const std::string& name : stays) {
    EXPECT_EQ(::access((dir + "/" + name).c_str(), F_OK), 0) << name;
    ::unlink((dir + "/" + name).c_str());
  }
  ::rmdir(dir.c_str());
}
