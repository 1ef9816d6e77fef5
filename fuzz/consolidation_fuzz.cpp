// gconsol.ctl and its backup gconsol.bbk as linkstat's daily run loads them,
// compared for the change notices, and written back; a file written back
// loads and saves to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/linkrun.h"
#include "fuzz/support.h"
#include "hostlib/consolidation.h"
#include "hostlib/hostconfig.h"
#include "linkstat/notices.h"
#include "linkstat/run.h"
#include "linkstat/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 2);
  board.Write('C', "mailout/gconsol.ctl", parts[0]);
  board.Write('C', "gt_e_dir.all/lnkhold/gconsol.bbk", parts[1]);
  host::Host().gtPath = "C:\\GT\\";
  host::InitConsolidationTable();
  host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
  host::Consolidation().backupPath = "C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
  fuzz::Guarded([&] { linkstat::SendChangeNotices(run); });
  // bagtrim's road: the file loaded and rewritten whole, twice.
  board.Write('C', "mailout/gconsol.ctl", parts[0]);
  std::string written[2];
  for (std::string& bytes : written) {
    bool saved = false;
    fuzz::Guarded([&] {
      host::InitConsolidationTable();
      host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
      host::LoadConsolidation();
      host::SaveConsolidation();
      saved = true;
    });
    if (!saved) return 0;
    bytes = board.Read('C', "mailout/gconsol.ctl");
  }
  if (written[0] != written[1]) std::abort();
  return 0;
}
