// The restore command: the menu and its five restores.
#pragma once

#include "logsave/logs.h"

namespace logsave {

void RestoreFiles();
// Gathers the live log and its archived generations into the log's .old file.
void RestoreLog(const LogKind& log);
// One chosen user archive over the live user files.
void RestoreUserFiles();
// linkstat's backup gconsol.bbk over \mailout\gconsol.ctl.
void RestoreConsolidation();

}  // namespace logsave
