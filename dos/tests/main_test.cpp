/*
 * Checks the wrappers that run a program's body and turn its end into an exit code: an error gives
 * its report and code, a halt its code, and a plain return its low eight bits. They also check
 * DOS_YEAR_SHIFT before the body runs. Some tests put pipes in place of descriptors 1 and 2, which
 * the whole process shares, so these are saved first and put back before the results are checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/main.h"
#include "dos/testing/fakes.h"

namespace {

TEST(GuardedMain, RunTimeErrorPrintsItsLineAndExitsWithItsCode) {
  dos::testing::FakeConsole con;
  int code = dos::GuardedMain([]() -> int { dos::RuntimeError(2, "LoadConsolidation"); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(con.output, "Runtime error 2 at LoadConsolidation.\n");
}

TEST(GuardedMain, HaltKeepsItsTextAndCode) {
  dos::testing::FakeConsole con;
  int code = dos::GuardedMain([]() -> int {
    dos::WriteLn(" halted ");
    dos::Halt(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(con.output, " halted \n");
}

TEST(GuardedMain, ExitCodeIsTheLowEightBits) {
  dos::testing::FakeConsole con;
  // In eight bits -5 is 256 - 5 = 251.
  EXPECT_EQ(dos::GuardedMain([] { return -5; }), 251);
  EXPECT_EQ(dos::GuardedMain([] { return 200; }), 200);
}

TEST(GuardedMain, BadYearShiftStopsBeforeTheProgram) {
  dos::testing::FakeConsole con;
  setenv("DOS_YEAR_SHIFT", "abc", 1);
  dos::ResetYearShift();
  bool ran = false;
  int code = dos::GuardedMain([&] {
    ran = true;
    return 0;
  });
  unsetenv("DOS_YEAR_SHIFT");
  dos::ResetYearShift();
  EXPECT_FALSE(ran);
  EXPECT_EQ(code, 3);
  EXPECT_NE(con.output.find("DOS_YEAR_SHIFT"), std::string::npos);
}

}  // namespace

namespace {

TEST(GuardedMain, AClosedConsoleDoesNotStopTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the reading end closed, a write to descriptor 1 fails, and by default raises SIGPIPE,
  // which would end the process.
  close(fds[0]);
  int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  bool finished = false;
  int code = dos::GuardedMain([&] {
    dos::WriteLn("nobody reads this");
    // Forces the text out while the guarded body still runs, so the failed write falls inside it.
    dos::FlushConsole();
    finished = true;
    return 0;
  });
  dup2(saved, 1);
  close(saved);
  EXPECT_TRUE(finished);
  EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

TEST(GuardedToolMain, ReportsOnStandardError) {
  dos::testing::FakeConsole con;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int saved = dup(2);
  dup2(fds[1], 2);
  close(fds[1]);
  int code = dos::GuardedToolMain([]() -> int { dos::RuntimeError(2, "ReadArchive"); });
  setenv("DOS_YEAR_SHIFT", "x", 1);
  dos::ResetYearShift();
  int shiftCode = dos::GuardedToolMain([] { return 0; });
  unsetenv("DOS_YEAR_SHIFT");
  dos::ResetYearShift();
  // This also closes the pipe's last writing end, so the read below cannot wait for ever even when
  // nothing was written.
  dup2(saved, 2);
  close(saved);
  char buf[256];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(shiftCode, 3);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
            "Runtime error 2 at ReadArchive.\n"
            " DOS_YEAR_SHIFT must be a whole number from -99 to 99 \n");
  EXPECT_EQ(con.output, "");
  // The console in place before the calls is in place again after them.
  EXPECT_EQ(&dos::TheConsole(), &con);
}

}  // namespace

namespace {

// Outside the test because CountUsage is a plain function and captures nothing.
int usageShown = 0;
void CountUsage() { ++usageShown; }

// Only --help or --version, alone and spelt so, are answered; anything else
// is the program's own command line.
TEST(AnswerHelpOrVersion, OnlyTheOneArgumentAsSpelt) {
  dos::testing::FakeConsole con;
  const dos::ProgramInfo program{"opnote", CountUsage};
  struct Case {
    std::vector<std::string> args;
    bool answered;
    const char* out;
  };
  const Case cases[] = {
      {{"--help"}, true, ""},
      {{"--version"}, true, "opnote " SUITE_VERSION "\n"},
      {{}, false, ""},
      {{"-h"}, false, ""},
      {{"--HELP"}, false, ""},
      {{"--help", "x"}, false, ""},
      {{"x", "--version"}, false, ""},
  };
  for (const Case& c : cases) {
    usageShown = 0;
    con.output.clear();
    EXPECT_EQ(dos::AnswerHelpOrVersion(program, c.args), c.answered) << c.args.size();
    // One usage text for --help alone; the other rows, --version among them, expect none.
    EXPECT_EQ(usageShown, c.args == std::vector<std::string>{"--help"} ? 1 : 0);
    EXPECT_EQ(con.output, c.out);
  }
}

}  // namespace
