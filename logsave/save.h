// The save command: the three logs on their days, then the user files.
#pragma once

#include <string>

#include "logsave/logs.h"

namespace logsave {

// False when a due log was kept or a user archive was not made; each such
// case has its line.
bool SaveFiles();
// One log job: the date rule, the already-run test and the archiving.
bool SaveLog(const LogKind& log);
// The user control files, on every save.
bool SaveUserFiles();

// True when both files exist and hold the same bytes (read in bounded
// pieces).
bool SameContents(const std::string& dosPathA, const std::string& dosPathB);
// True when the first file begins with every byte of the second (a copy of
// a log the host may have written to since).
bool StartsWithContents(const std::string& dosPath, const std::string& prefixPath);

}  // namespace logsave
