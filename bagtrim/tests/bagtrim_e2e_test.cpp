// bagtrim run as the sysop runs it: answers on standard input, the whole
// console transcript and the bytes of gconsol.ctl compared afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

// Relative to the root of a drive, so the same name serves drive C and, in RunsFromTheMailDrive,
// drive D.
const char kCtl[] = "mailout\\gconsol.ctl";

// One record of gconsol.ctl: five 16-bit words, low byte first, ten bytes in all. Day 1395 is
// 0x0573 and becomes 73 05; a negative day comes out in two's complement, -3 as FD FF. Tests that
// cut kSmall with substr(0, 30) rely on the ten bytes to keep its first three entries.
std::string Entry(int net, int node, int group, int index, int day) {
  std::string s;
  for (int v : {net, node, group, index, day}) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  return s;
}

// The GTPATH line depends on the host that SetUp builds, so a change of the standard host's path
// has to be followed here.
std::string Banner() {
  return "\n\n"
         "    Bagtrim.exe version 1.02 10/27/90\n"
         "\n"
         "    a gconsol.ctl scrub program - MUST RUN ON MAIL DRIVE. \n"
         "    Bagtrim will cause problems if there is a conflict with your routing \n"
         "    file so EDIT THE ROUTING FILE FIRST !!!!  \n"
         "\n"
         "    if the program stops the gconsol.ctl file will not be corrupted \n"
         "\n"
         "    your GTPATH is currently set to C:\\GT\\\n"
         "\n";
}

// The menu up to its question.
std::string Menu() {
  // Ends right after the question, because answers come through a pipe and are not echoed. The 46
  // line ends that Turn adds are the one written after the answer and the 45 of kScrollLines. A
  // run that stops at the question itself therefore shows Menu and not Turn.
  return "\n"
         "  0 -- quit to dos -- DO NOT save file --  in case you make a mistake \n"
         "  1 -- quit to dos -- first save the file --  the normal way to quit \n"
         "  2 -- list full gconsol.ctl to the screen -- to show what is there in memory\n"
         "  3 -- list for one net/node -- to show what he gets from you\n"
         "  4 -- list for one echo -- to show all the net/nodes that get it \n"
         "  5 -- delete all entries for a net/node -- maybe he does not call anymore\n"
         "  6 -- delete all entries for an echo -- maybe you do not carry it anymore\n"
         "  7 -- delete all 9999 entries ( 9999 = a echo that was .GQed) \n"
         "  8 -- delete all 0 entries ( 0 = an echo with no bags ever, MAY BE NEW ) \n"
         "  9 -- delete all entries before a given date \n"
         " 10 -- delete one entry for one net node -- do it one at a time \n"
         " 11 -- Add an echo for a net/node \n"
         "\n"
         "  choice ? ";
}

// One menu with its answer read and the screen scrolled.
std::string Turn() { return Menu() + std::string(46, '\n'); }

// The text is the same for a yes and a no, since the answer does not show; only what follows it
// tells them apart. The last line end is written after the answer is read.
const std::string kConfirm = "\n do you want to continue with this process (n) ? \n";
const std::string kNotRecognized = " command not recognized \n";
// No line end follows the prompt or the enter that answers it, so the next entry continues on the
// same console line.
const std::string kPause = "\n -- hit enter for more -- ";
// Holds the guard question too, so each use in a transcript takes one answer from the input. It
// must stay below kConfirm: objects of one source file are initialized in the order they are
// defined.
const std::string kAllEchoes =
    "\n In order for this to work right your routing file must have \n"
    " the bag consolidation entry(s) for ALL echos deleted. \n"
    " note: this is the best way to run anyway \n" +
    kConfirm;
// Written by the menu before DeleteByDay runs, so it appears even when the guard after it is
// answered with no.
const std::string kHeld =
    " day = 9999 echos are ones that your \"customer\" has put in a .GQ for \n"
    " if delete the 9999 entry and have a routing entry for it you will start \n"
    " bagging it up for him (or her) again . \n\n";
const std::string kNeverMoved =
    " day = 0 echos are ones that have never had a bag move in them \n"
    " EVER since bagging for that net/node started. Be carefull deleting these\n"
    " since they may be for a echo that was requested yesterday \n\n";

// Googletest builds a new fixture for each test, so no files pass from one test to another. Within
// a test, runs share the tree but not bagtrim's table in memory: what a later run sees of an
// earlier one is what that run saved.
class Bagtrim : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  void WriteCtl(const std::string& bytes) { tree_.WriteFile('C', kCtl, bytes); }
  std::string Ctl() { return tree_.ReadFile('C', kCtl); }
  // Hands over all answers at once and returns when bagtrim has ended, so a test cannot act in
  // between; Session is for that. Input that runs out is part of several tests. With an empty
  // fakeTime no time is set, so a test that depends on today's day number has to pass one.
  e2e::RunResult RunWith(const std::string& input, const std::string& fakeTime = {}) {
    e2e::RunOptions o;
    o.input = input;
    o.fakeTime = fakeTime;
    return e2e::Run(tree_, "bagtrim", o);
  }
  e2e::BoardTree tree_;
};

// A small file in the host's order: two boards, the first with three echoes.
const std::string kSmall = Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 1, 7, 9999) +
                           Entry(12, 45, 3, 1, 0) + Entry(20, 1, 1, 2, 1400);

TEST_F(Bagtrim, QuitWithoutSaving) {
  WriteCtl(kSmall);
  const e2e::RunResult r = RunWith("0\n");
  EXPECT_EQ(r.exitCode, 0);
  // The whole transcript is compared, so a stray message at the start or at the quit fails here.
  EXPECT_EQ(r.out, Banner() + Turn());
  EXPECT_EQ(Ctl(), kSmall);
}

// Both the control file and GTPATH are missing, and which message comes out shows the order of the
// start. The file is loaded first, so the run ends with code 1 and its text, not with the code 3
// of the missing GTPATH.
TEST_F(Bagtrim, MissingControlFileStopsBeforeTheHostConfiguration) {
  e2e::RunOptions o;
  o.input = "1\n";
  o.unsetEnv = {"GTPATH"};
  const e2e::RunResult r = e2e::Run(tree_, "bagtrim", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            " sorry, but I can not find a gconsol.ctl on this dirve \n"
            " either you are not setup properly, or gconsol is \n"
            " missing from the \\mailout directory \n"
            "\n"
            " program halted \n");
  // The waiting answer 1 must not be reached: a save at this point would create a control file out
  // of an empty table.
  EXPECT_FALSE(tree_.Exists('C', kCtl));
}

// The counterpart of the test above: the file loads, then the host configuration stops the run
// with code 3 before the banner. The answer 1 is not read, so nothing is saved.
TEST_F(Bagtrim, BadHostConfigurationLeavesTheFile) {
  WriteCtl(kSmall);
  e2e::RunOptions o;
  o.input = "1\n";
  o.unsetEnv = {"GTPATH"};
  const e2e::RunResult r = e2e::Run(tree_, "bagtrim", o);
  EXPECT_EQ(r.exitCode, 3);
  // 41 is the length of this message with its line end; what the run writes after it is not
  // compared.
  EXPECT_EQ(r.out.substr(0, 41), " error -- gtpath not found in envirment \n");
  EXPECT_EQ(Ctl(), kSmall);
}

TEST_F(Bagtrim, RunsFromTheMailDrive) {
  // 41 bytes: four whole entries and one byte over. The control file's path has no drive letter,
  // so the current directory on D decides which file is edited.
  tree_.WriteFile('D', kCtl, kSmall + "\x07");
  e2e::RunOptions o;
  o.input = "1\n";
  o.cwd = tree_.Drive('D');
  const e2e::RunResult r = e2e::Run(tree_, "bagtrim", o);
  EXPECT_EQ(r.exitCode, 0);
  // The trailing piece is not an entry and goes at the save.
  EXPECT_EQ(tree_.ReadFile('D', kCtl), kSmall);
}

// An entry stored with node 9999 reads as deleted: unlisted, and dropped at
// the save, which replaces the host's file under the spelling it has.
TEST_F(Bagtrim, SaveRightAfterStart) {
  // Written in upper case while the program asks for the lower-case name. The fifth entry already
  // carries node 9999, the mark of a deletion, so the listing shows four and the save drops it.
  tree_.WriteFile('C', "MAILOUT\\GCONSOL.CTL", kSmall + Entry(30, 9999, 1, 1, 1));
  const e2e::RunResult r = RunWith("2\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  // Entries stand three to a line. One that does not complete its line is followed by three
  // blanks, which is why the fourth entry has blanks before the line end.
  EXPECT_EQ(r.out, Banner() + Turn() +
                       "\n012/045<-E01/002 on 1395   012/045<-E01/007 on 9999   "
                       "012/045<-E03/001 on    0\n020/001<-E01/002 on 1400   \n" +
                       Turn());
  // Read through its exact host path: had the save made a second file in lower case, this one
  // would still hold the old 50 bytes.
  EXPECT_EQ(e2e::Slurp(tree_.Drive('C') + "/MAILOUT/GCONSOL.CTL"), kSmall);
  // One name in the folder means no temporary and no second spelling was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree_.Drive('C') + "/MAILOUT"),
                          std::filesystem::directory_iterator()),
            1);
}

// Another program may be changing the file: bagtrim waits for its lock
// before it reads the file (and again before it saves).
TEST_F(Bagtrim, SaveWaitsForTheLockOfTheFile) {
  WriteCtl(kSmall);
  // Not inherited by bagtrim, which would then hold the lock itself.
  const int fd = ::open(tree_.PathOf('C', kCtl).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Zeroed first, so start and length are 0, which locks the whole file however long it grows. The
  // l_pid field has to be 0 for this kind of lock.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // An open file description lock belongs to the descriptor and not to the process, so closing fd
  // below is what lets bagtrim go on.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  e2e::RunResult r;
  // RunWith returns only when bagtrim has ended, and bagtrim cannot end while the lock is held, so
  // it needs its own thread.
  std::thread run([&] { r = RunWith("7\ny\n1\n"); });
  // Time enough for a run that ignored the lock to load, delete and save; the unchanged file after
  // it shows that bagtrim is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Ctl(), kSmall);
  ::close(fd);
  // The thread writes r, so r may be read only after the join.
  run.join();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Ctl(), Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 3, 1, 0) + Entry(20, 1, 1, 2, 1400));
}

// A bagtrim run fed its answers a part at a time, so that a test can act
// between two of them: another session's save, another writer, a lock.
class Session {
 public:
  // Starts bagtrim on drive C with a pipe at its standard input and another at its standard
  // output. The caller then alternates WaitFor and Send and ends with Finish. Standard error is
  // not captured.
  explicit Session(e2e::BoardTree& tree, const std::string& fakeTime = {},
                   const std::map<std::string, std::string>& extraEnv = {}) {
    std::map<std::string, std::string> env = tree.Environment();
    env["PATH"] = e2e::BinDir() + ":/usr/bin:/bin";
    env["TZ"] = "UTC";
    // Applied after the defaults, so a test can replace them, but before the clock settings, which
    // win if both name the same variable.
    for (const auto& [k, v] : extraEnv) env[k] = v;
    // The preloaded library fakes the clock for bagtrim alone. The leading @ sets a start from
    // which time runs on, and a suffix such as x500 sets its speed. NO_FAKE_STAT leaves the times
    // of files as they are.
    if (!fakeTime.empty()) {
      env["LD_PRELOAD"] = e2e::FakeTimeLibrary();
      env["FAKETIME"] = "@" + fakeTime;
      env["NO_FAKE_STAT"] = "1";
      env["FAKETIME_DONT_RESET"] = "1";
      // Without this the address sanitizer refuses to start when a preloaded library comes before
      // its own runtime.
      env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    }
    std::vector<std::string> envStore;
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    // The pointers lead into envStore, so it is filled completely first: a vector that grows moves
    // its strings, and pointers taken earlier would dangle. execve finds the end of the list by
    // the null pointer.
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = e2e::BinDir() + "/bagtrim";
    std::string name = "bagtrim";
    char* argv[] = {name.data(), nullptr};
    const std::string cwd = tree.Drive('C');
    int in[2], out[2];
    // The flag closes the four original descriptors at execve, while the copies that dup2 makes at
    // 0 and 1 stay open. If bagtrim kept the write end of its own input, it would never see that
    // input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    // Strings and pointer lists are prepared above, so between fork and execve the child makes
    // only system calls and allocates nothing.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // If the folder or the program cannot be reached the child leaves at once with 126 or 127.
      // Its output then ends, and WaitFor reports that instead of waiting out its ten seconds.
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(path.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps the write end of the input and the read end of the output. It has closed
    // its copy of the output's write end, so a read reports the end once bagtrim is gone.
    in_ = in[1];
    out_ = out[0];
  }
  ~Session() {
    // Reached with a live child when a failed assertion leaves the test before Finish. SIGKILL
    // also ends a process that is stopped. After Finish pid_ is -1, so a number that the system
    // may have given to another process is not killed.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_})
      if (fd >= 0) ::close(fd);
  }
  // The object owns a process and two descriptors; a copy would kill and close them a second time.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pid_t pid() const { return pid_; }
  // Answers may be sent ahead of their questions: they wait in the pipe and bagtrim takes them
  // line by line. They are short enough to fit the pipe, so the write does not block.
  void Send(const std::string& answers) {
    ASSERT_EQ(::write(in_, answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
  }
  // Reads the console until its next text holds marker (10 s at most).
  void WaitFor(const std::string& marker) {
    // Measured on the test's own clock, which the faked and perhaps faster clock of bagtrim does
    // not touch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      // The search starts behind the last marker found, so each match is used up: a second wait
      // for the menu question needs a second menu. Text that arrived together with an earlier
      // marker is kept and still counts.
      const std::size_t at = text_.find(marker, seen_);
      if (at != std::string::npos) {
        seen_ = at + marker.size();
        return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "waiting for: " << marker << "\nafter: " << text_.substr(seen_);
      pollfd p{out_, POLLIN, 0};
      // Waits at most 100 ms at a time, so the deadline is checked even when bagtrim stays silent.
      // A read that brings nothing after poll has reported the descriptor means the output has
      // ended, and the marker can no longer come.
      if (::poll(&p, 1, 100) > 0 && !ReadSome()) FAIL() << "ended before: " << marker;
    }
  }
  // Closes the input and waits for the end.
  e2e::RunResult Finish() {
    ::close(in_);
    // Tells the destructor that this end is closed. With the input closed, a bagtrim that asks for
    // more than it was sent stops with error 100 instead of waiting forever.
    in_ = -1;
    // The output is drained before the wait: a child blocked on a full pipe would never exit, and
    // waitpid would never return.
    while (ReadSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    e2e::RunResult r;
    // All the text since the start, including what WaitFor has passed, so tests compare the tail
    // of it.
    r.out = text_;
    // A run ended by a signal has no exit code; the result then keeps its initial value.
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
  }

 private:
  // Blocks until something arrives. False stands for the end of the output and for a read error
  // alike, so both end the loops of WaitFor and Finish.
  bool ReadSome() {
    char buf[4096];
    const ssize_t got = ::read(out_, buf, sizeof buf);
    if (got <= 0) return false;
    text_.append(buf, static_cast<std::size_t>(got));
    return true;
  }
  // The process still to be waited for; -1 once Finish has done so.
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string text_;
  // The place in text_ just behind the last marker found; it only moves forward.
  std::size_t seen_ = 0;
};

using e2e::HeldLock;

// The last text of a refused save: the halt after it adds no line, so tests compare it with the
// very end of the output. The name ends in k01 as long as no earlier copy stands there.
const std::string kChanged =
    " gconsol.ctl was changed by another program since bagtrim read it, \n"
    " so it was not saved: saving would undo that change \n"
    " your edited table is kept in \\mailout\\gconsol.k01 \n"
    " compare it with gconsol.ctl before you copy it back \n";
// Its last line end is written only after the answer is read. A test waiting for the question has
// to leave that character off.
const std::string kBusy =
    " gconsol.ctl is held by another program, so it was not saved \n"
    " your edited table is kept in \\mailout\\gconsol.k01 \n"
    " try the save again (n) ? \n";
const char kKept[] = "mailout\\gconsol.k01";

// Two sysops (or one, in two windows) edit at once: the later save would
// drop the earlier one's deletions, so it is refused and its edit kept.
TEST_F(Bagtrim, TheLaterOfTwoSessionsDoesNotUndoTheEarlierSave) {
  WriteCtl(kSmall);
  Session first(tree_);
  first.WaitFor("  choice ? ");
  first.Send("5\ny\n20/1\n");
  first.WaitFor(" deleting : 020/001<-E01/002 on 1400\n");
  // The second menu shows that the deletion is done. The first session has loaded the file before
  // the other run changes it, and its edit exists only in memory.
  first.WaitFor("  choice ? ");

  const e2e::RunResult second = RunWith("7\ny\n1\n");
  EXPECT_EQ(second.exitCode, 0);
  const std::string afterSecond = Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 3, 1, 0) +
                                  Entry(20, 1, 1, 2, 1400);
  ASSERT_EQ(Ctl(), afterSecond);

  first.Send("1\n");
  const e2e::RunResult r = first.Finish();
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out.substr(r.out.size() - kChanged.size()), kChanged);
  // One turn directly before the refusal: nothing else is written between the choice to save and
  // the message.
  EXPECT_EQ(r.out.substr(r.out.size() - kChanged.size() - Turn().size(), Turn().size()), Turn());
  EXPECT_EQ(Ctl(), afterSecond);
  // The first session's own table: the three entries of 012/045, with the held one that the other
  // session deleted in the meantime. The two edits are not merged.
  EXPECT_EQ(tree_.ReadFile('C', kKept), kSmall.substr(0, 30));
}

// A session stopped (a suspended terminal) while a restore put another copy
// in place: its save would undo the restore.
TEST_F(Bagtrim, AWriterBetweenLoadAndSaveIsNotUndone) {
  WriteCtl(kSmall);
  Session session(tree_);
  session.WaitFor("  choice ? ");
  session.Send("8\ny\n");
  session.WaitFor("  choice ? ");
  // Halted at the menu with the day 0 entry already deleted in memory, so the file changes
  // strictly between load and save.
  ASSERT_EQ(::kill(session.pid(), SIGSTOP), 0);
  const std::string restored = Entry(12, 45, 1, 2, 1395) + Entry(30, 3, 1, 1, 1);
  tree_.WriteFile('C', "mailout\\gconsol.new", restored);
  // A rename puts a different file under the name instead of rewriting the old one, so the check
  // has to hold for a replaced file too.
  ASSERT_EQ(::rename(tree_.PathOf('C', "mailout\\gconsol.new").c_str(),
                     tree_.PathOf('C', kCtl).c_str()),
            0);
  ASSERT_EQ(::kill(session.pid(), SIGCONT), 0);
  session.Send("1\n");
  const e2e::RunResult r = session.Finish();
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out.substr(r.out.size() - kChanged.size()), kChanged);
  EXPECT_EQ(Ctl(), restored);
  // The edit of the old table: kSmall without its day 0 entry, and nothing of the restored file.
  EXPECT_EQ(tree_.ReadFile('C', kKept),
            Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 1, 7, 9999) + Entry(20, 1, 1, 2, 1400));
}

// The lock held past the wait (the clock runs 500 times fast, so the minute
// passes in a tenth of a second): the edit is kept and the save offered again.
TEST_F(Bagtrim, ALockHeldPastTheWaitKeepsTheEdit) {
  const std::string edited =
      Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 3, 1, 0) + Entry(20, 1, 1, 2, 1400);
  const std::string failed = "Runtime error 5 at SaveConsolidation.\n";
  struct Case {
    const char* answers;
    bool freed;  // the holder lets go before the answer
    int code;
    std::string tail;
  };
  // Giving up ends with error 5; a retry after the release saves; a retry against a lock still
  // held waits again and asks again. Both messages of the last case name k01, because the copy is
  // written once and not for each attempt.
  const Case cases[] = {
      {"n\n", false, 5, kBusy + failed},
      {"y\n", true, 0, kBusy},
      {"y\nn\n", false, 5, kBusy + kBusy + failed},
  };
  for (const Case& c : cases) {
    WriteCtl(kSmall);
    // A copy left by the case before would make this one take k02, and the expected text would no
    // longer fit.
    std::filesystem::remove(tree_.PathOf('C', kKept));
    Session session(tree_, "2009-12-16 10:00:00 x500");
    session.WaitFor("  choice ? ");
    // Taken only after the first menu: held earlier, it would stop the load, which uses the same
    // lock, and not the save.
    HeldLock lock(tree_.PathOf('C', kCtl));
    session.Send("7\ny\n1\n");
    // Without the final line end, which comes only after an answer that has not been sent yet.
    session.WaitFor(kBusy.substr(0, kBusy.size() - 1));
    // The copy is on disk before the question is asked, so the edit survives even if the sysop
    // never answers.
    EXPECT_EQ(tree_.ReadFile('C', kKept), edited) << c.answers;
    // Released before the answer goes out, so the retry finds the file free.
    if (c.freed) lock.Release();
    session.Send(c.answers);
    const e2e::RunResult r = session.Finish();
    EXPECT_EQ(r.exitCode, c.code) << c.answers;
    ASSERT_GE(r.out.size(), c.tail.size()) << c.answers;
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail) << c.answers;
    EXPECT_EQ(Ctl(), c.code == 0 ? edited : kSmall) << c.answers;
    // Once saved, the kept copy would only mislead.
    EXPECT_EQ(tree_.Exists('C', kKept), c.code != 0) << c.answers;
    if (c.code != 0) {
      EXPECT_EQ(tree_.ReadFile('C', kKept), edited) << c.answers;
    }
  }
}

// The names in \mailout, hidden ones included.
std::vector<std::string> MailoutNames(e2e::BoardTree& tree) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tree.Drive('C') + "/mailout"))
    names.push_back(e.path().filename().string());
  // A directory is read in no particular order; sorted names can be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A power cut at each write of the save takes back what was not forced; the
// sysop's rerun of the same answers gives what an uncut run gives.
TEST_F(Bagtrim, APowerCutAtEachWriteOfTheSaveIsMendedByARerun) {
  // Deletes the held entry and board 020/001, so two of the four entries remain.
  const std::string answers = "7\ny\n5\ny\n20/1\n1\n";
  WriteCtl(kSmall);
  const e2e::RunResult unstopped = RunWith(answers);
  ASSERT_EQ(unstopped.exitCode, 0);
  const std::string saved = Ctl();
  ASSERT_EQ(saved, Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 3, 1, 0));
  int cuts = 0;
  // Each round cuts one write later. The first run that ends with 0 had fewer writes than n, so
  // every write has been cut once; the bound of 20 only keeps a failure from looping on.
  for (int n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    WriteCtl(kSmall);
    e2e::RunOptions o;
    o.input = answers;
    o.env = {{"GTSUITE_TEST_POWER_CUT_AT_WRITE", std::to_string(n)}};
    const e2e::RunResult cut = e2e::Run(tree_, "bagtrim", o);
    if (cut.exitCode == 0) break;
    ++cuts;
    // Nothing had been forced: the old file under its name, nothing beside.
    EXPECT_EQ(Ctl(), kSmall);
    EXPECT_EQ(MailoutNames(tree_), std::vector<std::string>{"gconsol.ctl"});
    // Run without the cut and with the same answers, so both transcript and file can be compared
    // with the undisturbed run.
    const e2e::RunResult again = RunWith(answers);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, unstopped.out);
    EXPECT_EQ(Ctl(), saved);
    EXPECT_EQ(MailoutNames(tree_), std::vector<std::string>{"gconsol.ctl"});
  }
  // The save makes one such write: n = 1 cuts and n = 2 runs through. A count of 0 would mean that
  // no cut ever happened and the checks in the loop were skipped.
  EXPECT_EQ(cuts, 1);
}

// The same for the copy a refused save keeps: a cut leaves it whole or not
// at all, never an empty or partial table under a kept name.
TEST_F(Bagtrim, APowerCutAtEachWriteOfAKeptCopyIsMendedByARerun) {
  const std::string other = Entry(12, 45, 1, 2, 1395) + Entry(30, 3, 1, 1, 1);
  const std::string edited = kSmall.substr(0, 30);
  // Loads, deletes a board, finds the file changed at the save.
  auto session = [&](const std::map<std::string, std::string>& env) {
    WriteCtl(kSmall);
    Session s(tree_, {}, env);
    s.WaitFor("  choice ? ");
    s.Send("5\ny\n20/1\n");
    s.WaitFor("  choice ? ");
    // Changes the file while the session waits at its menu, so the save that follows is refused
    // and the edit has to be kept.
    WriteCtl(other);
    s.Send("1\n");
    return s.Finish();
  };
  const e2e::RunResult unstopped = session({});
  ASSERT_EQ(unstopped.exitCode, 5);
  ASSERT_EQ(tree_.ReadFile('C', kKept), edited);
  int cuts = 0;
  for (int n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    // The run before has left its copy under k01. If it stayed, the new edit would go to k02 and
    // the check that a cut leaves no copy would fail.
    std::filesystem::remove(tree_.PathOf('C', kKept));
    const e2e::RunResult cut = session({{"GTSUITE_TEST_POWER_CUT_AT_WRITE", std::to_string(n)}});
    // A refused save ends with 5 even when nothing is cut, so 5 and not 0 marks the first round
    // without a cut.
    if (cut.exitCode == 5) break;
    ++cuts;
    EXPECT_EQ(Ctl(), other);
    EXPECT_FALSE(tree_.Exists('C', kKept));
    const e2e::RunResult again = session({});
    EXPECT_EQ(again.exitCode, 5);
    EXPECT_EQ(again.out, unstopped.out);
    EXPECT_EQ(Ctl(), other);
    EXPECT_EQ(tree_.ReadFile('C', kKept), edited);
  }
  // The kept copy is written in one piece, so only the round with n = 1 is cut.
  EXPECT_EQ(cuts, 1);
}

TEST_F(Bagtrim, StaleTemporariesOfTheFileGoAtStart) {
  WriteCtl(kSmall);
  tree_.WriteFile('C', "mailout\\.~gconsol.ctl.Ab12Cd", "killed save");
  tree_.WriteFile('C', "mailout\\.~gconsol.ctl.Fresh1", "save under way");
  const std::string stale = tree_.PathOf('C', "mailout\\.~gconsol.ctl.Ab12Cd");
  // Two minutes old, so it counts as left behind. The other temporary is new and may belong to a
  // save in progress, so it has to stay.
  const utimbuf old{::time(nullptr) - 120, ::time(nullptr) - 120};
  ASSERT_EQ(::utime(stale.c_str(), &old), 0);
  // Quits without saving, which shows that the cleaning belongs to the start and not to the save.
  EXPECT_EQ(RunWith("0\n").exitCode, 0);
  EXPECT_FALSE(tree_.Exists('C', "mailout\\.~gconsol.ctl.Ab12Cd"));
  EXPECT_TRUE(tree_.Exists('C', "mailout\\.~gconsol.ctl.Fresh1"));
  EXPECT_EQ(Ctl(), kSmall);
}

TEST_F(Bagtrim, ThreeThousandEntriesLoadOneMoreStops) {
  std::string bytes;
  // Gives distinct boards in ascending order, from 001/000 for i = 0 to 030/099 for i = 2999, so
  // the save returns the same bytes.
  for (int i = 0; i < 3000; ++i) bytes += Entry(1 + i / 100, i % 100, 1, 0, 5);
  WriteCtl(bytes);
  e2e::RunResult r = RunWith("1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Ctl(), bytes);

  // Entry 3001 stops the load with code 1 before the banner. The table is not cut down to 3000,
  // since a save would then lose the rest from the file.
  bytes += Entry(999, 1, 1, 1, 1);
  WriteCtl(bytes);
  r = RunWith("1\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            " your gconsole.ctl file has more than 3000 entries in it \n"
            " this is more than this program or sackmkr can cope with \n"
            " program halted \n");
  EXPECT_EQ(Ctl(), bytes);
}

TEST_F(Bagtrim, MenuAnswers) {
  WriteCtl(kSmall);
  // Empty, "5 " (34), "1a" (59), "-1", control bytes, a huge line, and
  // "111" read as 11 whose net/node question then runs out of input.
  const e2e::RunResult r =
      RunWith("\n5 \n1a\n-1\n\x01\x1a\r\n2" + std::string(200000, 'x') + "\n111\n");
  EXPECT_EQ(r.exitCode, 100);
  std::string refused;
  // The codes are -1, 34, 59, -29, -492 and 92, none of them a choice. \"-1\", for instance, gives
  // (45 - 48) * 10 + 1 = -29, and of the huge line only \"2x\" counts: 20 + 72 = 92.
  for (int i = 0; i < 6; ++i) refused += Turn() + kNotRecognized;
  EXPECT_EQ(r.out, Banner() + refused + Turn() +
                       "\n which net/node to add to --  Net/node number = ? "
                       "Runtime error 100 at AskNetNode.\n");
  EXPECT_EQ(Ctl(), kSmall);
}

TEST_F(Bagtrim, EndOfInputAfterDeletionsLeavesTheFile) {
  WriteCtl(kSmall);
  // The input ends at the second menu with a deletion pending. The empty answer is recognized as
  // the end of input and stops the run before the screen scrolls, hence Menu and not Turn; the
  // deletion is lost with the memory.
  const e2e::RunResult r = RunWith("8\ny\n");
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(r.out, Banner() + Turn() + kNeverMoved + kAllEchoes +
                       " deleting : 012/045<-E03/001 on    0\n" + Menu() +
                       "Runtime error 100 at MenuChoice.\n");
  EXPECT_EQ(Ctl(), kSmall);
}

// 012/045's line, longer than the 80 characters that choice 5 shows.
const std::string kFarBoard =
    "012/045 The Far Board        Farland, XX                     Jo Far\xe9           x 12 "
    "more\x01";
// The neighbour 012/044 stands first, so a search that compared only the net would show the wrong
// board.
const std::string kNodelist =
    "012/044 Another Board                                        Someone Else\r\n" + kFarBoard +
    "\r\n";

TEST_F(Bagtrim, DeleteForNetNodeThenQuitWithAndWithoutSave) {
  WriteCtl(kSmall);
  tree_.WriteFile('C', "GT\\nodelist.bbs", kNodelist);
  // The guard comes twice: once for the warning, and again after the board's line is shown. That
  // line is cut to 80 characters. The answer in the first run has blanks around its numbers, which
  // are squeezed out.
  const std::string deletion =
      " In order for this to work right your routing file must have \n"
      " the bag consolidation entry(s) for this net/node deleted \n" +
      kConfirm +
      " first enter the net and node to delete \n"
      " net/node  ? \n"
      " this will delete all echos goint to : \n\n " +
      kFarBoard.substr(0, 80) + "\n\n" + kConfirm +
      " deleting : 012/045<-E01/002 on 1395\n"
      " deleting : 012/045<-E01/007 on 9999\n"
      " deleting : 012/045<-E03/001 on    0\n";
  // Only the survivor is listed: entries marked as deleted disappear from listings at once, before
  // any save.
  const std::string listing = "\n020/001<-E01/002 on 1400   \n";

  // Deleted, listed without them, then dropped: the file stays.
  e2e::RunResult r = RunWith("5\ny\n 12 / 45 \ny\n2\n0\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + Turn() + deletion + Turn() + listing + Turn());
  EXPECT_EQ(Ctl(), kSmall);

  // The same run saved: the survivor alone.
  r = RunWith("5\ny\n12/45\nY\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Ctl(), Entry(20, 1, 1, 2, 1400));
}

TEST_F(Bagtrim, DeleteForNetNodeRefusals) {
  WriteCtl(kSmall);
  const std::string head =
      " In order for this to work right your routing file must have \n"
      " the bag consolidation entry(s) for this net/node deleted \n" +
      kConfirm;
  // No at the guard; a blank squeezed out (513 and no node); a number out of
  // range; an unlisted board deleted without the second question, then again,
  // which finds nothing left, and its listing, which is empty.
  const e2e::RunResult r =
      RunWith("5\n\n5\ny\n5 13\n5\ny\n1000/1\n5\ny\n20/1\n5\ny\n20/1\n3\n20/1\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  // A missing node number shows as -1, so \"5 13\" is refused as 513/ -1, and 1000 is one above
  // the highest net accepted elsewhere in these tests. The board 020/001 is in no node list and is
  // therefore deleted without a second question.
  EXPECT_EQ(r.out, Banner() + Turn() + head + Turn() + head +
                       " first enter the net and node to delete \n"
                       " net/node  ?  net/node 513/ -1 not valid, no delete done \n" +
                       Turn() + head +
                       " first enter the net and node to delete \n"
                       " net/node  ?  net/node 1000/  1 not valid, no delete done \n" +
                       Turn() + head +
                       " first enter the net and node to delete \n"
                       " net/node  ? \n"
                       " deleting : 020/001<-E01/002 on 1400\n" +
                       Turn() + head +
                       " first enter the net and node to delete \n"
                       " net/node  ? \n" +
                       Turn() + " Net/node number = ? \n\n" + Turn());
  EXPECT_EQ(Ctl(), kSmall.substr(0, 30));
}

// Choices 5 and 6 read the typed numbers as the routing file is read, with
// the 16-bit wrap: 65548 stands for 12.
TEST_F(Bagtrim, DeleteForNetNodeReadsWrappedNumbers) {
  WriteCtl(kSmall);
  const e2e::RunResult r = RunWith("5\ny\n65548/45\n0\n");
  EXPECT_EQ(r.exitCode, 0);
  // 65548 - 65536 = 12, so the entries of 012/045 are deleted. The run quits with 0, which is why
  // the file is still whole.
  EXPECT_NE(r.out.find(" net/node  ? \n"
                       " deleting : 012/045<-E01/002 on 1395\n"
                       " deleting : 012/045<-E01/007 on 9999\n"
                       " deleting : 012/045<-E03/001 on    0\n"),
            std::string::npos);
  EXPECT_EQ(Ctl(), kSmall);
}

TEST_F(Bagtrim, DeleteForEcho) {
  WriteCtl(kSmall);
  tree_.WriteFile('C', "GT\\echolist.bbs",
                  "E01/002  The Second Echo                 rest of the line\r\n");
  const std::string head =
      " In order for this to work right your routing file must have \n"
      " the bag consolidation entry(s) for this echo deleted \n" +
      kConfirm + " echo number ? ";
  // Three tries: a group of three digits is refused, a lower-case e is accepted, and so is a
  // number with blanks and no E. The last one is declined at the second question, which is asked
  // although no entry of that echo is left.
  const e2e::RunResult r = RunWith("6\ny\nE100/2\n6\ny\ne1/2\ny\n6\ny\n 1 / 2\nn\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + Turn() + head + " echo number not valid, no delete done \n" + Turn() +
                       head +
                       "\n this will delete all sending out of : \n\n"
                       " E01/002  The Second Echo                 rest of the line\n\n" +
                       kConfirm +
                       " deleting : 012/045<-E01/002 on 1395\n"
                       " deleting : 020/001<-E01/002 on 1400\n" +
                       Turn() + head +
                       "\n this will delete all sending out of : \n\n"
                       " E01/002  The Second Echo                 rest of the line\n\n" +
                       kConfirm + Turn());
  EXPECT_EQ(Ctl(), Entry(12, 45, 1, 7, 9999) + Entry(12, 45, 3, 1, 0));
}

TEST_F(Bagtrim, DeleteHeldAndNeverMovedEntries) {
  WriteCtl(kSmall);
  // The second 7 finds nothing, since the entry is already marked. \"08\" works as choice 8
  // because 0 * 10 + 8 = 8; it is declined first and confirmed the next time.
  const e2e::RunResult r = RunWith("7\ny\n7\ny\n08\nn\n8\ny\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + Turn() + kHeld + kAllEchoes +
                       " deleting : 012/045<-E01/007 on 9999\n" + Turn() + kHeld + kAllEchoes +
                       Turn() + kNeverMoved + kAllEchoes + Turn() + kNeverMoved + kAllEchoes +
                       " deleting : 012/045<-E03/001 on    0\n" + Turn());
  EXPECT_EQ(Ctl(), Entry(12, 45, 1, 2, 1395) + Entry(20, 1, 1, 2, 1400));
}

// 16 December 2009 is net mail day 8384.
TEST_F(Bagtrim, DeleteOlderThanADay) {
  // Around the limit 8384: 8383, 0 and -3 lie below it and go, 8384 itself stays. So does 9999,
  // the mark of a held entry, which is larger than the limit.
  WriteCtl(Entry(1, 1, 1, 1, 8383) + Entry(1, 1, 1, 2, 8384) + Entry(1, 1, 1, 3, 0) +
           Entry(1, 1, 1, 4, 9999) + Entry(1, 1, 1, 5, -3));
  const e2e::RunResult r = RunWith("9\ny\n 8384 \ny\n1\n", "2009-12-16 10:00:00");
  EXPECT_EQ(r.exitCode, 0);
  // The line \"activity in them for 0\" gives the span between today and the answer: both are
  // 8384, so it is 0.
  EXPECT_EQ(r.out, Banner() + Turn() +
                       " this function deletes all entries that have not had bags move in \n"
                       " them for quite a while. USE IT WITH CARE !!!!!!\n"
                       "\n"
                       " In order for this to work right your routing file must have \n"
                       " the bag consolidation entry(s) for ALL echos deleted. \n"
                       " note: this is the best way to run anyway \n" +
                       kConfirm +
                       "\n today is net mail day number 8384\n"
                       "\n what is the oldest echo day number to keep ? \n"
                       " all echos that have not had activity in them for 0 will \n"
                       " have their gconsol.ctl entries deleted.\n\n" +
                       kConfirm +
                       " deleting : 001/001<-E01/001 on 8383\n"
                       " deleting : 001/001<-E01/003 on    0\n"
                       " deleting : 001/001<-E01/005 on   -3\n" +
                       Turn());
  EXPECT_EQ(Ctl(), Entry(1, 1, 1, 2, 8384) + Entry(1, 1, 1, 4, 9999));
}

TEST_F(Bagtrim, BadDayAnswersStopWithTheFileUnchanged) {
  WriteCtl(kSmall);
  struct Case {
    std::string input;
    const char* tail;
    int code;
  };
  // In order: no number, a number above 32767, an empty line, and no line at all. The first case
  // deletes a board before the bad answer, so it also shows that a stop drops edits made earlier
  // in the run.
  const Case cases[] = {
      {"5\ny\n20/1\n9\ny\nabc\n", "Runtime error 106 at DeleteOlderThan.\n", 106},
      {"9\ny\n40000\n", "Runtime error 201 at DeleteOlderThan.\n", 201},
      {"11\n1/1\n1/1\n\n", "Runtime error 106 at AddEcho.\n", 106},
      {"11\n1/1\n1/1\n", "Runtime error 100 at AddEcho.\n", 100},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = RunWith(c.input, "2009-12-16 10:00:00");
    EXPECT_EQ(r.exitCode, c.code) << c.input;
    const std::string tail = c.tail;
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.input;
    EXPECT_EQ(Ctl(), kSmall);
  }
}

// A note typed after a day number is not read.
TEST_F(Bagtrim, DayAnswersTakeTheNumberAndDropTheRestOfTheLine) {
  WriteCtl(Entry(1, 1, 1, 1, 8383) + Entry(1, 1, 1, 2, 8384));
  const e2e::RunResult r =
      RunWith("9\ny\n8384 keeps today\ny\n11\n2/2\n3/3\n-5\tdays\ny\n1\n", "2009-12-16 10:00:00");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(" what is the oldest echo day number to keep ? \n"
                       " all echos that have not had activity in them for 0 will \n"),
            std::string::npos);
  // Day 8383 is below the limit and gone, 8384 is kept. The added entry has day -5: a tab ends the
  // number just as a blank does, and a negative day is accepted.
  EXPECT_EQ(Ctl(), Entry(1, 1, 1, 2, 8384) + Entry(2, 2, 3, 3, -5));
}

TEST_F(Bagtrim, DeleteOneEntry) {
  WriteCtl(kSmall);
  tree_.WriteFile('C', "GT\\nodelist.bbs", kNodelist);
  // The first round deletes an entry. In the second, \"x\" is no echo number and only that
  // question is asked again; then 099/001 has no such entry, so the confirmed deletion writes no
  // line and changes nothing.
  const e2e::RunResult r = RunWith("10\n12/45\nE1/7\ny\n10\n99/1\nx\n1/7\ny\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  // The node list line appears here in full, where choice 5 shows only 80 characters of it.
  EXPECT_EQ(r.out, Banner() + Turn() +
                       "\n which net/node to delete from --  Net/node number = ? "
                       "\n which echo to delete --  E number = ? "
                       "\n delete : \n\n"
                       "echo not found in echolist \n\n"
                       " from the bag you send to : \n\n" +
                       kFarBoard + "\n\n" + kConfirm + " deleting : 012/045<-E01/007 on 9999\n" +
                       Turn() +
                       "\n which net/node to delete from --  Net/node number = ? "
                       "\n which echo to delete --  E number = ? "
                       "\n sorry, but that is not a valid echo number \n\n"
                       " E number = ? "
                       "\n delete : \n\n"
                       "echo not found in echolist \n\n"
                       " from the bag you send to : \n\n"
                       "net/node not found in nodelist \n\n" +
                       kConfirm + Turn());
  EXPECT_EQ(Ctl(), Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 3, 1, 0) + Entry(20, 1, 1, 2, 1400));
}

// A list that cannot be read stops the run after the heading, the file as it
// was.
TEST_F(Bagtrim, UnreadableNodeListStopsTheDeleteOfOneEntry) {
  WriteCtl(kSmall);
  // A folder under the list's name makes the open fail with error 5. A list that is merely absent
  // is no error and gives \"not found in nodelist\".
  tree_.MakeDir('C', "GT\\nodelist.bbs");
  const e2e::RunResult r = RunWith("10\n12/45\n1/7\ny\n1\n");
  EXPECT_EQ(r.exitCode, 5);
  // No echo text stands between the heading and the error, so the node list is searched before
  // either description is written.
  EXPECT_EQ(r.out, Banner() + Turn() +
                       "\n which net/node to delete from --  Net/node number = ? "
                       "\n which echo to delete --  E number = ? "
                       "\n delete : \n\n"
                       "Runtime error 5 at FindNodelistLine.\n");
  EXPECT_EQ(Ctl(), kSmall);
}

TEST_F(Bagtrim, AddKeepsTheOrder) {
  WriteCtl(kSmall);
  tree_.WriteFile('C', "GT\\echolist.bbs", "E02/010  Added Echo\r\n");
  // One complete turn of choice 11: board, echo, start day and a yes. It uses four lines of input
  // after the choice.
  auto add = [](const std::string& nn, const std::string& echo, const std::string& day) {
    return "11\n" + nn + "\n" + echo + "\n" + day + "\ny\n";
  };
  // Before a board's first echo, between two boards, after all, a duplicate,
  // and again after its deletion in the same run.
  const e2e::RunResult r = RunWith(add("12/45", "E0/5", "10") + add("15/0", "2/10", "-1") +
                                   add("999/999", "99/999", "7") + add("20/1", "1/2", "1") +
                                   "10\n20/1\n1/2\ny\n" + add("20/1", "1/2", " 2 ") + "1\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string addHead =
      "\n which net/node to add to --  Net/node number = ? "
      "\n which echo to add --  E number = ? "
      "\n What echo day do you want to start from ? "
      "\n Add : \n\n";
  // The tree has no node list, so every board is reported as not found, and that does not prevent
  // the addition.
  const std::string toBag = "\n\n To the bag you send to : \n\nnet/node not found in nodelist \n\n";
  const std::string notListed = "echo not found in echolist ";
  // Only the second addition finds its echo in the list. The fourth is refused although its day is
  // 1 and the stored one 1400: the day does not count in a comparison for duplicates.
  const std::string expected =
      Banner() + Turn() + addHead + notListed + toBag + kConfirm + Turn() + addHead +
      "E02/010  Added Echo" + toBag + kConfirm + Turn() + addHead + notListed + toBag + kConfirm +
      Turn() + addHead + notListed + toBag + kConfirm +
      "\n Not added --- it is currently in file \n\n" + Turn() +
      "\n which net/node to delete from --  Net/node number = ? "
      "\n which echo to delete --  E number = ? "
      "\n delete : \n\n" +
      notListed + "\n\n from the bag you send to : \n\nnet/node not found in nodelist \n\n" +
      kConfirm + " deleting : 020/001<-E01/002 on 1400\n" + Turn() + addHead + notListed + toBag +
      kConfirm + Turn();
  EXPECT_EQ(r.out, expected);
  // Ordered by net, node, group and index, whatever the order of typing. 020/001 now has day 2:
  // its old entry was deleted and a new one took its place.
  EXPECT_EQ(Ctl(), Entry(12, 45, 0, 5, 10) + kSmall.substr(0, 30) + Entry(15, 0, 2, 10, -1) +
                       Entry(20, 1, 1, 2, 2) + Entry(999, 999, 99, 999, 7));
}

TEST_F(Bagtrim, AddRefusedWhenFull) {
  std::string bytes;
  // The first addition makes 2999 entries and the second is refused, so additions stop one short
  // of the 3000 that a load accepts. The second is also a duplicate; that the full message appears
  // shows which test comes first.
  for (int i = 0; i < 2998; ++i) bytes += Entry(1 + i / 100, i % 100, 1, 0, 5);
  WriteCtl(bytes);
  const std::string add = "11\n999/1\n1/1\n5\ny\n";
  const e2e::RunResult r = RunWith(add + add + "1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(" your control file is full, no more can be added to it \n" + Turn()),
            std::string::npos);
  EXPECT_EQ(Ctl(), bytes + Entry(999, 1, 1, 1, 5));
}

// Lines of three entries of board 001/001, echoes E01/000 upwards, day 0.
std::string ListingOf(int count, const std::vector<int>& pausesAfter) {
  std::string out;
  int col = 0;
  for (int i = 0; i < count; ++i) {
    std::string idx = std::to_string(i);
    // Pads to three digits, so count must stay within 1000.
    idx.insert(0, 3 - idx.size(), '0');
    out += "001/001<-E01/" + idx + " on    0";
    out += ++col == 3 ? "\n" : "   ";
    if (col == 3) col = 0;
    for (int p : pausesAfter)
      if (p == i + 1) {
        out += kPause;
        // A new line of three begins after a pause. With 91 entries the last pause falls behind
        // the first entry of a line, which has its three blanks already.
        col = 0;
      }
  }
  // The closing line end is written even for an empty list and after a pause.
  return out + "\n";
}

TEST_F(Bagtrim, ListingPauses) {
  struct Case {
    int entries;
    std::vector<int> pausesAfter;
  };
  // A pause follows every 69th entry, and one comes at the end when more than 20 were written
  // since. So 20 gives none and 21 gives one; 70 leaves 1 after the pause and 91 leaves 22, which
  // brings a second.
  const Case cases[] = {{0, {}}, {20, {}}, {21, {21}}, {69, {69}}, {70, {69}}, {91, {69, 91}}};
  for (const Case& c : cases) {
    std::string bytes;
    for (int i = 0; i < c.entries; ++i) bytes += Entry(1, 1, 1, i, 0);
    WriteCtl(bytes);
    std::string input = "2\n";
    // One empty line for each pause. With one too few, the pause would swallow the 0 meant for the
    // menu.
    for (std::size_t i = 0; i < c.pausesAfter.size(); ++i) input += "\n";
    const e2e::RunResult r = RunWith(input + "0\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner() + Turn() + "\n" + ListingOf(c.entries, c.pausesAfter) + Turn())
        << c.entries;
  }
}

TEST_F(Bagtrim, ListingsForOneBoardAndOneEcho) {
  WriteCtl(kSmall);
  // A colon separates net and node as well as a slash does. Board 007/007 has no entries and gives
  // just an empty line; the echo is listed across both boards.
  const e2e::RunResult r = RunWith("3\n12:45\n3\n7/7\n4\nE01/002\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + Turn() + " Net/node number = ? \n" +
                       "012/045<-E01/002 on 1395   012/045<-E01/007 on 9999   "
                       "012/045<-E03/001 on    0\n\n" +
                       Turn() + " Net/node number = ? \n\n" + Turn() + " E number = ? \n" +
                       "012/045<-E01/002 on 1395   020/001<-E01/002 on 1400   \n" + Turn());
  // The run ends with a save, so this also shows that listing marks nothing and that an unedited
  // table is written back byte for byte.
  EXPECT_EQ(Ctl(), kSmall);
}

}  // namespace
