// dskwarn's arguments (split from the input at blanks) against a fake disk:
// drives C: to J: with free space from the input's first bytes, on a board
// whose sysop area takes the alarm message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/testing/fakes.h"
#include "dskwarn/dskwarn.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  fuzz::WriteStandardHost(board);
  const std::size_t skip = size < 8 ? size : 8;
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  dos::testing::FakeDiskQuery disk;
  for (std::size_t i = 0; i < skip; ++i)
    disk.free[static_cast<char>('C' + i)] = static_cast<std::uint64_t>(data[i]) << (2 * i + 10);
  const std::string_view args(reinterpret_cast<const char*>(data) + skip, size - skip);
  fuzz::Guarded([&] { dskwarn::Run(fuzz::SplitWords(args)); });
  return 0;
}
