// The columns of the host's node list (nodelist.bbs) and echo list
// (echolist.bbs): a line begins with its key, 012/045 or E01/234, and holds
// its fields in fixed columns (1-based below, as the lists are documented).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::lists {

// Columns 1-7: the key.
inline constexpr std::size_t kKeyLength = 7;
// Node list: the sysop's name in columns 62-79.
inline constexpr long kSysopColumn = 62;
inline constexpr long kSysopWidth = 18;
// Echo list: the status in column 8 (R retired, # renumbered), the title in
// columns 10-38.
inline constexpr std::size_t kStatusColumn = 8;
inline constexpr long kTitleColumn = 10;
inline constexpr long kTitleWidth = 29;

// The key as a list line begins with it: 012/045 for net * 1000 + node,
// E01/234 for group * 1000 + number (cut to the key's seven columns).
std::string NodeKeyText(std::int32_t key);
std::string EchoKeyText(std::int32_t echo);

// The net/node key of a node list line that begins with nnn/nnn; none for
// any other line (comments, headings).
std::optional<std::int32_t> NodeLineKey(std::string_view line);

// The sysop column of a node list line as it stands, blanks included;
// empty when the line ends before it.
std::string NodeLineSysop(std::string_view line);
// The title column of an echo list line, and its status byte (a blank when
// the line ends before it).
std::string EchoLineTitle(std::string_view line);
char EchoLineStatus(std::string_view line);

}  // namespace formats::lists
