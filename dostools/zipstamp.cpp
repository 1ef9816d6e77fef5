/*
 * Converts between a DOS time and date pair and Unix time through the local time zone, so the
 * results depend on the zone set.
 */
#include "dostools/zipstamp.h"

namespace dostools {

std::time_t TimeOfDosStamp(std::uint16_t time, std::uint16_t date) {
  std::tm tm{};
  tm.tm_isdst = -1;  // as the calendar has it on that day
  tm.tm_year = ((date >> 9) & 127) + 1980 - 1900;
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = (time >> 11) & 31;
  tm.tm_min = (time >> 5) & 63;
  // Seconds are kept in steps of two: time 0x5003 is 10:00:06.
  tm.tm_sec = (time << 1) & 62;
  return std::mktime(&tm);
}

void DosStampOfTime(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) {
    date = (1 << 5) + 1;  // 1 January 1980
    time = 0;
    return;
  }
  // Just the year is raised; month, day and time stay.
  if (tm.tm_year < 80) tm.tm_year = 80;
  date = static_cast<std::uint16_t>(((tm.tm_year + 1900 - 1980) << 9) + ((tm.tm_mon + 1) << 5) +
                                    tm.tm_mday);
  // An odd second rounds down: 7 is stored as 3 and reads back as 6.
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
}

}  // namespace dostools
