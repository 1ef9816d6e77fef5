/*
 * Checks the gate in-process, with a fake clock and a captured console in place of the real ones.
 * RunAt sets the time, runs the gate and returns its code, leaving the printed text in console_
 * for the test to compare. Some tests pin the full output, the table pins exit codes alone, and
 * ReadNumber is also tested directly for its 16-bit wrap.
 */
#include "tgate/tgate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/testing/fakes.h"
#include "tgate/test_texts.h"

namespace {

// The closing 37 fills the one field that no parameter letter selects, so it must never show in a
// result.
dos::DateTime At(int year, int month, int day, int dow, int hour, int minute, int second) {
  return dos::DateTime{year, month, day, dow, hour, minute, second, 37};
}

using tgate::testing::kBanner;
using tgate::testing::kUsage;

class TgateTest : public ::testing::Test {
 protected:
  int RunAt(const dos::DateTime& t, const std::vector<std::string>& args) {
    // The clock lives only for this call, so each run in a test can have its own time.
    dos::testing::FakeClock clock(t);
    // Cleared before the run, so a test that runs the gate twice compares only the latest output.
    console_.output.clear();
    return tgate::Run(args);
  }
  dos::testing::FakeConsole console_;
};

TEST_F(TgateTest, NoArgumentsShowsUsageAndExits200) {
  EXPECT_EQ(RunAt(At(1991, 3, 4, 1, 14, 5, 9), {}), 200);
  EXPECT_EQ(console_.output, kBanner + kUsage + " exit = 200 \n");
}

TEST_F(TgateTest, HourAloneIsPrintedAndReturned) {
  EXPECT_EQ(RunAt(At(1991, 3, 4, 1, 14, 5, 9), {"h"}), 14);
  EXPECT_EQ(console_.output, kBanner + "\n selected parameter value is 14 \n\n exit = 14 \n");
}

TEST_F(TgateTest, UnknownParameterAndControlLines) {
  EXPECT_EQ(RunAt(At(1991, 3, 4, 1, 14, 5, 9), {"H"}), 200);
  EXPECT_EQ(console_.output,
            kBanner +
                " parameter not recognized \n\n selected parameter value is 200 \n\n"
                " exit = 200 \n");
  // Unlike an unknown parameter, an unknown control keeps the selected value, so the hour 14 is
  // still returned.
  EXPECT_EQ(RunAt(At(1991, 3, 4, 1, 14, 5, 9), {"h", "x", "5"}), 14);
  EXPECT_EQ(console_.output, kBanner +
                                 "\n selected parameter value is 14 \n\n control not recognized \n"
                                 " exit = 14 \n");
}

// The subtraction of 1990 comes after the value line is written, so 1991 and 1 both appear.
TEST_F(TgateTest, YearAloneIsPrintedInFullAndReturnedFrom1990) {
  EXPECT_EQ(RunAt(At(1991, 3, 4, 1, 14, 5, 9), {"y"}), 1);
  EXPECT_EQ(console_.output, kBanner + "\n selected parameter value is 1991 \n\n exit = 1 \n");
}

TEST_F(TgateTest, YearBefore1990PrintsNegativeAndExitsWithLowByte) {
  EXPECT_EQ(RunAt(At(1985, 6, 1, 6, 0, 0, 0), {"y"}), 251);
  EXPECT_EQ(console_.output, kBanner + "\n selected parameter value is 1985 \n\n exit = -5 \n");
}

// name only labels the row when an expectation fails.
struct GateCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
};

TEST_F(TgateTest, ExitCodes) {
  // Monday 4 March 1991, 14:05:09.
  const dos::DateTime t = At(1991, 3, 4, 1, 14, 5, 9);
  // Some rows turn on a detail: 65550 wraps to 14 and so equals the hour, "abc" reads as 0 and 9 >
  // 0 holds, and "H" leaves 200 to be compared with 5. Where the control is unknown, empty or has
  // no number, the hour 14 itself comes back.
  const std::vector<GateCase> cases = {
      {"second", {"s"}, 9},
      {"minute", {"m"}, 5},
      {"day of month", {"d"}, 4},
      {"month", {"n"}, 3},
      {"day of week", {"w"}, 1},
      {"only the first letter counts", {"hour"}, 14},
      {"hour greater", {"h", "g", "12"}, 1},
      {"hour less", {"h", "l", "12"}, 0},
      {"hour equal", {"h", "e", "14"}, 1},
      {"hour not equal", {"h", "e", "15"}, 0},
      {"control word's first letter", {"h", "greater", "12"}, 1},
      {"control is lower case only", {"h", "G", "12"}, 14},
      {"control without number ignored", {"h", "g"}, 14},
      {"year compared in full", {"y", "e", "1991"}, 1},
      {"year not compared from 1990", {"y", "e", "1"}, 0},
      {"unknown parameter compares 200", {"H", "g", "5"}, 1},
      {"empty parameter", {""}, 200},
      {"empty control", {"h", "", "5"}, 14},
      {"number with blanks and sign", {"h", "g", "  +13"}, 1},
      {"negative number", {"m", "g", "-1"}, 1},
      {"number stops at non-digit", {"h", "e", "14abc"}, 1},
      {"text without digits is 0", {"s", "g", "abc"}, 1},
      {"number wraps to 16 bits", {"h", "e", "65550"}, 1},
      {"extra arguments ignored", {"h", "e", "14", "zz"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RunAt(t, c.args), c.exitCode) << c.name;
}

// One past either end of the 16-bit range comes out at the other end. The twenty nines are 10^20 -
// 1, and 10^20 is a multiple of 65536, so the low 16 bits are all ones: -1.
TEST(TgateReadNumber, KeepsLow16BitsSigned) {
  EXPECT_EQ(tgate::ReadNumber("12"), 12);
  EXPECT_EQ(tgate::ReadNumber(" \t-7x"), -7);
  EXPECT_EQ(tgate::ReadNumber("+"), 0);
  EXPECT_EQ(tgate::ReadNumber("--5"), 0);
  EXPECT_EQ(tgate::ReadNumber("32768"), -32768);
  EXPECT_EQ(tgate::ReadNumber("65536"), 0);
  EXPECT_EQ(tgate::ReadNumber("-32769"), 32767);
  EXPECT_EQ(tgate::ReadNumber("99999999999999999999"), -1);
}

}  // namespace
