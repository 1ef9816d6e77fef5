// The one place where a program's run-time errors and halts become its
// console line and exit code.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Validates the layer's environment (DOS_YEAR_SHIFT), runs body and returns
// its exit code, or the code of a RunError thrown out of it. The console is
// flushed in every case. Use as: return dos::GuardedMain([&] { return Run(...); });
int GuardedMain(const std::function<int()>& body);

// The same for the stand-in tools, whose failure lines go to standard error:
// the configuration line and a run-time error's line are written there.
int GuardedToolMain(const std::function<int()>& body);

// A set-up fault that stops the program (GTPATH unset or mistyped, gt.cnf
// missing): one line naming the cause and its fix, written to standard error
// as "PROGRAM: LINE" when the program then ends with a non-zero exit code.
// Standard output keeps the program's own texts. The last one noted counts;
// a path on no drive is named instead, since that line is more exact.
void NoteStopCause(std::string_view line);

// What "--help" and "--version" show for a program.
struct ProgramInfo {
  std::string_view name;
  void (*writeUsage)();
};

// "--help" or "--version" as the only argument writes the usage text, or the
// name and the suite's version, and gives true: the program then ends with 0
// and touches nothing. Any other command line gives false. After the usage
// text, which stays the program's own on standard output, one line on
// standard error names the manual page that is its reference (manual: "man
// linkstat"; empty for none).
bool AnswerHelpOrVersion(const ProgramInfo& program, const std::vector<std::string>& args,
                         std::string_view manual = {});

// GuardedMain and GuardedToolMain after AnswerHelpOrVersion; args are the
// words after the program's name.
int GuardedMain(const ProgramInfo& program, const std::vector<std::string>& args,
                const std::function<int()>& body);
int GuardedToolMain(const ProgramInfo& program, const std::vector<std::string>& args,
                    const std::function<int()>& body);

// The one entry of every program: the words after its name go to run, inside
// GuardedMain, after --help and --version. Used through SUITE_MAIN.
int ProgramMain(std::string_view name, void (*writeUsage)(), int (*run)(const std::vector<std::string>&),
                int argc, char** argv);

}  // namespace dos

// A program's main: SUITE_MAIN("opnote", opnote::WriteBanner, opnote::Run).
// suite_program() in CMake writes this line for each program.
#define SUITE_MAIN(name, writeUsage, run) \
  int main(int argc, char** argv) { return ::dos::ProgramMain(name, writeUsage, run, argc, argv); }
