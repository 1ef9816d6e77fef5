// agview: prints a report data file (AG*.rrr / AG*.lll) as readable tables
// for sysops and collecting hubs. A damaged file is described, never read
// past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/bytes.h"
#include "linkstat/reportformat.h"

namespace agview {

struct ReportContents {
  std::uint32_t stamp = 0;
  std::int32_t board = 0;
  std::vector<linkstat::report::NodeRecord> nodes;
  std::vector<linkstat::report::EchoRecord> echoes;
  std::vector<std::int16_t> sends;  // echo positions, grouped by node
};

// Decodes a whole file; on damage returns false with the reason in error.
bool DecodeReportFile(const dos::Bytes& bytes, ReportContents& contents, std::string& error);

// The readable tables, one text per console line.
std::vector<std::string> FormatReport(const ReportContents& contents);

// The usage text, shown without a file and by --help.
void WriteUsage();

// The program: agview FILE. Exit codes: 0 shown, 1 usage, 2 unreadable or damaged.
int Run(int argc, char** argv);

}  // namespace agview
