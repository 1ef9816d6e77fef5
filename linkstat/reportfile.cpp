#include "linkstat/reportfile.h"

#include <bit>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "hostlib/arclist.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"
#include "hostlib/ziplist.h"
#include "linkstat/reportformat.h"

namespace linkstat {

namespace {

// What counts is a whole bag holding the file as written, not the
// archiver's exit code; the checksum tells this run's file from an entry
// of the same name and size that an earlier run left in the bag.
bool BagHoldsFile(const std::string& bag, const std::string& archiver,
                  const std::string& filePath) {
  const dos::Bytes file = dos::ReadFileBytes(filePath, "ArchiveIntoBag");
  std::vector<host::ZipEntry> entries;
  if (archiver == "pkzip") {
    return host::ReadZipDirectory(bag, entries) &&
           host::HoldsFile(entries, host::BareName(filePath), file.size(),
                           host::ZipCrc(file.data(), file.size()));
  }
  return host::ReadArcDirectory(bag, entries) &&
         host::HoldsFile(entries, host::BareName(filePath), file.size(),
                         host::ArcCrc(file.data(), file.size()));
}

}  // namespace

// The shared reader names the source markers as the report tables do.
static_assert(report::kNoSourceKey == NoSource && report::kSponsoredKey == SponsoredHere);

ReportFileNames FormReportFileNames() {
  const host::HostConfig& h = host::Host();
  const std::string base = "AG" + host::PadNumber(h.boardNet, 3) + host::PadNumber(h.boardNode, 3);
  return {base + ".lll", base + ".rrr"};
}

std::string ReportFilePath(const LinkRun& run, const std::string& name) {
  return std::string(1, run.state.netmailDrive) + ":\\mailout\\fileout\\" + name;
}

// The order of the appends is the file layout, and the counts must match the records:
// DecodeReportFile refuses a file whose size differs from what its counts give. The send list has
// to be grouped by node, since a send record does not name its node.
dos::Bytes EncodeReportFile(const LinkRun& run, const ReportTables& t, std::uint32_t stamp) {
  const ReportState& s = run.state;
  const host::HostConfig& h = host::Host();
  dos::Bytes out;
  // Room for the largest report (1000 nodes and echoes, 3000 sends) at once;
  // this also spares g++ 12 a false overflow finding at -O2.
  out.reserve(64 + 9 * 1000 + 5 * 1000 + 2 * 3000);
  report::AppendItem(out, {static_cast<std::int32_t>(stamp), report::kCodeStamp});
  report::AppendItem(out, {host::NetNodeKey(h.boardNet, h.boardNode), report::kCodeBoard});
  report::AppendItem(out, {s.nodeCount, report::kCodeCount});
  // The set bits of nodeDays are counted as the connect days: binary 10110 gives 3.
  for (std::int16_t i = 1; i <= s.nodeCount; ++i)
    report::AppendNodeRecord(out,
                             {s.nodes(i), static_cast<std::uint8_t>(std::popcount(s.nodeDays(i))),
                              t.nodeSourceCount(i), t.nodeSendCount(i)});
  report::AppendItem(out, {s.echoCount, report::kCodeCount});
  for (std::int16_t i = 1; i <= s.echoCount; ++i)
    report::AppendEchoRecord(out, {s.echoes(i), t.echoStatus(i)});
  for (std::int16_t i = 1; i <= t.sendListCount; ++i) report::AppendSendRecord(out, t.sendList(i));
  return out;
}

void WriteReportFile(LinkRun& run, const ReportTables& t, const std::string& name) {
  dos::FileRewrite file(ReportFilePath(run, name), "WriteReportFile");
  const dos::Bytes bytes = EncodeReportFile(run, t, dos::PackStamp(dos::Now()));
  dos::WriteLn(" putting data in file for " + std::to_string(run.state.nodeCount) + " nodes ");
  run.RunSummary(kSummaryReportNodes) = run.state.nodeCount;
  dos::WriteLn(" putting data in file for " + std::to_string(run.state.echoCount) + " echos ");
  run.RunSummary(kSummaryReportEchoes) = run.state.echoCount;
  file.Write(bytes);
  file.Commit();
  dos::WriteLn(" file written -- ok ");
}

// Net comes first in the parameters but last in the name, as the extension.
std::string BagName(const LinkRun& run, std::int16_t net, std::int16_t node) {
  return std::string(1, run.state.netmailDrive) + ":\\mailout\\B0001" + host::PadNumber(node, 3) +
         "." + host::PadNumber(net, 3);
}

// A ZIP archive begins with the letters PK, so the first byte is enough to pick pkzip; a bag that
// starts with another byte stays with pkarc.
std::string ChooseArchiver(const std::string& bag) {
  if (!host::FileExists(bag)) return "pkzip";
  dos::RecordFile file(bag, dos::RecordFile::Mode::ReadWrite, "ArchiveIntoBag");
  std::uint8_t first = 0;
  file.ReadAt(0, &first, 1);
  // Closed before ArchiveIntoBag starts an archiver on the same bag.
  file.Close();
  return first == 'P' ? "pkzip" : "pkarc";
}

void ArchiveIntoBag(LinkRun& run, std::int16_t net, std::int16_t node,
                    const std::string& filePath) {
  const std::string bag = BagName(run, net, node);
  const std::string archiver = ChooseArchiver(bag);
  host::RunFromPath(archiver, bag + " " + filePath);
  // The day is not done without its bag: the stop leaves it to run again.
  if (!BagHoldsFile(bag, archiver, filePath)) {
    dos::WriteLn(" " + bag + " does not hold " + host::BareName(filePath) + " , program halted ");
    dos::Halt(1);
  }
}

}  // namespace linkstat
