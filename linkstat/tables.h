// Report tables: the echo statuses, the node table extended by the echo
// sources, both tables sorted, the per-node source and send counts with the
// send list, and the national filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/table.h"
#include "linkstat/run.h"

namespace linkstat {

inline constexpr std::size_t kSendListCapacity = 3000;

// Tables of one report preparation; each moves with its echo or node.
struct ReportTables {
  // Per echo position: age of its first F bag, or report::kNoBag.
  dos::FixedTable<std::uint8_t, kStateTableSize> echoStatus{"echoStatus", 0};
  // Per node position: echoes whose source it is, sends to it.
  dos::FixedTable<std::int16_t, kStateTableSize> nodeSourceCount{"nodeSourceCount", 0};
  dos::FixedTable<std::int16_t, kStateTableSize> nodeSendCount{"nodeSendCount", 0};
  // Per send: position in echoes of the echo sent, grouped by node.
  dos::FixedTable<std::int16_t, kSendListCapacity> sendList{"sendList", 0};
  std::int16_t sendListCount = 0;
};

void SetEchoStatus(LinkRun& run, ReportTables& t);
// Every echo source becomes a node (sources 0 become NoSource).
void AddSourceNodes(LinkRun& run);
// The exchange sorts whose order the report files show.
void SortNodes(LinkRun& run);
void SortEchoesBySource(LinkRun& run, ReportTables& t);
// Merges echoes (by source) and sends (gconsol.ctl order) against the
// sorted nodes; withNoSourceCount also counts the echoes without a source.
void CountPerNode(LinkRun& run, ReportTables& t, bool withNoSourceCount);
// First position of the echo in echoes; a missing echo is a FatalStop.
std::int16_t EchoPosition(LinkRun& run, std::int32_t echo);

// The whole preparation for the local report and the daily local update.
void PrepareReport(LinkRun& run, ReportTables& t);

// The national report carries the echo groups 00 to 10 and 30 only.
bool InNationalReport(std::int32_t echo);
// Drops the other echoes (order kept) and their sends, in memory only.
void NationalFilter(LinkRun& run, ReportTables& t);

}  // namespace linkstat
