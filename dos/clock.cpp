/*
 * Gives the programs their local date and time, moved by a day shift and a year shift, and
 * converts between Unix times and packed DOS stamps. Dates become day numbers for the day shift,
 * the year shift is added afterwards, and UnixTimeFromStamp takes both off in the reverse order.
 * The shifts are read from the environment on first use and kept until ResetYearShift clears them.
 * Now goes through the replaceable clock, while DayShift and the stamp conversions use the
 * system's time functions directly.
 */
#include "dos/clock.h"

#include <sys/time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "dos/console.h"
#include "dos/error.h"

namespace dos {
namespace {

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
long DaysFromCivil(int year, int month, int day) {
  // Years run from March here, so that 29 February is the last day of its year; January and
  // February count with the year before.
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April,
  // 61 for May.
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& year, int& month, int& day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Taking the leap days off first leaves 365 days a year. The last term keeps the final day of an
  // era in year 399: 146096 becomes 145999, where 146000 would give year 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A local calendar date moved by the day shift, then by the year shift.
void ShiftDate(const tm& local, int& year, int& month, int& day) {
  CivilFromDays(DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + DayShift(),
                year, month, day);
  year += YearShift();
}

class SystemClock : public Clock {
 public:
  DateTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    DateTime dt;
    ShiftDate(local, dt.year, dt.month, dt.day);
    // The weekday comes from the shifted date, since tm_wday would still be that of the true one.
    dt.dayOfWeek = DayOfWeek(dt.year, dt.month, dt.day);
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec;
    dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return dt;
  }
};

SystemClock systemClock;
Clock* activeClock = &systemClock;
std::optional<int> yearShift;
std::optional<int> dayShift;

}  // namespace

Clock& TheClock() { return *activeClock; }
void SetClock(Clock* clock) { activeClock = clock ? clock : &systemClock; }
DateTime Now() { return TheClock().Now(); }

int YearShift() {
  if (yearShift) return *yearShift;
  const char* value = std::getenv("DOS_YEAR_SHIFT");
  int shift = 0;
  if (value != nullptr && *value != '\0') {
    std::string text(value);
    std::size_t pos = 0;
    bool ok = true;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    // One or two digits must follow the optional sign, so "-" and "100" fail. This bound also
    // keeps std::stoi below from throwing.
    if (pos == text.size() || text.size() - pos > 2) ok = false;
    for (std::size_t i = pos; ok && i < text.size(); ++i)
      if (text[i] < '0' || text[i] > '9') ok = false;
    if (!ok) {
      WriteLn(" DOS_YEAR_SHIFT must be a whole number from -99 to 99 ");
      Halt(3);
    }
    shift = std::stoi(text);
  }
  yearShift = shift;
  return shift;
}

void ResetYearShift() {
  yearShift.reset();
  dayShift.reset();
}

// The shift is worked out once against the true local date and then held, so the date seen still
// moves on at midnight. On a true 2024-03-10, DOS_DATE=2024-03-03 gives -7.
int DayShift() {
  if (dayShift) return *dayShift;
  const char* value = std::getenv("DOS_DATE");
  int shift = 0;
  if (value != nullptr && *value != '\0') {
    const std::string text(value);
    // Gives -1 for a non-digit or past the end of the text, which the range checks below refuse,
    // so it can run before the length is checked.
    auto digits = [&](std::size_t at, std::size_t n) {
      int v = 0;
      for (std::size_t i = at; i < at + n; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
      }
      return v;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    int y = 0, m = 0, d = 0;
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' && year >= 1980 &&
                        year <= 2107 && month >= 1 && month <= 12 && day >= 1;
    if (shaped) CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
    // A day the month does not have (2009-02-30) comes back as another date.
    if (!shaped || y != year || m != month || d != day) {
      WriteLn(" DOS_DATE must be a date YYYY-MM-DD from 1980-01-01 to 2107-12-31 ");
      Halt(3);
    }
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    shift = static_cast<int>(DaysFromCivil(year, month, day) -
                             DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  }
  dayShift = shift;
  return shift;
}

int DayOfWeek(int year, int month, int day) {
  // Sakamoto's method on the proleptic Gregorian calendar.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // An unpacked stamp can hold month 0 or 13 to 15, which would index outside the table.
  if (month < 1 || month > 12) return 0;
  if (month < 3) year -= 1;
  int r = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
  return r < 0 ? r + 7 : r;
}

std::uint32_t PackStamp(const DateTime& dt) {
  // A DOS stamp holds 1980 to 2107: a time outside is its first or last
  // moment, so that stamps still order as the times do.
  if (dt.year < 1980) return PackStamp(DateTime{1980, 1, 1, 2, 0, 0, 0, 0});
  if (dt.year > 2107) return PackStamp(DateTime{2107, 12, 31, 6, 23, 59, 58, 0});
  std::uint32_t date = (static_cast<std::uint32_t>(dt.year - 1980) << 9) |
                       (static_cast<std::uint32_t>(dt.month & 0x0F) << 5) |
                       static_cast<std::uint32_t>(dt.day & 0x1F);
  // Five bits cannot hold 59, so seconds are kept in pairs: 59 is stored as 29 and comes back as
  // 58.
  std::uint32_t time = (static_cast<std::uint32_t>(dt.hour & 0x1F) << 11) |
                       (static_cast<std::uint32_t>(dt.minute & 0x3F) << 5) |
                       static_cast<std::uint32_t>((dt.second / 2) & 0x1F);
  return (date << 16) | time;
}

// The fields are not range-checked: stamp 0 gives month 0 and day 0 of 1980.
DateTime UnpackStamp(std::uint32_t stamp) {
  std::uint32_t date = stamp >> 16;
  std::uint32_t time = stamp & 0xFFFF;
  DateTime dt;
  dt.year = 1980 + static_cast<int>(date >> 9);
  dt.month = static_cast<int>((date >> 5) & 0x0F);
  dt.day = static_cast<int>(date & 0x1F);
  dt.hour = static_cast<int>(time >> 11);
  dt.minute = static_cast<int>((time >> 5) & 0x3F);
  dt.second = static_cast<int>((time & 0x1F) * 2);
  dt.dayOfWeek = DayOfWeek(dt.year, dt.month, dt.day);
  return dt;
}

std::uint32_t StampFromUnixTime(std::time_t t) {
  tm local{};
  localtime_r(&t, &local);
  DateTime dt;
  ShiftDate(local, dt.year, dt.month, dt.day);
  dt.hour = local.tm_hour;
  dt.minute = local.tm_min;
  dt.second = local.tm_sec;
  return PackStamp(dt);
}

std::time_t UnixTimeFromStamp(std::uint32_t stamp) {
  DateTime dt = UnpackStamp(stamp);
  int year = 0, month = 0, day = 0;
  // The year shift was added last and so comes off first; a 29 February it moved into a common
  // year thus returns to its own date.
  CivilFromDays(DaysFromCivil(dt.year - YearShift(), dt.month, dt.day) - DayShift(), year, month,
                day);
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = dt.hour;
  local.tm_min = dt.minute;
  local.tm_sec = dt.second;
  // -1 has mktime work out whether summer time held on that date.
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace dos
