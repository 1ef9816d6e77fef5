// The disk-space alarm: free space of drives C: onward against limits in K
// bytes, with a sysop message naming the drives in alarm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/table.h"

namespace dskwarn {

// One limit per drive, C: for entry 1; the letter of entry i is 0x42 + i.
inline constexpr std::size_t kMaxLimits = 30;
using LimitTable = dos::FixedTable<std::int32_t, kMaxLimits>;

struct DriveCheck {
  char letter = 0;
  std::int32_t freeK = 0;
  std::int32_t limit = 0;
  bool enoughSpace = true;
};
using CheckTable = dos::FixedTable<DriveCheck, kMaxLimits>;

// A parameter cut to 20 characters as a 32-bit signed whole number.
std::optional<std::int32_t> ReadLimit(std::string_view parameter);
// Fills the limit table from all parameters and returns their count; a
// parameter that is no number, or one past the table, halts with exit 2.
std::size_t ReadLimits(const std::vector<std::string>& params, LimitTable& limits);
// Prints every checked drive and returns the all-ok flag; the checked drives
// are left in checks (their count in checkedCount). An invalid drive halts
// with exit 2.
bool CheckDrives(const LimitTable& limits, std::size_t limitCount, CheckTable& checks,
                 std::size_t& checkedCount);
// The sysop message listing the drives in alarm.
void LeaveReport(const CheckTable& checks, std::size_t checkedCount);

// The usage text, shown without parameters and by --help.
void WriteUsage();
// The whole program; args are the parameters without the program name.
int Run(const std::vector<std::string>& args);

}  // namespace dskwarn
