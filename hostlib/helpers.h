// The host library's smallest helpers: file test, padded numbers, net mail
// day numbers, net/node keys and the console pager.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {
struct SearchFolder;  // dos/dirsearch.h
}  // namespace dos

namespace host {

// True when a directory search for the path (every entry kind) finds anything.
bool FileExists(std::string_view path);
// The same, telling where the search looked and the first name it found,
// to open that file with no second resolution of its path
// (dos::TextReader's constructor of a found name).
bool FileExists(std::string_view path, dos::SearchFolder& folder, std::string& name);
// Decimal text left-padded with zeros to the width; longer text unchanged.
std::string PadNumber(std::int32_t value, std::uint16_t width);
// The host's day count, 0 = 1 January 1900 (one day behind the calendar from
// 1 March 2000 on, as the host counts).
std::uint16_t DayNumber(std::int16_t day, std::int16_t month, std::int16_t year);
// Today's net mail day (0 = 1 January 1987) from the system date.
std::int16_t TodayNetMailDay();
// Inline: the log scan takes a key for every connect.
inline std::int32_t NetNodeKey(std::int16_t net, std::int16_t node) {
  return static_cast<std::int32_t>(net) * 1000 + node;
}
// " -- hit enter for more -- " and one line read.
void WaitForEnter();

}  // namespace host
