// The one reader of report data files (AG*.rrr, AG*.lll and the hubs' ZQ*
// files): decodes a file's bytes into plain records and says exactly where
// and why a damaged file fails. Shared by the programs that read the files
// a board sends to its collectors; it never reads past the bytes it is given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "linkstat/reportformat.h"

namespace linkstat::report {

// Far beyond any file a board writes (999 nodes, 999 echoes, 3000 sends);
// readers refuse anything larger before they read it.
inline constexpr std::uint64_t kLargestReportFile = 1u << 20;

// Keys that stand where a node record's net/node key would: the count of
// echoes with no known source, and of echoes the reporting board sponsors.
inline constexpr std::int32_t kNoSourceKey = 9999999;
inline constexpr std::int32_t kSponsoredKey = 8888888;

struct ReportContents {
  std::uint32_t stamp = 0;  // DOS packed date and time of writing
  std::int32_t board = 0;   // the reporting board's net/node key
  std::vector<NodeRecord> nodes;
  std::vector<EchoRecord> echoes;
  std::vector<std::int16_t> sends;  // echo positions (1-based), grouped by node
};

// Decodes a whole file; on damage returns false with the reason in error.
bool DecodeReportFile(std::span<const std::uint8_t> bytes, ReportContents& contents,
                      std::string& error);

// The source key of each echo record, in their order: the echoes come
// sorted by source and each node record counts the echoes it feeds.
// DecodeReportFile has checked that the counts add up.
std::vector<std::int32_t> EchoSources(const ReportContents& contents);

// A net/node key as the suite prints it ("012/045"), an echo number
// ("E01/001"); a value outside their fields is shown as the number it is.
std::string NodeNumberText(std::int32_t key);
std::string EchoNumberText(std::int32_t echo);

}  // namespace linkstat::report
