/*
 * Tests the parsing of limits, the filling of the table and the drive check in process, with fakes
 * for the console and the disk so that free bytes and output are exact. The drive tests take the
 * program's own path: ReadLimits fills a table from words, CheckDrives holds it against
 * disk_.free, and the printed text is compared whole. A halt arrives as a thrown dos::RunError;
 * HaltCode turns it into its exit code, so a test can go on to look at what was printed before it.
 */
#include "dskwarn/dskwarn.h"

#include <gtest/gtest.h>

#include "dos/error.h"
#include "dos/testing/fakes.h"

namespace dskwarn {
namespace {

class DskwarnTest : public ::testing::Test {
 protected:
  // The exit code of a halt thrown by f, or -1 when f returned.
  template <typename F>
  int HaltCode(F f) {
    try {
      f();
    } catch (const dos::RunError& e) {
      // Tells a halt from another run error that happens to carry the same code.
      EXPECT_TRUE(e.isHalt());
      return e.code();
    }
    // Matches none of the expected codes, so a halt that does not come fails the test.
    return -1;
  }
  dos::testing::FakeConsole console_;
  dos::testing::FakeDiskQuery disk_;
};

TEST(ReadLimitTest, WholeNumbersOfTwentyCharacters) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> limit;
  };
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int and
  // the minus is applied only after the literal.
  const Case cases[] = {
      {"500", 500},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"\xE9", std::nullopt},
      // Only the first 20 characters are read: the tail is never seen.
      {"00000000000000000012xyz", 12},
      {"000000000000000000001", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLimit(c.text), c.limit) << c.text;
}

TEST_F(DskwarnTest, LimitsFillTheTableInDriveOrder) {
  LimitTable limits("test");
  EXPECT_EQ(ReadLimits({"0", "500", "-3"}, limits), 3u);
  EXPECT_EQ(limits(1), 0);
  EXPECT_EQ(limits(2), 500);
  // Negative limits are stored as read; it is CheckDrives that skips them.
  EXPECT_EQ(limits(3), -3);
  EXPECT_EQ(console_.output, "");
}

TEST_F(DskwarnTest, BadParameterStopsBeforeAnyDrive) {
  LimitTable limits("test");
  EXPECT_EQ(HaltCode([&] { ReadLimits({"500", "lots", "300"}, limits); }), 2);
  EXPECT_EQ(console_.output, "parameter lots not recognized \n");
}

TEST_F(DskwarnTest, BadParameterIsShownCutToTwentyCharacters) {
  LimitTable limits("test");
  EXPECT_EQ(HaltCode([&] { ReadLimits({"abcdefghijklmnopqrstuvwxyz"}, limits); }), 2);
  EXPECT_EQ(console_.output, "parameter abcdefghijklmnopqrst not recognized \n");
}

TEST_F(DskwarnTest, ThirtyLimitsFitAndAThirtyFirstIsRefused) {
  LimitTable limits("test");
  std::vector<std::string> params(30, "0");
  EXPECT_EQ(ReadLimits(params, limits), 30u);
  params.push_back("100");
  // Each call counts from the start again, so the used table is simply filled anew until the 31st
  // parameter.
  EXPECT_EQ(HaltCode([&] { ReadLimits(params, limits); }), 2);
  EXPECT_EQ(console_.output, "parameter 100 not recognized \n");
}

TEST_F(DskwarnTest, CheckPrintsCheckedDrivesAndFlagsThoseAtOrBelowTheirLimit) {
  // D: has 1023 bytes more than 500 K, which round down to 500. That equals its limit and raises
  // the alarm, while the 501 K of E: do not.
  disk_.free = {{'C', 1000 * 1024}, {'D', 500 * 1024 + 1023}, {'E', 501 * 1024}};
  LimitTable limits("test");
  const std::size_t count = ReadLimits({"0", "500", "500"}, limits);
  CheckTable checks("test");
  std::size_t checked = 0;
  EXPECT_FALSE(CheckDrives(limits, count, checks, checked));
  EXPECT_EQ(console_.output,
            " disk D: has 500 k-bytes free ( alarm at 500 ) \n"
            " disk E: has 501 k-bytes free ( alarm at 500 ) \n");
  // C: has limit 0 and takes no row, so D: comes first.
  ASSERT_EQ(checked, 2u);
  EXPECT_EQ(checks(1).letter, 'D');
  EXPECT_FALSE(checks(1).enoughSpace);
  EXPECT_EQ(checks(2).letter, 'E');
  EXPECT_TRUE(checks(2).enoughSpace);
}

TEST_F(DskwarnTest, AllAboveTheirLimitsIsAllOk) {
  // D: is full and would be in alarm if its limit of -1 did not switch the check off.
  disk_.free = {{'C', 2048}, {'D', 0}};
  LimitTable limits("test");
  const std::size_t count = ReadLimits({"1", "-1"}, limits);
  CheckTable checks("test");
  std::size_t checked = 0;
  EXPECT_TRUE(CheckDrives(limits, count, checks, checked));
  EXPECT_EQ(console_.output, " disk C: has 2 k-bytes free ( alarm at 1 ) \n");
}

TEST_F(DskwarnTest, InvalidDriveStopsAtThatDrive) {
  disk_.free = {{'C', 4096}};
  LimitTable limits("test");
  // E: is missing too, but the halt at D: comes before it is looked at.
  const std::size_t count = ReadLimits({"1", "1", "1"}, limits);
  CheckTable checks("test");
  std::size_t checked = 0;
  EXPECT_EQ(HaltCode([&] { CheckDrives(limits, count, checks, checked); }), 2);
  EXPECT_EQ(console_.output,
            " disk C: has 4 k-bytes free ( alarm at 1 ) \n"
            " disk D: is not a valid drive on your system \n");
}

TEST_F(DskwarnTest, PositionsPastZAreNoDrives) {
  // With space on every drive up to Z:, the halt can only come from position 25, where 0x42 + 25
  // is 0x5B, the character '['.
  for (char d = 'C'; d <= 'Z'; ++d) disk_.free[d] = 1 << 20;
  LimitTable limits("test");
  std::vector<std::string> params(25, "0");
  params[24] = "5";
  const std::size_t count = ReadLimits(params, limits);
  CheckTable checks("test");
  std::size_t checked = 0;
  EXPECT_EQ(HaltCode([&] { CheckDrives(limits, count, checks, checked); }), 2);
  EXPECT_EQ(console_.output, " disk [: is not a valid drive on your system \n");
}

TEST_F(DskwarnTest, HugeFreeSpaceShowsTheLargestCountInsteadOfWrapping) {
  // 8 * 2^40 bytes are 2^33 K, more than the 2^31 - 1 that the count can hold. The capped count
  // equals the limit, hence the alarm.
  disk_.free = {{'C', std::uint64_t{8} << 40}};
  LimitTable limits("test");
  const std::size_t count = ReadLimits({"2147483647"}, limits);
  CheckTable checks("test");
  std::size_t checked = 0;
  EXPECT_FALSE(CheckDrives(limits, count, checks, checked));
  EXPECT_EQ(console_.output, " disk C: has 2147483647 k-bytes free ( alarm at 2147483647 ) \n");
  // One K below the capped count is enough to end the alarm.
  limits(1) = 2147483646;
  console_.output.clear();
  EXPECT_TRUE(CheckDrives(limits, count, checks, checked));
}

}  // namespace
}  // namespace dskwarn
