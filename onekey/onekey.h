// onekey: shows the caller a prompt or a text file over the serial port and
// ends with the key the caller (or the sysop) pressed as its exit code.
#pragma once

#include <string>
#include <vector>

namespace onekey {

enum class Mode { PromptThenKey, TextOnly, FileOnly, FileThenKey };

// The command-line words, each followed by one blank, cut to 250 characters.
std::string BuildPromptLine(const std::vector<std::string>& words);
Mode ModeOf(const std::string& promptLine);
// The text file's name: characters 2 to 81 of the prompt line, trailing
// blanks dropped.
std::string TextFileName(const std::string& promptLine);

// The usage text, shown without words and by --help.
void WriteUsage();

// The whole program; returns its exit code.
int Run(const std::vector<std::string>& args);

}  // namespace onekey
