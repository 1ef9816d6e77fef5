// linkstdb.bin as every command loads it (an old layout converted), then the
// setup listing of what was loaded and the record written back.
#include <cstddef>
#include <cstdint>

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
  fuzz::Guarded([] {
    linkstat::StartRun(run);
    linkstat::ShowSetup(run);
    linkstat::SaveReportState(run);
  });
  return 0;
}
