// gtnet.log scanned against a state: the first part of the input is the
// remembered log identity, the second the remembered resume line, the
// third the count of boards already in the node table; the log follows.
// A second scan of the same log must find where the first one stopped: it
// never reports the log as corrupted. (It may count again: a log holding
// the remembered line twice is read on from its first copy. After a
// corrupted log the first scan reads from the log's first line, and a line
// counted there is not looked for again; that road is not checked.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/testing/fakes.h"
#include "dos/text.h"
#include "fuzz/linkrun.h"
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
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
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
  bool scanned = false;
  fuzz::Guarded([&] {
    linkstat::ScanNetworkLog(run);
    scanned = true;
  });
  if (!scanned || console.output.find(" gtnet.log has been corrupted ") != std::string::npos)
    return 0;
  console.output.clear();
  fuzz::Guarded([&] { linkstat::ScanNetworkLog(run); });
  if (console.output.find(" gtnet.log has been corrupted ") != std::string::npos) std::abort();
  return 0;
}
