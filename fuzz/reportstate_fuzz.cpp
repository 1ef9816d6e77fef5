// linkstdb.bin as every command loads it (an old layout converted), then the
// setup listing of what was loaded and the record written back. What was
// written back loads and saves to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/run.h"
#include "linkstat/setup.h"
#include "linkstat/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "GT/linkstdb.bin", std::string_view(reinterpret_cast<const char*>(data), size));
  board.Write('C', "mailin/F8384123.E01", "bag");
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  static linkstat::LinkRun run;
  run = linkstat::LinkRun{};
  bool saved = false;
  fuzz::Guarded([&] {
    linkstat::StartRun(run);
    linkstat::ShowSetup(run);
    linkstat::SaveReportState(run);
    saved = true;
  });
  if (!saved) return 0;
  const std::string first = board.Read('C', "GT/linkstdb.bin");
  run = linkstat::LinkRun{};
  linkstat::LoadReportState(run);
  linkstat::SaveReportState(run);
  if (board.Read('C', "GT/linkstdb.bin") != first) std::abort();
  return 0;
}
