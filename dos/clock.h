// The clock: local date and time of day, with the board's year shift
// (DOS_YEAR_SHIFT), and the DOS packed stamp of files.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos {

struct DateTime {
  int year = 1980;  // full year, shifted by DOS_YEAR_SHIFT
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int dayOfWeek = 2;  // 0 = Sunday .. 6 = Saturday, of the shifted date
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

// The clock in force: the system clock, or a fake installed by a test.
Clock& TheClock();
// Installs a fake (nullptr restores the system clock). Tests only.
void SetClock(Clock* clock);
// Shorthand for TheClock().Now().
DateTime Now();

// DOS_YEAR_SHIFT: -99..99, default 0. Throws the configuration halt (one
// line naming the variable, exit code 3) for any other value.
int YearShift();
// Re-reads DOS_YEAR_SHIFT and DOS_DATE (tests change the environment).
void ResetYearShift();

// DOS_DATE=YYYY-MM-DD: the date the programs see today, so that a board
// whose files belong to another week (the sample board's) can be tried
// without a faked clock. The difference from the true date, in days, is
// added to every date the programs see (the clock's and the file stamps they
// read) and taken off the stamps they set, as DOS_YEAR_SHIFT does with
// years; the time of day stays the clock's. Unset or empty: 0. Any other
// value is the configuration halt (one line naming the variable, exit 3).
int DayShift();

// Day of the week (0 = Sunday) of a calendar date.
int DayOfWeek(int year, int month, int day);

// DOS packed stamp: date in the high word, time in the low word.
std::uint32_t PackStamp(const DateTime& dt);
DateTime UnpackStamp(std::uint32_t stamp);
// Linux time to the stamp the programs see (local time, year shifted) and back.
std::uint32_t StampFromUnixTime(std::time_t t);
std::time_t UnixTimeFromStamp(std::uint32_t stamp);

}  // namespace dos
