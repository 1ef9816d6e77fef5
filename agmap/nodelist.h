// The net's node list, nodelist.bbs: the boards the page expects to report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agmap {

struct ListedBoard {
  std::int32_t key = 0;
  std::string sysop;  // columns 62-79, blanks trimmed
};

// The key of a line that begins with nnn/nnn; none for any other line.
std::optional<std::int32_t> NodelistKey(std::string_view line);
// Every board of the list once (the first line of a key wins), in key order.
std::vector<ListedBoard> ReadNodelist(const std::string& dosPath);

}  // namespace agmap
