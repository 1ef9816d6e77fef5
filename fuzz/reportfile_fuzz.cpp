// A report data file (AG*.rrr / AG*.lll) as the shared reader decodes it
// for agview and agmap, as agview shows it, and as zqpurge checks it on a
// collecting hub.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agview/agview.h"
#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "zqpurge/zqpurge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  dos::testing::FakeConsole console;
  const dos::Bytes bytes(data, data + size);
  agview::ReportContents contents;
  std::string error;
  fuzz::Guarded([&] {
    if (agview::DecodeReportFile(bytes, contents, error)) agview::FormatReport(contents);
  });
  board.Write('C', "AG012045.RRR", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Guarded([] { zqpurge::CheckReportFile("AG012045.RRR"); });
  return 0;
}
