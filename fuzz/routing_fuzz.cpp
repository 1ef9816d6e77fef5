// The routing file and two include files (A.BBS and B.BBS in the host's
// home directory) as the daily collection parses them. Every source the
// parse gives an echo is a net and node written on one line of the input,
// or this board's own for a sponsored echo: none comes from nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/testing/fakes.h"
#include "fuzz/linkrun.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "linkstat/routing.h"
#include "linkstat/run.h"
#include "linkstat/state.h"

namespace {

// The numbers of each line of the parts, blanks removed as the parser does;
// false when a line is longer than the parser reads or a number longer
// than four digits, where the parser's cut or wrap makes other numbers.
bool LineNumbers(const std::vector<std::string>& parts,
                 std::vector<std::vector<long>>& lines, bool& sponsored) {
  for (const std::string& whole : parts) {
    // The reader ends a text at its first Ctrl-Z.
    const std::string part = whole.substr(0, whole.find('\x1a'));
    std::size_t start = 0;
    while (start <= part.size()) {
      std::size_t end = part.find_first_of("\r\n", start);
      if (end == std::string::npos) end = part.size();
      const std::string_view raw(part.data() + start, end - start);
      if (raw.size() > 100) return false;
      std::vector<long> numbers;
      std::string digits;
      for (std::size_t i = 0; i <= raw.size(); ++i) {
        const unsigned char c = i < raw.size() ? static_cast<unsigned char>(raw[i]) : 0;
        if (i < raw.size() && c <= 32) continue;
        if (c >= '0' && c <= '9') {
          digits += static_cast<char>(c);
          continue;
        }
        if (c == '$') sponsored = true;
        if (digits.size() > 4) return false;
        // The parser steps over the arrow's ">" unread, which may be a
        // number's first digit: each tail of a number counts too.
        for (std::size_t from = 0; from < digits.size(); ++from)
          numbers.push_back(std::stol(digits.substr(from)));
        digits.clear();
      }
      lines.push_back(std::move(numbers));
      start = end + 1;
    }
  }
  return true;
}

bool FromALine(const std::vector<std::vector<long>>& lines, std::int32_t key) {
  for (const auto& numbers : lines)
    for (std::size_t a = 0; a < numbers.size(); ++a)
      for (std::size_t b = a + 1; b < numbers.size(); ++b)
        if (numbers[a] * 1000 + numbers[b] == key) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 3);
  board.Write('C', "GT/routing.bbs", parts[0]);
  board.Write('C', "GT/a.bbs", parts[1]);
  board.Write('C', "GT/b.bbs", parts[2]);
  host::Host().gtPath = "C:\\GT\\";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
  // A few carried echoes, so that sources are set.
  for (std::int32_t echo : {0, 1001, 1002, 2010, 5010, 99999}) {
    ++run.state.echoCount;
    run.state.echoes(run.state.echoCount) = echo;
  }
  fuzz::Guarded([&run] { linkstat::ParseRoutingFile(run); });

  std::vector<std::vector<long>> lines;
  bool sponsored = false;
  if (!LineNumbers(parts, lines, sponsored)) return 0;
  for (int i = 1; i <= run.state.echoCount; ++i) {
    const std::int32_t source = run.state.echoSources(i);
    if (source == linkstat::NoSource) continue;
    if (source == linkstat::SponsoredHere && sponsored) continue;
    if (!FromALine(lines, source)) std::abort();
  }
  return 0;
}
