// Numbers and DOS stamps as the host's files and the programs' pages spell
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace formats {

// The decimal of value with zeros in front up to width ("007"); a wider
// number stands as it is, and a negative one keeps its sign first and then
// the zeros' place, as the host's own padding does ("0-5").
std::string PadNumber(std::int64_t value, std::size_t width);

// A DOS packed date and time (bits 31-25 year - 1980, 24-21 month, 20-16
// day, 15-11 hour, 10-5 minute, 4-0 seconds div 2) as 12/17/2009 10:00:00.
std::string StampText(std::uint32_t stamp);
// The same to the minute in an order that sorts: 2009-12-17 10:00.
std::string StampSortText(std::uint32_t stamp);

}  // namespace formats
