// The save command: the three logs on their days, then the user files.
#pragma once

#include <string>

#include "logsave/logs.h"

namespace logsave {

void SaveFiles();
// One log job: the date rule, the already-run test and the archiving.
void SaveLog(const LogKind& log);
// The user control files, on every save.
void SaveUserFiles();

// True when both files exist and hold the same bytes (read in bounded
// pieces).
bool SameContents(const std::string& dosPathA, const std::string& dosPathB);

}  // namespace logsave
