// tgate against the system clock as libfaketime sets it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "tgate/test_texts.h"

namespace {

using tgate::testing::kBanner;
using tgate::testing::kUsage;

// The exit line is left to the rows, since the same value may be returned as it is or only
// compared.
std::string Selected(const std::string& value) {
  return "\n selected parameter value is " + value + " \n\n";
}

// One run with the text and status it must give. Rows that leave out the last two fields get
// nullptr, and the loop then sets no variable for them. The text holds the number as printed and
// exitCode what the process hands back, so a printed -5 stands beside 251 (256 - 5).
struct GateCase {
  const char* time;
  std::vector<std::string> args;
  std::string out;  // after the banner
  int exitCode;
  const char* yearShift = nullptr;
  const char* date = nullptr;  // DOS_DATE
};

// A control counts only with a number behind it: at 14:05 "h g 12" gives 1, while "h g" gives the
// hour. The year is compared in full, so "y e 1991" holds, but is returned as its distance from
// 1990. An unknown letter selects 200, which still goes through the comparison: 200 is greater
// than 5, so the exit is 1.
TEST(TgateE2e, EdgeCases) {
  const std::vector<GateCase> cases = {
      {"1991-03-04 14:05:09", {"h"}, Selected("14") + " exit = 14 \n", 14},
      {"1991-03-04 14:05:09", {"h", "g", "12"}, Selected("14") + " exit = 1 \n", 1},
      {"1991-03-04 14:05:09", {"h", "l", "12"}, Selected("14") + " exit = 0 \n", 0},
      {"1991-03-04 14:05:09", {"h", "e", "14"}, Selected("14") + " exit = 1 \n", 1},
      {"1991-03-04 14:05:09", {"h", "g"}, Selected("14") + " exit = 14 \n", 14},
      {"1991-03-04 14:05:09",
       {"h", "x", "5"},
       Selected("14") + " control not recognized \n exit = 14 \n",
       14},
      {"1991-03-04 14:05:09",
       {"H"},
       " parameter not recognized \n" + Selected("200") + " exit = 200 \n",
       200},
      {"1991-03-04 14:05:09",
       {"H", "g", "5"},
       " parameter not recognized \n" + Selected("200") + " exit = 1 \n",
       1},
      {"1991-03-04 14:05:09", {"y"}, Selected("1991") + " exit = 1 \n", 1},
      {"1991-03-04 14:05:09", {"y", "e", "1991"}, Selected("1991") + " exit = 1 \n", 1},
      {"1991-03-04 14:05:09", {"y", "e", "1"}, Selected("1991") + " exit = 0 \n", 0},
      {"1991-03-04 14:05:09", {"s"}, Selected("9") + " exit = 9 \n", 9},
      {"1991-03-04 14:05:09", {"m"}, Selected("5") + " exit = 5 \n", 5},
      {"1991-03-04 14:05:09", {"d"}, Selected("4") + " exit = 4 \n", 4},
      {"1991-03-04 14:05:09", {"n"}, Selected("3") + " exit = 3 \n", 3},
      {"1991-03-04 14:05:09", {"w"}, Selected("1") + " exit = 1 \n", 1},
      {"1991-03-10 00:00:00", {"w", "e", "0"}, Selected("0") + " exit = 1 \n", 1},  // Sunday
      {"1985-06-01 08:00:00", {"y"}, Selected("1985") + " exit = -5 \n", 251},
      {"2026-12-22 01:30:00", {"y"}, Selected("2026") + " exit = 36 \n", 36},
      // 2280 - 1990 = 290: the exit code keeps the low eight bits.
      {"2280-01-01 00:00:00", {"y"}, Selected("2280") + " exit = 290 \n", 34},
      {"2019-03-04 14:05:09", {"y"}, Selected("1991") + " exit = 1 \n", 1, "-28"},
      {"2019-03-04 14:05:09", {"w"}, Selected("1") + " exit = 1 \n", 1, "-28"},
      // DOS_DATE moves the date and its weekday, never the time of day.
      {"2027-01-02 14:05:09", {"d"}, Selected("17") + " exit = 17 \n", 17, nullptr, "2009-12-17"},
      {"2027-01-02 14:05:09", {"w"}, Selected("4") + " exit = 4 \n", 4, nullptr, "2009-12-17"},
      {"2027-01-02 14:05:09", {"h"}, Selected("14") + " exit = 14 \n", 14, nullptr, "2009-12-17"},
      {"2027-01-02 14:05:09", {"y"}, Selected("1981") + " exit = -9 \n", 247, "-28", "2009-12-17"},
  };
  for (const auto& c : cases) {
    e2e::BoardTree tree;
    e2e::RunOptions o;
    o.args = c.args;
    o.fakeTime = c.time;
    o.stoppedClock = true;  // the second read is the second given
    // Both settings can meet in one row: 2009-12-17 is shifted as well, to 1981, and 1981 - 1990 =
    // -9 leaves as 247. A shift of 28 years keeps the weekday, so 4 March is a Monday in 2019 and
    // in 1991.
    if (c.yearShift) o.env["DOS_YEAR_SHIFT"] = c.yearShift;
    if (c.date) o.env["DOS_DATE"] = c.date;
    auto r = e2e::Run(tree, "tgate", o);
    std::string what = std::string(c.time) + " " + (c.args.empty() ? "" : c.args[0]) +
                       (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.out, kBanner + c.out) << what;
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
  }
}

// The exit code is the 200 of an unknown letter, so the text tells the two apart. No time is set,
// as nothing printed here depends on the clock.
TEST(TgateE2e, UsageWithoutArguments) {
  e2e::BoardTree tree;
  auto r = e2e::Run(tree, "tgate");
  EXPECT_EQ(r.out, kBanner + kUsage + " exit = 200 \n");
  EXPECT_EQ(r.exitCode, 200);
}

// Either setting of the date, given a value it does not take, stops the
// program before anything else with one line naming it.
TEST(TgateE2e, BadDateSettingsAreConfigurationFaults) {
  // 2009 is no leap year: the second value has the right shape and fails on the calendar alone.
  const std::pair<const char*, const char*> cases[] = {
      {"DOS_YEAR_SHIFT", "100"},
      {"DOS_DATE", "2009-02-29"},
  };
  for (const auto& [name, value] : cases) {
    e2e::BoardTree tree;
    e2e::RunOptions o;
    o.args = {"h"};
    o.env[name] = value;
    auto r = e2e::Run(tree, "tgate", o);
    EXPECT_EQ(r.exitCode, 3) << name;
    // Position 0 means that not even the banner came before the line. The exit code alone would
    // not show the fault, because "h" at three o'clock also returns 3.
    EXPECT_EQ(r.out.find(std::string(" ") + name + " must be "), 0u) << r.out;
  }
  e2e::BoardTree tree;
  e2e::RunOptions o;
  o.args = {"h"};
  o.env["DOS_DATE"] = "2009-02-29";
  EXPECT_EQ(e2e::Run(tree, "tgate", o).out,
            " DOS_DATE must be a date YYYY-MM-DD from 1980-01-01 to 2107-12-31 \n");
}

}  // namespace
