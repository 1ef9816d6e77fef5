// The bulletin colouriser: a copy of a text bulletin with ANSI colour, a
// clear screen at the top of every 21-line page and a reset at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tintbul {

inline constexpr int kPageLines = 21;
inline constexpr std::size_t kLineCapacity = 250;

// ESC [ 3c ;1m for colour number c (1 = red .. 7 = white).
std::string ColourSequence(int colour);
// 0x12, clear screen, then the colour sequence.
std::string PageHeader(int colour);
// ESC [ 0m.
std::string ResetSequence();
// The colour number of the colour parameter: its first character's code less
// that of "0" (may be out of range).
int ColourNumber(std::string_view parameter);

// Writes the colour bulletin of input into output as a whole-file rewrite.
void CopyBulletin(const std::string& input, const std::string& output, int colour);

// The usage text, shown for a missing parameter and by --help.
void WriteUsage();

// The whole program; args are the parameters without the program name.
int Run(const std::vector<std::string>& args);

}  // namespace tintbul
