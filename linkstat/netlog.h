// The host's network log gtnet.log: the boards that connected, by run day.
#pragma once

#include <string_view>

#include "linkstat/run.h"

namespace linkstat {

// Reads the part of gtnet.log not read before (streamed, constant memory)
// into the node table; keeps logIdentity and logResumeLine.
void ScanNetworkLog(LinkRun& run);

}  // namespace linkstat
