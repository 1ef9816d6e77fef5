// The four stand-ins for the outside programs the suite starts. Each takes
// its command-line words (without the program name) and returns the exit
// code; failures have written their one line on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dostools {

// pkzip ARCHIVE FILE...
int RunPkzip(const std::vector<std::string>& args);
// pkunzip ARCHIVE [DIR]
int RunPkunzip(const std::vector<std::string>& args);
// pkarc ARCHIVE FILE...
int RunPkarc(const std::vector<std::string>& args);
// doscmd /C COMMAND
int RunDoscmd(const std::vector<std::string>& args);

// "usage: " and the stand-in's command line above, as its usage failure and
// --help show it.
std::string UsageText(std::string_view tool);
void WritePkzipUsage();
void WritePkunzipUsage();
void WritePkarcUsage();
void WriteDoscmdUsage();

}  // namespace dostools
