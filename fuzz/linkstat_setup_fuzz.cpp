// linkstat C: the custom install dialog fed the input as console answers,
// then the setup listing of the state it saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/run.h"
#include "linkstat/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "mailin/F8384123.E01", "bag");
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console(std::string(reinterpret_cast<const char*>(data), size));
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  static linkstat::LinkRun run;
  run = linkstat::LinkRun{};
  fuzz::Guarded([] { linkstat::CustomInstall(run); });
  run = linkstat::LinkRun{};
  fuzz::Guarded([] {
    linkstat::StartRun(run);
    linkstat::ShowSetup(run);
  });
  return 0;
}
