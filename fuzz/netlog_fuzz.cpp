// gtnet.log scanned against a state: the first line of the input is the
// remembered log identity, the second the remembered resume line, the
// third the count of boards already in the node table; the log follows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/testing/fakes.h"
#include "dos/text.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/netlog.h"
#include "linkstat/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 4);
  board.Write('C', "GT/gtnet.log", parts[3]);
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  static linkstat::LinkRun run;
  run = linkstat::LinkRun{};
  linkstat::InitReportState(run.state);
  run.Today = 8384;
  run.state.logIdentity = dos::Cut(parts[0], linkstat::state::kLogIdentityCapacity);
  run.state.logResumeLine = dos::Cut(parts[1], linkstat::state::kLogResumeLineCapacity);
  // Boards loaded from the state, up to the table's limit.
  int loaded = 0;
  for (char c : parts[2].substr(0, 3))
    if (c >= '0' && c <= '9') loaded = loaded * 10 + (c - '0');
  for (int i = 1; i <= loaded; ++i) {
    run.state.nodes(i) = 1000 + i;
    run.state.nodeDays(i) = static_cast<std::uint8_t>(i);
  }
  run.state.nodeCount = static_cast<std::int16_t>(loaded);
  fuzz::Guarded([] { linkstat::ScanNetworkLog(run); });
  return 0;
}
