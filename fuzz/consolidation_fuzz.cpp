// gconsol.ctl and its backup gconsol.bbk as linkstat's daily run loads them,
// compared for the change notices, and written back.
#include <cstddef>
#include <cstdint>

#include "dos/testing/fakes.h"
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
  static linkstat::LinkRun run;
  run = linkstat::LinkRun{};
  linkstat::InitReportState(run.state);
  run.Today = 8384;
  fuzz::Guarded([] { linkstat::SendChangeNotices(run); });
  // bagtrim's road: the file loaded and rewritten whole.
  fuzz::Guarded([] {
    host::InitConsolidationTable();
    host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
    host::LoadConsolidation();
    host::SaveConsolidation();
  });
  return 0;
}
