// Consolidation change notices: gconsol.ctl against its backup from the
// previous run; every board whose G bag changed gets one "Netmail Change"
// message listing its added and removed echoes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/table.h"

namespace linkstat {

struct LinkRun;

inline constexpr std::size_t kNoticeCapacity = 3000;

struct Notice {
  // Position in the current table (addition) or the backup (removal); 0 once sent.
  std::int16_t entry = 0;
  bool added = false;
};

// The run's notices, removals first, then additions.
struct NoticeList {
  dos::FixedTable<Notice, kNoticeCapacity> list{"NoticeList"};
  std::int16_t count = 0;
};

// The two comparisons of the consolidation table's entries 1..a (the file
// now) with its spare 1..b (the backup), each notice with its console line.
void FindRemovals(LinkRun& run, NoticeList& notices, std::int16_t a, std::int16_t b);
void FindAdditions(LinkRun& run, NoticeList& notices, std::int16_t a, std::int16_t b);

// The M command, and the first step of the daily collection: load,
// compare, send, replace the backup.
void SendChangeNotices(LinkRun& run);

}  // namespace linkstat
