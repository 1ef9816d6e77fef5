// The report file purge of a collecting hub: checks every report data file
// of the current directory against the report layout and deletes the files
// of other types and the damaged ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zqpurge {

// The fields of a report data file that the checks read; the full layout is
// the link report's.
namespace report {
inline constexpr std::size_t kItemSize = 5;  // a 32-bit value and its code byte
inline constexpr std::size_t kTypeItem = 0;
inline constexpr std::size_t kBoardItem = 5;
inline constexpr std::size_t kNodeCountItem = 10;
inline constexpr std::size_t kNodeRecords = 15;
inline constexpr std::size_t kCodeByte = 4;  // within an item
inline constexpr std::size_t kNodeRecordSize = 9;
inline constexpr std::size_t kNodeSendCount = 7;  // signed 16-bit within a node record
inline constexpr std::size_t kEchoRecordSize = 5;
inline constexpr std::size_t kSendRecordSize = 2;
static_assert(kNodeCountItem + kItemSize == kNodeRecords);
static_assert(kNodeSendCount + 2 == kNodeRecordSize);

inline constexpr std::uint8_t kCurrentType = 3;
inline constexpr std::uint8_t kBoardCode = 4;
inline constexpr std::uint8_t kSignature = 0xFF;
}  // namespace report

// The node record count the check reads at most: the count is a 16-bit
// signed loop bound.
inline constexpr std::int32_t kMaxNodeRecords = 32767;

// The patterns, in the order they are purged.
inline constexpr std::array<const char*, 4> kPatterns = {"zq??????.rrr", "ag??????.rrr",
                                                         "zq??????.lll", "ag??????.lll"};

// Checks one file (its TYPE line and messages on the console) and deletes it
// when it is bad. Returns true when it was deleted.
bool CheckReportFile(const std::string& name);
// Every matching file of the current directory, pattern by pattern.
void PurgeReportFiles();

// The banner of every run, which is also its usage text (--help).
void WriteBanner();

// The whole program; parameters are ignored.
int Run(const std::vector<std::string>& args);

}  // namespace zqpurge
