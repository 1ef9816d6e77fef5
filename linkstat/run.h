// The run-wide context of one linkstat run: the state, the day, the
// counters and the working tables. One LinkRun lives for the whole run and
// is passed by reference to every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/bytes.h"
#include "dos/lock.h"
#include "dos/table.h"
#include "linkstat/state.h"

namespace linkstat {

inline constexpr std::string_view BannerText = "Linkstat.exe version x.03 beta  12/5/90";

inline constexpr std::size_t kFBagCapacity = 1000;
inline constexpr std::size_t kSendCapacity = 3000;

// Positions of RunSummary, for the summary message.
inline constexpr int kSummarySponsored = 1;
inline constexpr int kSummaryNoSource = 2;
inline constexpr int kSummaryFBags = 3;
inline constexpr int kSummaryReportNodes = 4;
inline constexpr int kSummaryReportEchoes = 5;
inline constexpr int kSummaryRoutingEchoes = 6;

struct LinkRun {
  ReportState state;
  // True once LoadReportState has filled state in this run; before that a
  // FatalStop leaves no sysop message.
  bool stateLoaded = false;
  // Held on linkstdb.bin from before the load to the end of a command that
  // saves it or acts on what it says, so a second run waits for the first.
  std::optional<dos::FileLock> stateLock;
  // A report under way (R and U on the report day, F) keeps the day's
  // start in linkstdb.day.
  bool keepReportDay = false;
  // The state as the day's work found it (the record's bytes).
  dos::Bytes dayStart;
  // message.ctl records of the sysop area before the summary; -1 before.
  std::int32_t summaryMark = -1;

  // NetMailDay of the date at start.
  std::int16_t Today = 0;
  // The system date's day of the week at start was 4 (the report day).
  bool reportDay = false;
  // While true, the lines beginning with " found " are left out (seeding).
  bool quietMode = false;
  // Sponsor lines met by the routing parser this run.
  std::int16_t sponsorCount = 0;
  // Echoes with no source, counted by the report preparation.
  std::int16_t noSourceCount = 0;
  // 1 sponsored, 2 no source, 3 F bags, 4 report nodes, 5 report echoes,
  // 6 routing file echo entries; 7..10 unused.
  dos::FixedTable<std::int16_t, 10> RunSummary{"RunSummary", 0};

  // F-bag table from \mailin, 1..fbagCount, in directory order; several
  // bags of one echo give several entries, lookups take the first.
  dos::FixedTable<std::int32_t, kFBagCapacity> fbagEchoes{"fbagEchoes", 0};
  // One per F-bag entry: the bag's age in days, 0..29.
  dos::FixedTable<std::uint8_t, kFBagCapacity> fbagAges{"fbagAges", 0};
  std::int16_t fbagCount = 0;

  // Send table, one position per consolidation entry, 1..sendCount in
  // gconsol.ctl order (grouped by net/node ascending): the receiving
  // board's key and the echo, both NoSource for a send left out.
  dos::FixedTable<std::int32_t, kSendCapacity> sendTo{"sendTo", NoSource};
  dos::FixedTable<std::int32_t, kSendCapacity> sendEcho{"sendEcho", NoSource};
  // Equals the consolidation table's count once BuildSendTable has run.
  std::int16_t sendCount = 0;
};

// The program's fatal error box, a sysop message when the state asks for
// one, then exit code 1. text is for the sysop message only.
[[noreturn]] void FatalStop(LinkRun& run, std::string_view text);

// LoadReportState, the stale temporaries of every file linkstat rewrites,
// the consolidation file path on the mail drive, the F-bag inventory.
void StartRun(LinkRun& run);

// First F-bag entry of the echo, or 0.
int FindFBag(const LinkRun& run, std::int32_t echo);

}  // namespace linkstat
