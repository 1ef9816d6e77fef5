/*
 * Reads a node list line by line into a map keyed by board, then copies that map into a vector,
 * which gives the key order.
 */
#include "agmap/nodelist.h"

#include <map>

#include "dos/files.h"
#include "formats/lists.h"

namespace agmap {

std::optional<std::int32_t> NodelistKey(std::string_view line) {
  return formats::lists::NodeLineKey(line);
}

std::vector<ListedBoard> ReadNodelist(const std::string& dosPath) {
  std::map<std::int32_t, std::string> boards;
  dos::TextReader reader(dosPath, "ReadNodelist");
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(250);
    const std::optional<std::int32_t> key = NodelistKey(line);
    if (!key) continue;
    std::string sysop = formats::lists::NodeLineSysop(line);
    while (!sysop.empty() && sysop.back() == ' ') sysop.pop_back();
    // emplace leaves an existing entry alone, so a repeated key keeps its first sysop.
    boards.emplace(*key, sysop);
  }
  reader.Close();
  std::vector<ListedBoard> out;
  for (auto& [key, sysop] : boards) out.push_back({key, std::move(sysop)});
  return out;
}

}  // namespace agmap
