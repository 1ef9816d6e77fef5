/*
 * Reads the node list into keys and sysop names. NodelistKey decides which lines count, so
 * headings and other text drop out without an error. ReadNodelist collects the rest in a map,
 * which gives both the order and the single entry per board.
 */
#include "agmap/nodelist.h"

#include <map>

#include "dos/files.h"

namespace agmap {

namespace {

// An empty text passes too; callers check the length first.
bool Digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only. Its callers hand it three, so the sum cannot overflow.
int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::optional<std::int32_t> NodelistKey(std::string_view line) {
  // The length test must come first, as the others index into the line. 012/045 gives 12 * 1000 +
  // 45 = 12045.
  if (line.size() < 7 || line[3] != '/' || !Digits(line.substr(0, 3)) ||
      !Digits(line.substr(4, 3)))
    return std::nullopt;
  return Number(line.substr(0, 3)) * 1000 + Number(line.substr(4, 3));
}

std::vector<ListedBoard> ReadNodelist(const std::string& dosPath) {
  std::map<std::int32_t, std::string> boards;
  dos::TextReader reader(dosPath, "ReadNodelist");
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(250);
    const std::optional<std::int32_t> key = NodelistKey(line);
    if (!key) continue;
    // A line that ends before column 62 still lists its board, with an empty name; one that ends
    // inside the field gives what is there.
    std::string sysop = line.size() > 61 ? std::string(line.substr(61, 18)) : std::string();
    while (!sysop.empty() && sysop.back() == ' ') sysop.pop_back();
    // emplace leaves an existing entry alone, which is what lets the first line of a key win.
    boards.emplace(*key, sysop);
  }
  reader.Close();
  std::vector<ListedBoard> out;
  for (auto& [key, sysop] : boards) out.push_back({key, std::move(sysop)});
  return out;
}

}  // namespace agmap
