// nodelist.bbs and echolist.bbs as the lookups read them. The first line of
// the input gives the keys looked up; the node list and the echo list follow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "hostlib/lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 3);
  board.Write('C', "GT/nodelist.bbs", parts[1]);
  board.Write('C', "GT/echolist.bbs", parts[2]);
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  fuzz::Guarded([&] {
    // The keys as a sysop types them: the node and echo answers.
    const auto node = host::ParseNetNodeAnswer(parts[0]);
    const auto echo = host::ParseEchoAnswer(parts[0]);
    const std::int32_t key = node ? *node : 12045;
    const std::int32_t number = echo ? *echo : 1001;
    host::LookupNodeSysop(key);
    host::FindNodelistLine(key);
    host::LookupEcho(number);
    host::FindEcholistLine(number);
  });
  return 0;
}
