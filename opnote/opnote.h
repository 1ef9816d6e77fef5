// Sysop note: the words of the command line become a message to the sysop
// in the host's sysop message area.
#pragma once

#include <string>
#include <vector>

namespace opnote {

// The message's words line: every word followed by one blank. Arguments are
// split at blanks and tabs as DOS splits a command tail.
std::string WordsLine(const std::vector<std::string>& args);

// The banner shown without words, which is also the usage text (--help).
void WriteBanner();

// Runs the command on its command-line words; returns the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace opnote
