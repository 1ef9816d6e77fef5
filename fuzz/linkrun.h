// The linkstat run the targets of linkstat's readers start from: a fresh
// report state on Wednesday 16 December 2009 (day 8384). One object serves
// every input, as the run's tables are too large for the stack.
#pragma once

#include "linkstat/run.h"
#include "linkstat/state.h"

namespace fuzz {

inline linkstat::LinkRun& FreshLinkRun() {
  static linkstat::LinkRun run;
  run = linkstat::LinkRun{};
  linkstat::InitReportState(run.state);
  run.Today = 8384;
  return run;
}

}  // namespace fuzz
