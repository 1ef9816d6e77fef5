// The host's routing file (routing.bbs and its includes, five files deep):
// the source of each echo and the echoes sponsored here.
#pragma once

#include <string>
#include <string_view>

#include "linkstat/run.h"

namespace linkstat {

inline constexpr int kRoutingDepth = 5;

// Blanks removed; GtPath in front unless the name holds a drive.
std::string CompleteRoutingName(std::string_view name);
// Blanks, tabs and control characters removed, letters upper-cased.
std::string SqueezeRoutingLine(std::string_view line);
// Sets echoSources from the ACCEPT lines, registers sponsored echoes, sets
// RunSummary[6].
void ParseRoutingFile(LinkRun& run);
// The first position of the echo gets the source; an echo not carried is
// passed over.
void SetSource(LinkRun& run, std::int32_t echo, std::int32_t source);

}  // namespace linkstat
