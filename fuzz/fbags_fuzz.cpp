// F-bag names: each line of the input becomes a file in C:\mailin, then the
// inventory is taken and the echo table brought in line with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/linkrun.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/fbags.h"
#include "linkstat/run.h"

namespace {

// Names Linux can hold as one entry of the folder.
bool Creatable(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 64 &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (int made = 0; made < 24 && start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(start, end - start);
    start = end + 1;
    if (!Creatable(name)) continue;
    board.Write('C', "mailin/" + name, "bag");
    ++made;
  }
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
  for (std::int32_t echo : {1001, 1002, 2010}) {
    ++run.state.echoCount;
    run.state.echoes(run.state.echoCount) = echo;
  }
  fuzz::Guarded([&] {
    linkstat::TakeFBagInventory(run);
    linkstat::PruneEchoes(run);
    linkstat::AddNewEchoes(run);
  });
  return 0;
}
