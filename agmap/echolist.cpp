/*
 * Reads an echo list into a map from echo number to title. EcholistKey decides which lines count,
 * and lines without a key are skipped.
 */
#include "agmap/echolist.h"

#include "dos/files.h"
#include "formats/lists.h"

namespace agmap {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> EcholistKey(std::string_view line) {
  if (line.size() < formats::lists::kKeyLength || (line[0] != 'E' && line[0] != 'e') ||
      !Digit(line[1]) || !Digit(line[2]) || line[3] != '/' || !Digit(line[4]) ||
      !Digit(line[5]) || !Digit(line[6]))
    return std::nullopt;
  // E01/123 gives group 1 and number 123, so the key is 1 * 1000 + 123 = 1123; a number has three
  // digits, so it cannot spill into the group.
  const int group = (line[1] - '0') * 10 + (line[2] - '0');
  const int number = (line[4] - '0') * 100 + (line[5] - '0') * 10 + (line[6] - '0');
  return group * 1000 + number;
}

std::map<std::int32_t, std::string> ReadEcholist(const std::string& dosPath) {
  std::map<std::int32_t, std::string> titles;
  dos::TextReader reader(dosPath, "ReadEcholist");
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(250);
    const std::optional<std::int32_t> key = EcholistKey(line);
    if (!key) continue;
    std::string title = formats::lists::EchoLineTitle(line);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    while (!title.empty() && title.front() == ' ') title.erase(0, 1);
    // emplace leaves an existing entry alone, so a repeated echo keeps its first title.
    titles.emplace(*key, std::move(title));
  }
  reader.Close();
  return titles;
}

}  // namespace agmap
