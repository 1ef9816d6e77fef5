// gtcheck: the drive map and the host's files as the suite's programs see
// them, for drive-map mistakes that are otherwise guesswork.
#pragma once

#include <string>
#include <vector>

namespace gtcheck {

// The usage text, shown for any argument and by --help.
void WriteUsage();

// Prints the report; returns 0 when everything a nightly run needs is
// there, 1 otherwise (2 for arguments it does not take).
int Run(const std::vector<std::string>& args);

}  // namespace gtcheck
