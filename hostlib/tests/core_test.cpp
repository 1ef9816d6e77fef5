#include <gtest/gtest.h>

#include "hostlib/helpers.h"

TEST(DayNumber, KnownValues) { EXPECT_EQ(host::DayNumber(1, 1, 1987), 31776); }
