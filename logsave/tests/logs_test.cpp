// The days on which each log is archived, and the archive names.
#include "logsave/logs.h"

#include <gtest/gtest.h>

namespace {

dos::DateTime Day(int year, int month, int day) {
  dos::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  // The weekday has to be filled in from the date, because the gbag rule goes by Sunday and not by
  // the day number.
  t.dayOfWeek = dos::DayOfWeek(year, month, day);
  return t;
}

// The table covers the 1st, 10th and 20th for gt, the 1st and 15th for net, and Sundays for gbag,
// with days where the rules overlap and two where no log is due.
TEST(LogDays, EachLogOnItsOwnDays) {
  struct Case {
    dos::DateTime date;
    bool gt, net, bag;
  } cases[] = {
      {Day(2009, 11, 1), true, true, true},   // the 1st, a Sunday
      {Day(2009, 12, 1), true, true, false},  // the 1st, a Tuesday
      {Day(2009, 12, 10), true, false, false},
      {Day(2009, 12, 15), false, true, false},  // a Tuesday
      {Day(2009, 12, 20), true, false, true},   // a Sunday
      {Day(2009, 12, 13), false, false, true},  // a Sunday
      {Day(2009, 12, 16), false, false, false},
      {Day(2009, 12, 31), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.day);
    EXPECT_EQ(logsave::Log(0).due(c.date), c.gt);
    EXPECT_EQ(logsave::Log(1).due(c.date), c.net);
    EXPECT_EQ(logsave::Log(2).due(c.date), c.bag);
  }
}

// The generation comes first, then the log's letter, so ten generations give 1n.zip to 10n.zip.
TEST(LogDays, ArchiveNamesByGenerationAndLetter) {
  EXPECT_EQ(logsave::ArchiveName(logsave::Log(0), 1), "1l.zip");
  EXPECT_EQ(logsave::ArchiveName(logsave::Log(1), 10), "10n.zip");
  EXPECT_EQ(logsave::ArchiveName(logsave::Log(2), 3), "3g.zip");
}

TEST(LogDays, SameDayComparesTheDateOnly) {
  // The hour alone may differ; a change of year, month or day, one at a time, makes another day.
  dos::DateTime a = Day(2009, 12, 16), b = a;
  b.hour = 23;
  EXPECT_TRUE(logsave::SameDay(a, b));
  EXPECT_FALSE(logsave::SameDay(a, Day(2008, 12, 16)));
  EXPECT_FALSE(logsave::SameDay(a, Day(2009, 11, 16)));
  EXPECT_FALSE(logsave::SameDay(a, Day(2009, 12, 17)));
}

}  // namespace
