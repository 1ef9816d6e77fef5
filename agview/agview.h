// agview: prints report data files (AG*.rrr / AG*.lll) as readable tables
// for sysops and collecting hubs, decoded by the strict reader of
// formats/reportfile.h. A damaged file is described, never read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/reportfile.h"

namespace agview {

// The readable tables, one text per console line.
std::vector<std::string> FormatReport(const formats::report::ReportContents& contents);

// The usage text, shown without a file and by --help.
void WriteUsage();

// The program: agview FILE... (DOS wildcards allowed), each file in turn.
// Exit codes: 0 every file shown, 1 usage, 2 any file missing or damaged.
int Run(const std::vector<std::string>& args);

}  // namespace agview
