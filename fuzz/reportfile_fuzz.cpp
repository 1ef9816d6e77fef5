// A report data file (AG*.rrr / AG*.lll) through its two readers: the strict
// decode that agview and agmap show files through, with agview's tables of
// it, and the hub's check with zqpurge's purge. A file the strict decode
// takes is one the hub keeps, and zqpurge deletes exactly what the check
// calls bad.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "agview/agview.h"
#include "dos/testing/fakes.h"
#include "formats/reportfile.h"
#include "fuzz/support.h"
#include "zqpurge/zqpurge.h"

namespace rf = formats::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  dos::testing::FakeConsole console;
  const dos::Bytes bytes(data, data + size);
  rf::ReportContents contents;
  std::string error;
  const bool decoded = rf::DecodeReportFile(bytes, contents, error);
  if (decoded) fuzz::Guarded([&] { agview::FormatReport(contents); });

  const std::span<const std::uint8_t> head(bytes.data(), std::min(bytes.size(), rf::kHubMostRead));
  const rf::HubVerdict verdict = rf::CheckHubReport(head, bytes.size());
  // Past the hub's 16-bit bound on node records its check reads elsewhere.
  if (decoded && contents.nodes.size() <= static_cast<std::size_t>(rf::kHubMostNodeRecords) &&
      verdict.kind != rf::HubVerdict::Kind::Whole)
    std::abort();

  board.Write('C', "AG012045.RRR", std::string_view(reinterpret_cast<const char*>(data), size));
  bool deleted = false;
  fuzz::Guarded([&] { deleted = zqpurge::CheckReportFile("AG012045.RRR"); });
  if (deleted != (verdict.kind == rf::HubVerdict::Kind::Bad)) std::abort();
  return 0;
}
