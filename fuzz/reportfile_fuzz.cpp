// A report data file (AG*.rrr / AG*.lll) through its two readers: the strict
// decode that agview and agmap show files through, with agview's tables of
// it, and the hub's check with zqpurge's purge. A file the strict decode
// takes is one the hub keeps, a file the hub keeps and the strict decode
// refuses is refused for one of the reasons the two readers differ on, and
// zqpurge deletes exactly what the check calls bad.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "agview/agview.h"
#include "dos/testing/fakes.h"
#include "formats/reportfile.h"
#include "fuzz/support.h"
#include "zqpurge/zqpurge.h"

namespace rf = formats::report;

namespace {

// What the hub's check does not look at: the signs of the counts and the
// echo positions the sends name.
constexpr std::string_view kHubKeepsDespite[] = {
    "has a negative send count",  "the echo count -",
    "names the echo position",    "the node records give sources for",
    "has a negative source count",
};

bool HubMayKeep(const std::string& error) {
  for (std::string_view reason : kHubKeepsDespite)
    if (error.find(reason) != std::string::npos) return true;
  return false;
}

}  // namespace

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
  if (!decoded && verdict.kind == rf::HubVerdict::Kind::Whole && size >= 14) {
    const std::int32_t nodes = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[10]) | static_cast<std::uint32_t>(data[11]) << 8 |
        static_cast<std::uint32_t>(data[12]) << 16 | static_cast<std::uint32_t>(data[13]) << 24);
    if (nodes >= 0 && nodes <= rf::kHubMostNodeRecords && !HubMayKeep(error)) std::abort();
  }

  board.Write('C', "AG012045.RRR", std::string_view(reinterpret_cast<const char*>(data), size));
  bool deleted = false;
  fuzz::Guarded([&] { deleted = zqpurge::CheckReportFile("AG012045.RRR"); });
  if (deleted != (verdict.kind == rf::HubVerdict::Kind::Bad)) std::abort();
  return 0;
}
