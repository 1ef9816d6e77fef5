// linkstat: the weekly mail connect report. The entry: command letters,
// help text and the once-a-day guard.
#pragma once

#include <string>
#include <vector>

#include "linkstat/run.h"

namespace linkstat {

// The help text with its pager.
void ShowHelp();
// The same pages without the pager, for --help.
void WriteHelpText();
// True (after its console line) when R or U already ran today.
bool AlreadyRanToday(const LinkRun& run);
// The program: args are the command-line words after the program name.
// Returns the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace linkstat
