// bagtrim's menu, dialogs and listings fed the input as console answers, on
// a board with a small gconsol.ctl.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bagtrim/bagtrim.h"
#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "formats/consolidation.h"

// Builds a fixed set of board files and a fixed date for each input, then makes one bagtrim run in
// which only the console answers vary.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  fuzz::WriteStandardHost(board);
  std::string ctl;
  // 8384 is the day number of 16 December 2009, the date set on the clock below; the other last
  // values are zero, one above it, and two below it by 4 and 284.
  for (const formats::ConsolidationEntry& e :
       {formats::ConsolidationEntry{12, 1, 1, 1, 8384}, formats::ConsolidationEntry{12, 1, 1, 2, 0},
        formats::ConsolidationEntry{12, 77, 1, 1, 9999}, formats::ConsolidationEntry{34, 2, 2, 10, 8380},
        formats::ConsolidationEntry{34, 2, 3, 100, 8100}}) {
    const formats::ConsolidationRecord r = formats::EncodeConsolidationEntry(e);
    ctl.append(r.begin(), r.end());
  }
  board.Write('C', "mailout/gconsol.ctl", ctl);
  board.Write(
      'C', "GT/nodelist.bbs",
      "012/001 Net 12 Host             Riverside         555-0120   Jordan Vale       \r\n");
  board.Write('C', "GT/echolist.bbs", "E01/001A Sysop Chatter                \r\n");
  // The explicit length keeps zero bytes in the input, which would otherwise end the answers
  // early.
  dos::testing::FakeConsole console(std::string(reinterpret_cast<const char*>(data), size));
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  // Run is handed neither fake, so console and clock must be constructed before this call and
  // outlive it.
  fuzz::Guarded([] { bagtrim::Run({}); });
  return 0;
}
