// An entry's DOS stamp and Unix time, converted as the archives pkzip and
// pkunzip handled so far converted them: through the local calendar, so a
// time the clocks skipped moves on by the skip and a field out of range
// carries over.
#pragma once

#include <cstdint>
#include <ctime>

namespace dostools {

std::time_t TimeOfDosStamp(std::uint16_t time, std::uint16_t date);
// Years before 1980 count as 1980.
void DosStampOfTime(std::time_t t, std::uint16_t& time, std::uint16_t& date);

}  // namespace dostools
