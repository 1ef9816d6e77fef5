// The restore command: the menu and its five restores.
#pragma once

#include "logsave/logs.h"

namespace logsave {

// Each restore is false when a step it ran did not arrive, so something was
// not put in place; its line says what.
bool RestoreFiles();
// Gathers the live log and its archived generations into the log's .old file.
bool RestoreLog(const LogKind& log);
// One chosen user archive over the live user files.
bool RestoreUserFiles();
// linkstat's backup gconsol.bbk over \mailout\gconsol.ctl, under its lock.
bool RestoreConsolidation();

}  // namespace logsave
