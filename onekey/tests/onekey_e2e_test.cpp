// The built onekey on a temporary board, with the caller on a
// pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "caller_session.h"
#include "harness.h"
#include "onekey/tests/usage_text.h"

namespace {

using namespace std::string_literals;
using onekey_e2e::CallerSession;
using onekey_e2e::Local;
using onekey_e2e::SessionOptions;
using onekey_e2e::SessionResult;

// Sixty-fold: the 60-second wait takes one second, the settling of the
// port a few tens of milliseconds.
const char* const kFast = "2026-01-01 10:00:00 x60";
// Tenfold, for waits that the test ends: once the wait has begun, six
// seconds are left for the key, plenty on a loaded machine.
const char* const kKeyTime = "2026-01-01 10:00:00 x10";

using onekey::testing::kUsage;

class OnekeyE2E : public ::testing::Test {
 protected:
  OnekeyE2E() { tree.MakeStandardHost(); }
  e2e::BoardTree tree;
};

TEST_F(OnekeyE2E, PromptThenTheCallersKeyUpperCased) {
  CallerSession s(tree,
                  {.args = {"Do", "you", "agree"}, .local = Local::Terminal, .fakeTime = kKeyTime});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.CallerTypes("y");
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 89);
  EXPECT_EQ(s.caller, "\n\r\n\rDo you agree Y\n\r\n\r");
  EXPECT_EQ(s.out, "\n\n\r\n\rDo you agree Y\n\r\n\r\n all went well , exit at level 89\n");
  EXPECT_EQ(s.err, "");
}

TEST_F(OnekeyE2E, KeysThatComeTogetherCountFromTheFirst) {
  // A caller's terminal sends an arrow key as one escape sequence, a telnet
  // client a whole line; on the wire they come one byte after the other, so
  // the first is the key.
  struct Case {
    std::string burst;
    int code;
    std::string echo;
  };
  for (const Case& c : {Case{"y\r\n", 89, "Y"}, Case{"\x1b[A", 27, "\x1b"}, Case{"no", 78, "N"}}) {
    CallerSession s(tree, {.args = {"Go"}, .local = Local::Terminal, .fakeTime = kKeyTime});
    ASSERT_TRUE(s.AwaitKeyWait());
    s.CallerTypes(c.burst);
    SessionResult r = s.Finish();
    EXPECT_EQ(r.exitCode, c.code) << c.burst;
    EXPECT_EQ(s.caller, "\n\r\n\rGo " + c.echo + "\n\r\n\r") << c.burst;
  }
}

TEST_F(OnekeyE2E, ByteAbove127Gives200) {
  CallerSession s(tree, {.args = {"Pick"}, .local = Local::Terminal, .fakeTime = kKeyTime});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.CallerTypes("\xE9");
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(s.caller, "\n\r\n\rPick \xE9\n\r\n\r");
  EXPECT_EQ(s.out, "\n\n\r\n\rPick \xE9\n\r\n\r\n all went well , exit at level 200\n");
}

TEST_F(OnekeyE2E, CallersEarlyByteIsDroppedByTheSettling) {
  CallerSession s(
      tree,
      {.args = {"Again"}, .local = Local::Terminal, .fakeTime = kKeyTime, .callerEarly = "a"});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.CallerTypes("b");
  EXPECT_EQ(s.Finish().exitCode, 'B');
  EXPECT_EQ(s.caller, "\n\r\n\rAgain B\n\r\n\r");
}

TEST_F(OnekeyE2E, CallersLongTypeAheadIsDroppedByTheSettling) {
  // Thousands of bytes typed ahead: all gone by the end of the settling.
  CallerSession s(tree, {.args = {"Again"},
                         .local = Local::Terminal,
                         .fakeTime = kKeyTime,
                         .callerEarly = std::string(3000, 'a')});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.CallerTypes("b");
  EXPECT_EQ(s.Finish().exitCode, 'B');
  EXPECT_EQ(s.caller, "\n\r\n\rAgain B\n\r\n\r");
}

TEST_F(OnekeyE2E, LocalKeyBeatsTheCallersEarlyByte) {
  CallerSession s(tree, {.args = {"Menu"},
                         .local = Local::Pipe,
                         .localInput = "q",
                         .fakeTime = kFast,
                         .callerEarly = "a"});
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 81);
  EXPECT_EQ(s.caller, "\n\r\n\rMenu Q\n\r\n\r");
  EXPECT_EQ(s.out, "\n\n\r\n\rMenu Q\n\r\n\r\n all went well , exit at level 81\n");
}

TEST_F(OnekeyE2E, TextOnlyDoesNotWait) {
  CallerSession s(tree, {.args = {"$Goodbye", "caller"}});
  SessionResult r = s.Finish(20000);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(s.caller, "\n\r\n\r$Goodbye caller ");
  EXPECT_EQ(s.out, "\n\n\r\n\r$Goodbye caller ");
}

TEST_F(OnekeyE2E, FileOnlyWithLineEndsAndBytesOfEveryKind) {
  // CR-only, LF-only and CR LF ends, an empty line, 8-bit and NUL bytes, a
  // line cut at 250 characters, a Ctrl-Z ending the text.
  tree.WriteFile('C', "GT\\BULL.TXT",
                 "one\rtwo\n\nth\xE9\0ee\r\n"s + std::string(300, 'L') + "\nlast\x1Agone");
  CallerSession s(tree, {.args = {"@C:\\GT\\bull.txt"}});
  SessionResult r = s.Finish(20000);
  EXPECT_EQ(r.exitCode, 0);
  const std::string text = "\n\r\n\r\n\rone\n\r\n\r\n\rtwo\n\r\n\r\n\r\n\rth\xE9\0ee"s +
                           "\n\r\n\r\n\r" + std::string(250, 'L') + "\n\r\n\r\n\rlast";
  EXPECT_EQ(s.caller, text);
  EXPECT_EQ(s.out, "\n" + text);
}

TEST_F(OnekeyE2E, FileThenKey) {
  tree.WriteFile('C', "ASK.TXT", "Read new mail?\r\n");
  CallerSession s(tree, {.args = {"!ask.txt"}, .local = Local::Terminal, .fakeTime = kKeyTime});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.CallerTypes("n");
  EXPECT_EQ(s.Finish().exitCode, 78);
  EXPECT_EQ(s.caller, "\n\r\n\r\n\rRead new mail?N\n\r\n\r");
}

TEST_F(OnekeyE2E, MissingFileGives205) {
  CallerSession s(tree, {.args = {"!nothere.txt"}});
  EXPECT_EQ(s.Finish(20000).exitCode, 205);
  EXPECT_EQ(s.out, "\n  error !!!  file not found \n");
  EXPECT_EQ(s.caller, "");
}

TEST_F(OnekeyE2E, FunctionKeyOnTheLocalTerminalGivesZero) {
  CallerSession s(tree, {.args = {"Menu"}, .local = Local::Terminal, .fakeTime = kKeyTime});
  unsigned before = s.LocalModeFlags();
  ASSERT_EQ(before, static_cast<unsigned>(ICANON | ECHO));
  ASSERT_TRUE(s.AwaitCaller("Menu "));
  ASSERT_TRUE(s.AwaitKeyWait());  // no line editing, no echo while waiting
  s.LocalTypes("\x1b[A");
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(s.caller, "\n\r\n\rMenu \0\n\r\n\r"s);
  EXPECT_EQ(s.out, "\n\n\r\n\rMenu \0\n\r\n\r\n all went well , exit at level 0\n"s);
  EXPECT_EQ(s.LocalModeFlags(), before);
}

TEST_F(OnekeyE2E, LocalTerminalIsRestoredWhenASignalEndsTheWait) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    CallerSession s(tree, {.args = {"Wait"}, .local = Local::Terminal, .fakeTime = kKeyTime});
    unsigned before = s.LocalModeFlags();
    ASSERT_TRUE(s.AwaitCaller("Wait "));
    ASSERT_TRUE(s.AwaitKeyWait()) << sig;
    s.Signal(sig);
    SessionResult r = s.Finish();
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(s.LocalModeFlags(), before) << sig;
  }
}

TEST_F(OnekeyE2E, NoKeyWithinSixtySeconds) {
  CallerSession s(tree, {.args = {"Hello?"}, .fakeTime = kFast});
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 202);
  EXPECT_EQ(s.out, "\n\n\r\n\rHello?  error -- time out \n\n");
  EXPECT_EQ(s.caller, "\n\r\n\rHello? ");
  EXPECT_LT(r.wallSeconds, 30);
}

TEST_F(OnekeyE2E, CallerHangsUpWhileWaiting) {
  CallerSession s(tree,
                  {.args = {"Still", "there?"}, .local = Local::Terminal, .fakeTime = kKeyTime});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.HangUp();
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 202);
  EXPECT_EQ(s.out, "\n\n\r\n\rStill there?  error -- carrier dropped \n\n");
}

TEST_F(OnekeyE2E, CallerHangsUpWhileTextIsSent) {
  // The line takes nothing, so the program is still at the first byte (for
  // some seconds) when the caller goes: the rest of the text is shown on the
  // console only.
  CallerSession s(tree, {.args = {"Hello", "there"}, .stopLineOutput = true});
  ASSERT_TRUE(s.AwaitLineOpened());
  s.Pump(1000);
  s.HangUp();
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 202);
  EXPECT_EQ(s.out,
            "\n error -- port status changed\n\n\r\n\rHello there  error port timed out \n\n");
}

TEST_F(OnekeyE2E, LineThatTakesNoBytes) {
  CallerSession s(tree, {.args = {"Hi"}, .stopLineOutput = true});
  // A few seconds alone; a sanitizer build sharing two cores with a whole
  // test run takes half a minute and more.
  SessionResult r = s.Finish(180000);
  EXPECT_EQ(r.exitCode, 202);
  EXPECT_EQ(s.out, "\n\n\r\n\rHi  error port timed out \n\n");
  EXPECT_LT(r.wallSeconds, 150);
  // Four million polls of a busy transmitter pause as they go: no spinning core.
  EXPECT_LT(r.cpuSeconds, 0.8 * r.wallSeconds) << r.cpuSeconds << " of " << r.wallSeconds;
}

TEST_F(OnekeyE2E, FileOnlyAfterTheLineFailedStillEndsWithZero) {
  tree.WriteFile('C', "BULL.TXT", "first\r\nsecond\r\n");
  CallerSession s(tree, {.args = {"@bull.txt"}, .stopLineOutput = true});
  SessionResult r = s.Finish(180000);
  EXPECT_EQ(r.exitCode, 0);
  // The first line break times out: the lines are still read, but only
  // their line breaks show.
  EXPECT_EQ(s.out, "\n\n\r\n\r");
}

TEST_F(OnekeyE2E, CallerWhoFloodsBytes) {
  CallerSession s(tree, {.args = {"Go"}, .fakeTime = kFast, .callerFloods = true});
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 'Z');
  EXPECT_EQ(s.caller, "\n\r\n\rGo Z\n\r\n\r");
  EXPECT_EQ(s.out, "\n\n\r\n\rGo Z\n\r\n\r\n all went well , exit at level 90\n");
}

TEST_F(OnekeyE2E, PortWithoutAUartWaitsForTheLocalKey) {
  std::string file = tree.PathOf('C', "GT\\plain.dat");
  tree.WriteFile('C', "GT\\plain.dat", "keep");
  struct Case {
    std::string device;  // DOS_COM1; empty: unset
    bool warned;
  };
  for (const Case& c : {Case{tree.Root() + "/no-such-device", true}, Case{tree.Root(), true},
                        Case{file, true}, Case{"", false}}) {
    SessionOptions o{.args = {"Hi"}, .local = Local::Pipe, .localInput = "x", .fakeTime = kFast};
    o.env["DOS_COM1"] = c.device;
    CallerSession s(tree, o);
    SessionResult r = s.Finish();
    EXPECT_EQ(r.exitCode, 88) << c.device;
    EXPECT_EQ(s.out, "\n\n\r\n\rHi X\n\r\n\r\n all went well , exit at level 88\n") << c.device;
    EXPECT_EQ(s.err.find("no UART") != std::string::npos, c.warned) << s.err;
  }
  EXPECT_EQ(tree.ReadFile('C', "GT\\plain.dat"), "keep");
}

TEST_F(OnekeyE2E, ComPortOfGtCnfWithoutItsDevice) {
  std::string cnf = e2e::StandardGtCnf();
  cnf.replace(cnf.find("CM=1"), 4, "CM=2");
  tree.WriteFile('C', "GT\\gt.cnf", cnf);
  CallerSession s(tree,
                  {.args = {"Hi"}, .local = Local::Pipe, .localInput = "7", .fakeTime = kFast});
  EXPECT_EQ(s.Finish().exitCode, '7');
  EXPECT_EQ(s.caller, "");  // COM1's line is not used
}

TEST_F(OnekeyE2E, WaitingKeepsNoCoreBusyAndSeesTheKeyAtOnce) {
  CallerSession s(tree, {.args = {"Hi"}, .local = Local::Terminal});
  ASSERT_TRUE(s.AwaitKeyWait());
  s.Pump(2000);
  auto typed = std::chrono::steady_clock::now();
  s.CallerTypes("k");
  ASSERT_TRUE(s.AwaitCaller("K\n\r\n\r"));
  double latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
  SessionResult r = s.Finish();
  EXPECT_EQ(r.exitCode, 'K');
  EXPECT_GT(r.wallSeconds, 3);
  // Generous bounds: a sanitizer build on a loaded machine.
  EXPECT_LT(r.cpuSeconds, 0.3 * r.wallSeconds) << r.cpuSeconds << " of " << r.wallSeconds;
  EXPECT_LT(latency, 0.5);
}

TEST_F(OnekeyE2E, UsageAndConfigurationFaults) {
  e2e::RunResult usage = e2e::Run(tree, "onekey");
  EXPECT_EQ(usage.exitCode, 204);
  EXPECT_EQ(usage.out, kUsage);

  e2e::RunOptions noGtPath;
  noGtPath.unsetEnv = {"GTPATH"};
  e2e::RunResult noHost = e2e::Run(tree, "onekey", noGtPath);
  EXPECT_EQ(noHost.exitCode, 3);
  EXPECT_EQ(noHost.out.find(" error -- gtpath not found in envirment \n"), 0u);
  EXPECT_EQ(noHost.out.find("to few items"), std::string::npos);

  std::string cnf = e2e::StandardGtCnf();
  cnf.replace(cnf.find("CM=1"), 4, "CM=5");
  tree.WriteFile('C', "GT\\gt.cnf", cnf);
  e2e::RunOptions prompt;
  prompt.args = {"Hi"};
  e2e::RunResult badPort = e2e::Run(tree, "onekey", prompt);
  EXPECT_EQ(badPort.exitCode, 3);
  EXPECT_NE(badPort.out.find(" Com. port number not found \n"), std::string::npos);
}

}  // namespace
