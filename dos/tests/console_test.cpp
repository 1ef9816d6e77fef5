/*
 * Drives the console's reading and writing calls through a FakeConsole, which feeds them a fixed
 * input and gathers their output. Answers are taken a line at a time from that shared input, so
 * the order of the calls in a test decides which line a call sees.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include "dos/error.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::FakeConsole;

TEST(Console, OneCharacterAnswers) {
  // Three lines: of the first the 'y' is taken and the rest dropped, the empty one reads as 13,
  // and the CR before the last LF is no answer of its own.
  FakeConsole con("yes please\n\nN\r\n");
  EXPECT_EQ(dos::ReadAnswerChar(), 'y');
  EXPECT_EQ(dos::ReadAnswerChar(), 13);  // Enter alone
  EXPECT_EQ(dos::ReadAnswerChar(), 'N');
  EXPECT_FALSE(dos::InputEnded());
  EXPECT_EQ(dos::ReadAnswerChar(), 26);  // end of input
  EXPECT_TRUE(dos::InputEnded());
}

TEST(Console, WholeNumbers) {
  struct Case {
    const char* line;
    long value;
    int error;
  } cases[] = {
      {"12", 12, 0},     {"  -7 ", -7, 0}, {"+3", 3, 0},  {"", 0, 106},
      {"12a", 0, 106},   {"1 2", 0, 106},  {"-", 0, 106}, {"99999999999", 0, 106},
      {"\t42\t", 42, 0}, {"0x10", 0, 106},
  };
  for (const auto& c : cases) {
    FakeConsole con(std::string(c.line) + "\n");
    long got = 0;
    int err = ErrorCodeOf([&] { got = dos::ReadWholeNumber("Ask"); });
    EXPECT_EQ(err, c.error) << c.line;
    if (!c.error) {
      EXPECT_EQ(got, c.value) << c.line;
    }
  }
  // No line at all is error 100, while the empty line above is a bad number, 106.
  FakeConsole ended("");
  EXPECT_EQ(ErrorCodeOf([] { dos::ReadWholeNumber("Ask"); }), 100);
}

TEST(Console, LinesAreCutAndEndOfInputReadsEmpty) {
  FakeConsole con("abcdefgh\nlast");
  EXPECT_EQ(dos::ReadLn(3), "abc");
  EXPECT_EQ(dos::ReadLn(), "last");  // no LF at the end of the input
  // The flag turns true with the read that finds nothing, not with the one that takes the last
  // bytes.
  EXPECT_FALSE(dos::InputEnded());
  EXPECT_EQ(dos::ReadLn(), "");
  EXPECT_TRUE(dos::InputEnded());
  EXPECT_EQ(ErrorCodeOf([] { dos::StopIfInputEnded("Menu"); }), 100);
}

TEST(Console, YesMeansFirstCharacterY) {
  FakeConsole con("Yes\nyup\nno\n\n");
  EXPECT_TRUE(dos::ReadYes());
  EXPECT_TRUE(dos::ReadYes());
  EXPECT_FALSE(dos::ReadYes());
  EXPECT_FALSE(dos::ReadYes());
  EXPECT_FALSE(dos::ReadYes());
}

TEST(Console, OutputIsKeptByteForByte) {
  FakeConsole con;
  dos::Write(" a ");
  dos::WriteLn("\xE9\x01");
  dos::WriteLn();
  EXPECT_EQ(con.output, " a \xE9\x01\n\n");
}

}  // namespace
