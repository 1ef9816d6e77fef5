// logsave R: the restore menu and its questions fed the input as console
// answers, on a board with archives of each kind. No child program can
// start here, so a restore stops where it would run one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "logsave/logsave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  fuzz::WriteStandardHost(board);
  board.Write('C', "gt_e_dir.all/lnkhold/gconsol.bbk", std::string(10, '\1'));
  dos::testing::FakeConsole console(std::string(reinterpret_cast<const char*>(data), size));
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  fuzz::Guarded([] { logsave::Run({"R"}); });
  return 0;
}
