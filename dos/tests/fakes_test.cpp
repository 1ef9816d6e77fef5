/*
 * Checks the day of the week of two known dates.
 */
#include <gtest/gtest.h>

#include "dos/clock.h"

TEST(Clock, DayOfWeekOfKnownDates) {
  EXPECT_EQ(dos::DayOfWeek(1987, 1, 1), 4);  // a Thursday
  EXPECT_EQ(dos::DayOfWeek(2000, 2, 29), 2);
}
