// bagtrim: the sysop's menu-driven scrubber of gconsol.ctl. Every edit stays
// in memory until the sysop quits with save.
#pragma once

#include <string>
#include <vector>

namespace bagtrim {

// The usage text of --help: the banner without the host's GTPATH, and the
// command line.
void WriteUsage();

// The whole program; returns the exit code (run-time stops are thrown).
int Run(const std::vector<std::string>& args);

// The menu choice as the answer's character codes give it: -1 for an empty
// answer, c - 48 for one character, (c1 - 48) * 10 + (c2 - 48) for two.
int MenuChoice(const std::string& answer);

}  // namespace bagtrim
