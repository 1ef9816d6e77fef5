// The net's echo list, echolist.bbs: the titles the page gives the echoes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace agmap {

// The echo number of a line that begins with Enn/nnn; none for any other.
std::optional<std::int32_t> EcholistKey(std::string_view line);
// Each echo's title (blanks trimmed; the first line of an echo wins).
std::map<std::int32_t, std::string> ReadEcholist(const std::string& dosPath);

}  // namespace agmap
