// Consolidation change notices: gconsol.ctl against its backup from the
// previous run; every board whose G bag changed gets one "Netmail Change"
// message listing its added and removed echoes.
#pragma once

#include <cstdint>

namespace linkstat {

struct LinkRun;

// The M command, and the first step of the daily collection: load,
// compare, send, replace the backup.
void SendChangeNotices(LinkRun& run);

}  // namespace linkstat
