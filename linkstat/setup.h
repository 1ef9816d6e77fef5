// linkstat's setup: standard install (I), custom install (C), show setup (D).
#pragma once

#include "linkstat/run.h"

namespace linkstat {

// A fresh state with the defaults, saved without a question.
void StandardInstall(LinkRun& run);
// A fresh state from the sysop's answers; saved only when confirmed.
void CustomInstall(LinkRun& run);
// The setup listing of the loaded state (after StartRun).
void ShowSetup(LinkRun& run);

}  // namespace linkstat
