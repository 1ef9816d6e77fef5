/*
 * Pins down how the DOS clock layer turns dates into weekdays and packed 32-bit stamps, how two
 * environment variables move the date that programs see, and how a bounded table answers a bad
 * index. DOS_YEAR_SHIFT and DOS_DATE belong to the whole process, so two fixtures set them and
 * clean up after each test. A change of either is followed by ResetYearShift before the layer is
 * asked again. Bad settings and bad indexes are expected as a thrown RunError, whose code is
 * checked.
 */
#include "dos/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "dos/error.h"
#include "dos/table.h"

namespace {

// Days count from Sunday as 0, so 1900-01-01, a Monday, is 1. The two dates in 2000 are neighbours
// across the leap day, 2 and then 3, which fails if 2000 is taken for a common year.
TEST(Clock, DayOfWeekOfKnownDates) {
  struct Case {
    int y, m, d, dow;
  } cases[] = {
      {1987, 1, 1, 4},   // day 0 of the net mail days, a Thursday
      {2000, 2, 29, 2},  // leap day of a century year
      {2000, 3, 1, 3},  {1998, 12, 31, 4}, {2026, 12, 22, 2}, {1900, 1, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::DayOfWeek(c.y, c.m, c.d), c.dow) << c.y << "-" << c.m;
}

TEST(Clock, PackedStampMatchesDosLayout) {
  dos::DateTime dt{2005, 1, 5, 3, 9, 7, 31, 0};
  std::uint32_t stamp = dos::PackStamp(dt);
  // date: (25 << 9) | (1 << 5) | 5; time: (9 << 11) | (7 << 5) | 15
  EXPECT_EQ(stamp >> 16, (25u << 9) | (1u << 5) | 5u);
  // Seconds are stored halved, so 31 becomes 15 and comes back as 30. The time half is 18432 + 224
  // + 15 = 18671.
  EXPECT_EQ(stamp & 0xFFFF, (9u << 11) | (7u << 5) | 15u);
  dos::DateTime back = dos::UnpackStamp(stamp);
  EXPECT_EQ(back.year, 2005);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.minute, 7);
  EXPECT_EQ(back.second, 30);  // two-second resolution
}

// Dates out of range are clamped, not wrapped. The year has seven bits counted from 1980, so 1980
// + 127 = 2107 is the last one. In the closing comparison 1979 becomes the first stamp and two
// seconds past midnight is that stamp plus one.
TEST(Clock, StampsOutsideDosRangeAreItsFirstOrLastMoment) {
  const std::uint32_t first = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  const std::uint32_t last = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) |  // 2107-12-31
                             (59u << 5) | 29u;                                         // 23:59:58
  EXPECT_EQ(dos::PackStamp({1970, 6, 15, 1, 12, 30, 10, 0}), first);
  EXPECT_EQ(dos::PackStamp({1979, 12, 31, 1, 23, 59, 58, 0}), first);
  EXPECT_EQ(dos::PackStamp({1980, 1, 1, 2, 0, 0, 0, 0}), first);
  EXPECT_EQ(dos::PackStamp({2200, 6, 1, 0, 0, 0, 0, 0}), last);
  EXPECT_EQ(dos::PackStamp({2107, 12, 31, 6, 23, 59, 59, 0}), last);
  // Stamps still order as the times do.
  EXPECT_LT(dos::PackStamp({1979, 12, 31, 1, 0, 0, 0, 0}),
            dos::PackStamp({1980, 1, 1, 2, 0, 0, 2, 0}));
}

class YearShiftTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("DOS_YEAR_SHIFT");
    dos::ResetYearShift();
  }
  void Use(const char* v) {
    setenv("DOS_YEAR_SHIFT", v, 1);
    dos::ResetYearShift();
  }
};

TEST_F(YearShiftTest, AcceptsWholeNumbersFromMinus99To99) {
  struct Case {
    const char* text;
    int shift;
  } cases[] = {{"-28", -28}, {"0", 0}, {"99", 99}, {"-99", -99}, {"+5", 5}, {"", 0}};
  for (const auto& c : cases) {
    Use(c.text);
    EXPECT_EQ(dos::YearShift(), c.shift) << c.text;
  }
}

TEST_F(YearShiftTest, AnythingElseIsAConfigurationHalt) {
  // 100 and -100 are the first values past each end. The others fail on form: a leading blank, a
  // doubled sign, a sign without digits, a fraction.
  for (const char* bad : {"100", "-100", "x", "2.5", " 3", "--1", "+"}) {
    Use(bad);
    try {
      dos::YearShift();
      ADD_FAILURE() << bad;
    } catch (const dos::RunError& e) {
      EXPECT_TRUE(e.isHalt());
      EXPECT_EQ(e.code(), 3);
    }
  }
}

TEST_F(YearShiftTest, StampsShiftOneWayAndBack) {
  Use("-28");
  // The shift is added on the way to the programs and taken off on the way to disk: 1998 - (-28) =
  // 2026.
  std::uint32_t stamp = dos::PackStamp({1998, 12, 16, 0, 10, 0, 0, 0});
  std::time_t t = dos::UnixTimeFromStamp(stamp);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year + 1900, 2026);  // true Linux time on disk
  EXPECT_EQ(dos::StampFromUnixTime(t), stamp);
}

// DOS_DATE lets the sample board's week be tried without a faked clock.
class DayShiftTest : public ::testing::Test {
 protected:
  // Both variables go, since one test here sets the year shift as well.
  void TearDown() override {
    unsetenv("DOS_DATE");
    unsetenv("DOS_YEAR_SHIFT");
    dos::ResetYearShift();
  }
  void Use(const char* v) {
    setenv("DOS_DATE", v, 1);
    dos::ResetYearShift();
  }
  static std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  }
};

TEST_F(DayShiftTest, TheClockShowsTheDateGivenWithItsWeekday) {
  Use("2009-12-17");
  const dos::DateTime now = dos::Now();
  const std::tm today = Today();
  if (today.tm_hour == 23 && today.tm_min == 59) GTEST_SKIP() << "midnight is too near";
  EXPECT_EQ(now.year, 2009);
  EXPECT_EQ(now.month, 12);
  EXPECT_EQ(now.day, 17);
  EXPECT_EQ(now.dayOfWeek, 4);  // a Thursday, the report day
  // The shift is in whole days, so the hour stays that of the real clock.
  EXPECT_EQ(now.hour, today.tm_hour);
}

TEST_F(DayShiftTest, StampsMoveByTheSameDaysOneWayAndBack) {
  Use("2009-12-17");
  // A file written today carries today's true Linux time; the programs see
  // it as written on the 17th.
  const std::time_t now = std::time(nullptr);
  const dos::DateTime seen = dos::UnpackStamp(dos::StampFromUnixTime(now));
  EXPECT_EQ(seen.year * 10000 + seen.month * 100 + seen.day, 20091217);
  const std::uint32_t stamp = dos::PackStamp({2009, 12, 15, 2, 10, 0, 0, 0});
  EXPECT_EQ(dos::StampFromUnixTime(dos::UnixTimeFromStamp(stamp)), stamp);
  // With a year shift as well, each is taken off in turn.
  setenv("DOS_YEAR_SHIFT", "-28", 1);
  // Use has already reset the layer for DOS_DATE, but the year shift was set after that and needs
  // a reset of its own.
  dos::ResetYearShift();
  EXPECT_EQ(dos::StampFromUnixTime(dos::UnixTimeFromStamp(stamp)), stamp);
}

TEST_F(DayShiftTest, AnythingButADateIsAConfigurationHalt) {
  // 2009 has no leap day, and 1979 and 2108 lie just outside the years a stamp can hold. The rest
  // are dates in the wrong form or with a tail.
  for (const char* bad : {"2009-12-32", "2009-02-29", "2009-13-01", "1979-12-31", "2108-01-01",
                          "2009-1-17", "17.12.2009", "today", "2009-12-17x"}) {
    Use(bad);
    try {
      dos::DayShift();
      ADD_FAILURE() << bad;
    } catch (const dos::RunError& e) {
      EXPECT_TRUE(e.isHalt());
      EXPECT_EQ(e.code(), 3);
    }
  }
  Use("");
  EXPECT_EQ(dos::DayShift(), 0);
}

TEST(FixedTable, OneBasedAccessOutsideIsError201) {
  dos::FixedTable<int, 3> table("TestTable", 7);
  EXPECT_EQ(table(1), 7);
  table(3) = 9;
  EXPECT_EQ(table(3), 9);
  // The table holds 3 entries, so 0 and 4 are the nearest indexes outside it.
  for (long long bad : {0LL, 4LL, -1LL, 1000000LL}) {
    try {
      table(bad);
      ADD_FAILURE() << bad;
    } catch (const dos::RunError& e) {
      EXPECT_EQ(e.code(), 201);
      EXPECT_EQ(e.Report(), "Runtime error 201 at TestTable.");
    }
  }
}

}  // namespace
