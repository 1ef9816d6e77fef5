// gt.cnf, sysop.bbs, schedule.bbs and gtmdir.bbs as LoadHostConfig reads
// them, one part of the input each.
#include <cstddef>
#include <cstdint>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 4);
  board.Write('C', "GT/gt.cnf", parts[0]);
  board.Write('C', "GT/sysop.bbs", parts[1]);
  board.Write('C', "GT/schedule.bbs", parts[2]);
  board.Write('C', "GT/gtmdir.bbs", parts[3]);
  dos::testing::FakeConsole console;
  fuzz::Guarded([] { host::LoadHostConfig(); });
  return 0;
}
