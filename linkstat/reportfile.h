// Report data files in \mailout\fileout of the mail drive, and their
// packing into the collectors' outbound bags in \mailout.
#pragma once

#include <cstdint>
#include <string>

#include "linkstat/run.h"
#include "linkstat/tables.h"

namespace linkstat {

struct ReportFileNames {
  std::string local;     // AGnnnmmm.lll
  std::string national;  // AGnnnmmm.rrr
};

// From the board's own net and node (BoardNet, BoardNode of the host).
ReportFileNames FormReportFileNames();
// netmailDrive:\mailout\fileout\ + name.
std::string ReportFilePath(const LinkRun& run, const std::string& name);

// The whole file from the node and echo tables and the prepared report
// tables, as one whole-file rewrite: a stop half way leaves no partial file
// for an archiver to pick up. Sets RunSummary 4 and 5.
void WriteReportFile(LinkRun& run, const ReportTables& t, const std::string& name);
// The file's bytes as WriteReportFile writes them, stamped with stamp.
dos::Bytes EncodeReportFile(const LinkRun& run, const ReportTables& t, std::uint32_t stamp);

// netmailDrive:\mailout\B0001 + node + "." + net of the collector.
std::string BagName(const LinkRun& run, std::int16_t net, std::int16_t node);
// "pkzip" for a bag that begins with P or none yet, else "pkarc".
std::string ChooseArchiver(const std::string& bag);
// Adds the file to the collector's bag with the matching archiver.
void ArchiveIntoBag(LinkRun& run, std::int16_t net, std::int16_t node, const std::string& filePath);

}  // namespace linkstat
