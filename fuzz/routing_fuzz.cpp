// The routing file and two include files (A.BBS and B.BBS in the host's
// home directory) as the daily collection parses them.
#include <cstddef>
#include <cstdint>

#include "dos/testing/fakes.h"
#include "fuzz/linkrun.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/routing.h"
#include "linkstat/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 3);
  board.Write('C', "GT/routing.bbs", parts[0]);
  board.Write('C', "GT/a.bbs", parts[1]);
  board.Write('C', "GT/b.bbs", parts[2]);
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
  // A few carried echoes, so that sources are set.
  for (std::int32_t echo : {0, 1001, 1002, 2010, 5010, 99999}) {
    ++run.state.echoCount;
    run.state.echoes(run.state.echoCount) = echo;
  }
  fuzz::Guarded([&run] { linkstat::ParseRoutingFile(run); });
  return 0;
}
