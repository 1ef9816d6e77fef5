/*
 * Turns limits given by position into a free-space check of consecutive drives and a message to
 * the sysop. Run loads the host configuration, reads all the limits into one table, checks the
 * drives into a second one, and has the report written only if a drive is in alarm. Both tables
 * count from 1. A limit's position alone names its drive, so a drive that is not wanted still
 * needs a 0 to hold its place. A bad parameter or drive halts with exit code 2, which also skips
 * the report.
 */
#include "dskwarn/dskwarn.h"

#include <limits>

#include "dos/console.h"
#include "dos/disk.h"
#include "dos/error.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"

namespace dskwarn {

namespace {

constexpr std::size_t kParameterWidth = 20;
constexpr int kExitBad = 2;
constexpr char kLastDriveLetter = 'Z';

// Never returning is what lets ReadLimits dereference its optional right after the call.
[[noreturn]] void RejectParameter(std::string_view parameter) {
  dos::WriteLn("parameter " + std::string(parameter.substr(0, kParameterWidth)) +
               " not recognized ");
  dos::Halt(kExitBad);
}

// Free space in K as a 32-bit count; a disk with more than 2 T bytes free
// shows the largest count rather than wrapping into a false alarm.
std::int32_t FreeKBytes(std::uint64_t freeBytes) {
  // A started K is dropped: 500 * 1024 + 1023 bytes count as 500.
  const std::uint64_t k = freeBytes / 1024;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(k > kMax ? kMax : k);
}

}  // namespace

void WriteUsage() {
  dos::WriteLn(" dskwarn.exe  version x.01 10/6/90 ");
  dos::WriteLn(" syntax: dskwarn limit limit limit limit limit ......");
  dos::WriteLn("     where \"limit\" is K bytes on the drive  C: D: E: ..... ");
  dos::WriteLn("     entere 0 to \"not check\" ");
  dos::WriteLn(" error levels 0 = all ok, 1 = disk full, 2 = internal error ");
  dos::WriteLn(" checks disks for \"full\" condition. It puts a sysop message ");
  dos::WriteLn(" in the sysop message area if one is found.");
  dos::WriteLn();
  dos::WriteLn("      GT 1600 only !!!!! ");
}

std::optional<std::int32_t> ReadLimit(std::string_view parameter) {
  // The cut comes before the parse, so twenty zeros followed by a 1 read as 0.
  const std::string_view text = parameter.substr(0, kParameterWidth);
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Refuses both an empty parameter and a lone sign.
  if (pos == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // 2147483648 must pass here because it is valid once negated. Testing after each digit also
    // keeps value far from overflowing its 64 bits.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  // Of the values that get this far, only a positive 2147483648 fails.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::size_t ReadLimits(const std::vector<std::string>& params, LimitTable& limits) {
  std::size_t count = 0;
  for (const std::string& p : params) {
    // The table ends at its 30th drive; a further limit is refused rather
    // than dropped, so a batch file never believes a drive is watched.
    if (count == LimitTable::capacity()) RejectParameter(p);
    const std::optional<std::int32_t> limit = ReadLimit(p);
    if (!limit) RejectParameter(p);
    // Raised before use, so the first limit lands in entry 1.
    limits(static_cast<long long>(++count)) = *limit;
  }
  return count;
}

bool CheckDrives(const LimitTable& limits, std::size_t limitCount, CheckTable& checks,
                 std::size_t& checkedCount) {
  bool allOk = true;
  checkedCount = 0;
  for (std::size_t i = 1; i <= limitCount; ++i) {
    const std::int32_t limit = limits(static_cast<long long>(i));
    // Skipped before the disk is asked, so a drive that does not exist may stand here.
    if (limit <= 0) continue;
    // 0x42 is 'B': entry 1 gives C, entry 24 gives Z and entry 25 gives '['.
    const char letter = static_cast<char>(0x42 + i);
    std::optional<std::uint64_t> freeBytes;
    // Past Z the disk is not asked; freeBytes stays empty and the drive counts as invalid.
    if (letter <= kLastDriveLetter) freeBytes = dos::TheDiskQuery().FreeBytes(letter);
    if (!freeBytes) {
      dos::WriteLn(std::string(" disk ") + letter + ": is not a valid drive on your system ");
      dos::Halt(kExitBad);
    }
    DriveCheck check;
    check.letter = letter;
    check.freeK = FreeKBytes(*freeBytes);
    check.limit = limit;
    dos::WriteLn(std::string(" disk ") + letter + ": has " + std::to_string(check.freeK) +
                 " k-bytes free ( alarm at " + std::to_string(limit) + " ) ");
    // A drive with exactly its limit free is already in alarm.
    check.enoughSpace = limit < check.freeK;
    allOk = allOk && check.enoughSpace;
    // Rows are packed: with limits 0 500 500 the first row is D:, so the letter must come from the
    // row and not from its index.
    checks(static_cast<long long>(++checkedCount)) = check;
  }
  return allOk;
}

void LeaveReport(const CheckTable& checks, std::size_t checkedCount) {
  // Without a started message there is nothing to add text to or to end.
  if (!host::SendSysopMessage("Dskwarn Program", "Information")) return;
  const host::HostConfig& cfg = host::Host();
  if (!cfg.noLan)
    dos::WriteLn(" (on node " + std::to_string(cfg.lanNode) + " ) ");
  else
    dos::WriteLn();
  host::MessageText(" One or more disks are filling up : ");
  for (std::size_t i = 1; i <= checkedCount; ++i) {
    const DriveCheck& check = checks(static_cast<long long>(i));
    if (check.enoughSpace) continue;
    host::MessageText(std::string(" Drive ") + check.letter + ": has " +
                      std::to_string(check.freeK) + " K-bytes free ");
  }
  host::MessageText("");
  host::EndMessage();
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    WriteUsage();
    return 0;
  }
  // Comes before the limits are read, so a host that cannot be loaded is reported ahead of a bad
  // parameter.
  host::LoadHostConfig();
  LimitTable limits("ReadLimits");
  CheckTable checks("CheckDrives");
  const std::size_t limitCount = ReadLimits(args, limits);
  std::size_t checkedCount = 0;
  if (!CheckDrives(limits, limitCount, checks, checkedCount)) LeaveReport(checks, checkedCount);
  return 0;
}

}  // namespace dskwarn
