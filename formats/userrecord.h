// The first line of the host's user file gtuser.bbs, and its older form
// that companions made before the host's newer user file still read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

// The line that counts: the first, up to this many characters.
inline constexpr std::size_t kUserLineCapacity = 250;
// What the older form keeps of the text after the dropped word.
inline constexpr std::size_t kUserLineTailCapacity = 100;

// The older form: every ";" removed, and after the first "00," the comma
// and the rest of that word dropped.
std::string OlderUserLine(std::string_view line);

}  // namespace formats
