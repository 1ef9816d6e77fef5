// One entry of the host's bag consolidation control file gconsol.ctl (and
// of linkstat's backup gconsol.bbk): an echo that goes into the G bag of a
// linked board. The file is the entries one after another, no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace formats {

// Five little-endian int16.
struct ConsolidationEntry {
  std::int16_t net = 0;
  std::int16_t node = 0;  // kDeletedNode marks an entry deleted in memory
  std::int16_t echoGroup = 0;
  std::int16_t echoIndex = 0;
  std::int16_t echoDay = 0;  // NetMailDay of the last bag; kHeldDay, 0 = never
};

namespace consol {
inline constexpr std::size_t kNet = 0;
inline constexpr std::size_t kNode = 2;
inline constexpr std::size_t kEchoGroup = 4;
inline constexpr std::size_t kEchoIndex = 6;
inline constexpr std::size_t kEchoDay = 8;
inline constexpr std::size_t kSize = 10;
static_assert(kEchoDay + 2 == kSize);
}  // namespace consol

inline constexpr std::int16_t kDeletedNode = 9999;
// The receiving board has put the echo on hold (.GQ).
inline constexpr std::int16_t kHeldDay = 9999;

using ConsolidationRecord = std::array<std::uint8_t, consol::kSize>;
ConsolidationRecord EncodeConsolidationEntry(const ConsolidationEntry& e);
ConsolidationEntry DecodeConsolidationEntry(const std::uint8_t* record);

}  // namespace formats
