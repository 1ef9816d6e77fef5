// tgate's arguments (split from the input at blanks) against a fake clock
// whose date and time come from the input's first bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "tgate/tgate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t when[4] = {};
  for (std::size_t i = 0; i < 4 && i < size; ++i) when[i] = data[i];
  const std::size_t skip = size < 4 ? size : 4;
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(1980 + when[0] % 120, 1 + when[1] % 12, 1 + when[2] % 28, when[3] % 24, when[3] % 60,
            when[0] % 60);
  const std::string_view args(reinterpret_cast<const char*>(data) + skip, size - skip);
  fuzz::Guarded([&] { tgate::Run(fuzz::SplitWords(args)); });
  return 0;
}
