// Time gate: one field of the date or time as the exit code, or compared
// with a number, so a batch file can branch on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/clock.h"

namespace tgate {

// The number argument: blanks skipped, one sign, digits up to the first
// other character (none gives 0), kept to its low 16 bits as a signed value.
std::int16_t ReadNumber(std::string_view text);

// The clock field named by a parameter letter (s m h d n y w, lower case
// only); false for any other letter.
bool SelectValue(char letter, const dos::DateTime& now, std::int16_t& value);

// The usage text, shown without arguments and by --help.
void WriteUsage();

// Runs the gate on the command-line words; returns the exit code (the low
// 8 bits of the value printed on the exit line).
int Run(const std::vector<std::string>& args);

}  // namespace tgate
