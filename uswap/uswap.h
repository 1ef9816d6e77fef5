// The user-file converter: keeps the host's gtuser.bbs as ngtuser.bbs and
// writes gtuser.bbs again in the older form, both with the host's stamp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace uswap {

inline constexpr std::size_t kLineCapacity = 250;
inline constexpr std::size_t kTailCapacity = 100;

// The older form of the user file's first line: every ";" removed, and after
// the first "00," the comma and the rest of that word dropped.
std::string ConvertUserLine(std::string_view line);

// Converts the user files of the host's home directory unless ngtuser.bbs
// already carries gtuser.bbs's stamp.
void SwapUserFiles(const std::string& gtPath);

// The banner of every run, which is also its usage text (--help).
void WriteBanner();

// The whole program; parameters are ignored.
int Run(const std::vector<std::string>& args);

}  // namespace uswap
