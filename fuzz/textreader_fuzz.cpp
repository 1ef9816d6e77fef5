// The text reader against the line rules taken a byte at a time: every way
// of reading (line by line, a whole-file loop after some lines by either
// search, a kept view) must give the reference's lines at any buffer size,
// and the AVX2 search the reference's line ends. The first two bytes pick
// the buffer size and the line capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/testing/textlines.h"
#include "dos/textreader.h"
#include "fuzz/support.h"

namespace {

using Lines = std::vector<std::string>;

void Expect(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr std::size_t kSizes[] = {1, 2, 3, 7, 63, 64, 65, 100, 128, 4096, 64 * 1024};
  const std::size_t bufferSize = kSizes[data[0] % std::size(kSizes)];
  const std::size_t capacity = data[1] < 128 ? data[1] : 255 + (data[1] - 128) * 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "t.txt", text);
  const Lines expected = dos::testing::LinesByByte(text, capacity);

  Lines byLine;
  {
    dos::TextReader in("C:\\T.TXT", "Fuzz", bufferSize);
    std::string_view kept;
    std::string keptText;
    in.Keep(kept);
    std::string_view line;
    while (in.NextLine(line, capacity)) {
      Expect(kept == keptText);
      byLine.emplace_back(line);
      if (byLine.size() % 2 == 1) {
        kept = line;
        keptText = std::string(line);
      }
    }
    Expect(kept == keptText);
    Expect(in.Eof());
  }
  Expect(byLine == expected);

  for (bool avx2 : {true, false}) {
    for (std::size_t first : {std::size_t{1}, expected.size() / 2}) {
      dos::TextReader in("C:\\T.TXT", "Fuzz", bufferSize);
      if (!avx2) in.SearchWithoutAvx2();
      Lines each;
      for (std::size_t i = 0; i < first && !in.Eof(); ++i) each.emplace_back(in.NextLine(capacity));
      in.ForEachLine(capacity, [&](std::string_view line) { each.emplace_back(line); });
      Expect(each == expected);
    }
  }

  // The AVX2 search against the rules, from a start the first byte picks.
  if (dos::HasAvx2() && text.size() <= 65536) {
    const std::size_t from = data[0] % (text.size() + 1);
    const std::string padded = std::string(text) + std::string(64, '\n');
    std::vector<std::uint16_t> got(text.size() - from + 1);
    got.resize(dos::FindLineEndsAvx2(padded.data(), from, text.size(), got.data()));
    std::vector<std::uint16_t> want;
    for (std::size_t i = from; i < text.size(); ++i)
      if (text[i] == '\r' || (text[i] == '\n' && (i == from || text[i - 1] != '\r')))
        want.push_back(static_cast<std::uint16_t>(i - from));
    Expect(got == want);
  }
  return 0;
}
