// Message area listing: every message of a host message area with its header
// and text, as the sysop would read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msglist {

// Header fields and text lines come from the host's files as they are;
// control bytes are shown as "." so a damaged file cannot drive the terminal.
std::string Printable(std::string_view text);

// Lists the area (a DOS directory path); returns the exit code: 0, 2 when
// message.ctl is missing, 10 when the area is damaged (listed to its end).
int ListArea(std::string_view areaDir);

// The usage text, shown for a wrong command line and by --help.
void WriteUsage();

// Runs the command on its command-line words; returns the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace msglist
