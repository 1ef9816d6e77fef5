/*
 * Runs the whole program in-process through `onekey::Run`, with scratch drives, a stepping clock,
 * a scripted keyboard and fake UART registers in place of the machine. Tests script the caller or
 * the local keyboard first, then call `RunWith`, and compare three results: the exit code, the
 * bytes written to the port and the console text. Configuration and serial state live outside the
 * fixture, so it resets both before and after each test. The `PromptLine` tests need none of this
 * and check the argument parsing alone.
 */
#include "onekey/onekey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/ports.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"
#include "onekey/serial.h"
#include "onekey/tests/fakes.h"
#include "onekey/tests/usage_text.h"

namespace onekey {
namespace {

using namespace std::string_literals;
using testing::KeyConsole;
using testing::StepClock;

// The registers of COM1, which the fixture's CM=1 selects: line status is at base + 5, modem
// status at base + 6.
constexpr std::uint16_t kData = 0x3F8;
constexpr std::uint16_t kLsr = 0x3FD;
constexpr std::uint16_t kMsr = 0x3FE;

using onekey::testing::kUsage;

class RunTest : public ::testing::Test {
 protected:
  // The port starts healthy: 0xB0 is carrier, data set ready and clear to send, and 0x60 is an
  // empty transmitter with no received byte. A test that selects another port must set that port's
  // registers itself.
  RunTest() : clock(10, 0, 0, 10), console(clock) {
    drives.Write('C', "GT/gt.cnf",
                 "SM=C:\\GT\\MSGS\\\r\nDD=C:\\GT\\FILES\\\r\nLO=C:\\GT\\LOGS\\\r\n"
                 "MP=C:\\GT\\MSGS\\\r\nCM=1\r\nBB=C:\\GT\\BBS\\\r\nLN=0\r\nLR=C:\\GT\\\r\n");
    drives.Write('C', "GT/schedule.bbs", "NET=12\r\nNODE=45\r\n");
    drives.Write('C', "GT/gtmdir.bbs", "0 Net Mail ~C:\\GT\\NETMAIL\\ x\r\n");
    setenv("GTPATH", "C:\\GT", 1);
    host::ResetHostConfig();
    ResetSerial();
    ports.Set(kMsr, 0xB0);
    ports.Set(kLsr, 0x60);
    ports.Set(kData, 0);
  }
  // The environment variable and the two module states outlive the fixture, so they would leak
  // into the next test.
  ~RunTest() override {
    unsetenv("GTPATH");
    host::ResetHostConfig();
    ResetSerial();
  }
  // Turns a thrown `RunError` into the exit code and, unless it is a plain halt, puts its report
  // on the console, where tests can look for it.
  int RunWith(const std::vector<std::string>& args) {
    try {
      return onekey::Run(args);
    } catch (const dos::RunError& e) {
      if (!e.isHalt()) console.Write(e.Report() + "\n");
      return e.code();
    }
  }
  // Drops the addresses, so a test that cares which port was used must look at `ports.writes`.
  std::string Sent() const {
    std::string s;
    for (auto [address, value] : ports.writes) s.push_back(static_cast<char>(value));
    return s;
  }
  // Bit 0 of the line status (0x61 against 0x60) announces the byte from `atMs` until the data
  // register is read. Choose a time after the settling, about two seconds, or its reads swallow
  // the byte. `taken` is not reset here, so this works once per test.
  void CallerSends(std::uint8_t byte, long long atMs) {
    ports.OnRead(kLsr,
                 [this, atMs] { return std::uint8_t(clock.Ms() >= atMs && !taken ? 0x61 : 0x60); });
    ports.OnRead(kData, [this, byte, atMs] {
      if (clock.Ms() < atMs) return std::uint8_t{0};
      taken = true;
      return byte;
    });
  }

  dos::testing::ScratchDrives drives;
  // Must stay ahead of `console`, which is constructed from it.
  StepClock clock;
  KeyConsole console;
  dos::FakePorts ports;
  bool taken = false;
};

// The blank counts towards the 250: 249 letters and a blank fill the line, so the "b" is lost, and
// a 300-letter word leaves no room for its blank.
TEST(PromptLine, WordsEachFollowedByABlankAndCutAt250) {
  EXPECT_EQ(BuildPromptLine({"Do", "you", "agree"}), "Do you agree ");
  EXPECT_EQ(BuildPromptLine({"$x"}), "$x ");
  std::string longWord(300, 'w');
  EXPECT_EQ(BuildPromptLine({longWord}), std::string(250, 'w'));
  EXPECT_EQ(BuildPromptLine({std::string(249, 'a'), "b"}), std::string(249, 'a') + " ");
}

TEST(PromptLine, ModeFromTheFirstCharacter) {
  struct Case {
    const char* line;
    Mode mode;
  };
  for (Case c : {Case{"$ text ", Mode::TextOnly}, Case{"@file ", Mode::FileOnly},
                 Case{"!file ", Mode::FileThenKey}, Case{"Press ", Mode::PromptThenKey},
                 Case{" $x ", Mode::PromptThenKey}, Case{"# ", Mode::PromptThenKey}})
    EXPECT_EQ(ModeOf(c.line), c.mode) << c.line;
}

TEST(PromptLine, FileNameIsCharacters2To81WithoutTrailingBlanks) {
  EXPECT_EQ(TextFileName("@C:\\GT\\MENU.TXT "), "C:\\GT\\MENU.TXT");
  EXPECT_EQ(TextFileName("!menu.txt more words "), "menu.txt more words");
  EXPECT_EQ(TextFileName("@" + std::string(100, 'n')), std::string(80, 'n'));
  EXPECT_EQ(TextFileName("@ "), "");
}

TEST_F(RunTest, NoWordsShowsTheUsage) {
  EXPECT_EQ(RunWith({}), 204);
  EXPECT_EQ(console.output, kUsage);
  EXPECT_TRUE(ports.writes.empty());
}

// The configuration is read before the words are counted, so this gives 3 and not 204.
TEST_F(RunTest, BrokenConfigurationComesBeforeTheUsage) {
  unsetenv("GTPATH");
  EXPECT_EQ(RunWith({}), 3);
  EXPECT_NE(console.output.find(" error -- gtpath not found in envirment "), std::string::npos);
  EXPECT_EQ(console.output.find("to few items"), std::string::npos);
}

TEST_F(RunTest, ComPortOfTheConfiguration) {
  drives.Write('C', "GT/gt.cnf",
               "SM=C:\\GT\\MSGS\\\r\nDD=C:\\GT\\FILES\\\r\nLO=C:\\GT\\LOGS\\\r\n"
               "MP=C:\\GT\\MSGS\\\r\nCM=3\r\nBB=C:\\GT\\BBS\\\r\nLN=0\r\nLR=C:\\GT\\\r\n");
  ports.Set(0x2EE, 0xB0);
  ports.Set(0x2ED, 0x60);
  EXPECT_EQ(RunWith({"$hi"}), 0);
  ASSERT_FALSE(ports.writes.empty());
  for (auto [address, value] : ports.writes) EXPECT_EQ(address, 0x2E8);
}

TEST_F(RunTest, PromptThenCallersKey) {
  CallerSends('y', clock.Ms() + 5000);
  EXPECT_EQ(RunWith({"Do", "you", "agree"}), 89);
  EXPECT_EQ(Sent(), "\n\r\n\rDo you agree Y\n\r\n\r");
  EXPECT_EQ(console.output,
            "\n\n\r\n\rDo you agree Y\n\r\n\r\n all went well , exit at level 89\n");
}

// The byte is echoed unchanged, but its value, 233, is not the exit code.
TEST_F(RunTest, KeyAboveAsciiGives200) {
  CallerSends(0xE9, clock.Ms() + 5000);
  EXPECT_EQ(RunWith({"?"}), 200);
  EXPECT_EQ(Sent(), "\n\r\n\r? \xE9\n\r\n\r");
  EXPECT_NE(console.output.find(" all went well , exit at level 200\n"), std::string::npos);
}

// An extended key arrives as a NUL and a second code. The NUL is the key, hence level 0, and the
// "H" shows up nowhere.
TEST_F(RunTest, LocalFunctionKeyGivesZero) {
  console.Type(std::string("\0H", 2), clock.Ms() + 3000);
  EXPECT_EQ(RunWith({"Menu"}), 0);
  EXPECT_EQ(console.output, "\n\n\r\n\rMenu \0\n\r\n\r\n all went well , exit at level 0\n"s);
}

TEST_F(RunTest, TextOnlySendsTheDollarSignAndDoesNotWait) {
  EXPECT_EQ(RunWith({"$Goodbye", "now"}), 0);
  EXPECT_EQ(Sent(), "\n\r\n\r$Goodbye now ");
  EXPECT_EQ(console.output, "\n\n\r\n\r$Goodbye now ");
  EXPECT_EQ(console.statusQueries, 0);
}

TEST_F(RunTest, TextOnlyIsZeroEvenWhenThePortFails) {
  ports.Set(kLsr, 0x00);  // the transmitter never empties
  EXPECT_EQ(RunWith({"$x"}), 0);
  EXPECT_EQ(console.output, "\n\n\r\n\r$x  error port timed out \n");
}

// The first write takes the carrier away (0xB0 to 0x30). The message precedes the first line break
// of the prompt because a byte goes to the port before it is shown.
TEST_F(RunTest, PortFailureDuringThePromptGives202WithoutWaiting) {
  ports.OnWrite([this](std::uint16_t, std::uint8_t) { ports.Set(kMsr, 0x30); });
  EXPECT_EQ(RunWith({"Hi"}), 202);
  EXPECT_EQ(console.output,
            "\n error -- port status changed\n\n\r\n\rHi  error port timed out \n\n");
  EXPECT_EQ(console.statusQueries, 0);
}

TEST_F(RunTest, TimeOutGives202) {
  EXPECT_EQ(RunWith({"Hi"}), 202);
  EXPECT_EQ(console.output, "\n\n\r\n\rHi  error -- time out \n\n");
}

// The file is looked for before anything is sent. A bare "@" gives an empty name and counts as not
// found too.
TEST_F(RunTest, MissingFileGives205AndSendsNothing) {
  for (const char* word : {"@nofile.txt", "!nofile.txt", "@D:\\MENU.TXT", "@"}) {
    console.output.clear();
    EXPECT_EQ(RunWith({word}), 205) << word;
    EXPECT_EQ(console.output, "\n  error !!!  file not found \n") << word;
    EXPECT_TRUE(ports.writes.empty());
  }
}

TEST_F(RunTest, FileLinesEachAfterThreeLineBreaks) {
  drives.Write('C', "GT/MENU.TXT", "Main menu\r\n\r\nPick one\r\n");
  EXPECT_EQ(RunWith({"@C:\\GT\\menu.txt"}), 0);
  // The empty line is a single line break.
  const std::string expected = "\n\r\n\r\n\rMain menu\n\r\n\r\n\r\n\rPick one";
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(console.output, "\n" + expected);
}

TEST_F(RunTest, FileLineEndsAndBytesOfEveryKind) {
  // CR-only, LF-only and CR LF ends, an 8-bit and a NUL byte, a line cut
  // at 250 characters, a Ctrl-Z ending the text.
  std::string longLine(300, 'L');
  // The `s` suffix keeps the text beyond the NUL. After `\x1A` the next character must not be a
  // hex digit, or it would join the escape.
  drives.Write('C', "T.TXT", "one\rtwo\nth\xE9\0ee\r\n"s + longLine + "\nlast\x1Azzz");
  EXPECT_EQ(RunWith({"@t.txt"}), 0);
  const std::string expected = "\n\r\n\r\n\rone\n\r\n\r\n\rtwo\n\r\n\r\n\rth\xE9\0ee"s +
                               "\n\r\n\r\n\r" + std::string(250, 'L') + "\n\r\n\r\n\rlast";
  EXPECT_EQ(Sent(), expected);
}

// Unlike a prompt built from words, a file's line gets no blank at its end, so the echoed key
// follows the question mark directly.
TEST_F(RunTest, FileThenKey) {
  drives.Write('C', "ASK.TXT", "Continue?\n");
  console.Type("n", clock.Ms() + 2500);
  EXPECT_EQ(RunWith({"!ask.txt"}), 78);
  EXPECT_EQ(Sent(), "\n\r\n\r\n\rContinue?N\n\r\n\r");
  EXPECT_EQ(console.output,
            "\n\n\r\n\r\n\rContinue?N\n\r\n\r\n all went well , exit at level 78\n");
}

TEST_F(RunTest, AfterAFailureOnlyTheLineBreaksOfTheFileShow) {
  drives.Write('C', "ASK.TXT", "first\nsecond\nthird\n");
  int written = 0;
  ports.OnWrite([&](std::uint16_t, std::uint8_t) {
    // Three line breaks are six bytes, so the seventh is the "f". It is already out when the
    // status changes; "irst" reaches the console only, and the two later lines leave one line
    // break each.
    if (++written == 7) ports.Set(kMsr, 0x30);  // while "first" is sent
  });
  EXPECT_EQ(RunWith({"!ask.txt"}), 202);
  EXPECT_EQ(Sent(), "\n\r\n\r\n\rf");
  EXPECT_EQ(console.output,
            "\n\n\r\n\r\n\r error -- port status changed\nfirst error port timed out \n"
            "\n\r\n\r\n");
}

// A directory under that name is not a missing file: the failure surfaces as a `RunError` report
// instead of 205. The exact code is left open.
TEST_F(RunTest, UnreadableFileIsARunTimeError) {
  drives.MakeDir('C', "ADIR");
  int code = RunWith({"@adir"});
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 205);
  EXPECT_NE(console.output.find("Runtime error "), std::string::npos);
}

}  // namespace
}  // namespace onekey
