// A text bulletin through tintbul's copy; the first byte picks the colour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "tintbul/tintbul.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // Empty input has no first byte to take, so it gets colour 1 and an empty bulletin.
  const int colour = in.empty() ? 1 : tintbul::ColourNumber(in.substr(0, 1));
  // The colour byte stays out of the file: the input "4abc" writes "abc".
  board.Write('C', "GT/bullet1.bbs", in.empty() ? in : in.substr(1));
  dos::testing::FakeConsole console;
  fuzz::Guarded(
      [colour] { tintbul::CopyBulletin("C:\\GT\\bullet1.bbs", "C:\\GT\\bullet1.cbs", colour); });
  return 0;
}
