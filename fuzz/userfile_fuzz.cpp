// gtuser.bbs as uswap converts it to the older form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "uswap/uswap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "GT/gtuser.bbs", std::string_view(reinterpret_cast<const char*>(data), size));
  dos::testing::FakeConsole console;
  // The DOS path names the folder the file was written to above. Damaged records may end the swap
  // with a dos::RunError, which still counts as a normal run.
  fuzz::Guarded([] { uswap::SwapUserFiles("C:\\GT\\"); });
  return 0;
}
