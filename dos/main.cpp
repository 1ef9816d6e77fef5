/*
 * Runs a program's body and turns its result, or a RunError thrown out of it, into an exit code
 * from 0 to 255. The guarded entry points end in Guarded, which differs between them only in where
 * failure lines go: the current console, or standard error through a temporary console swap. The
 * forms that take a ProgramInfo answer --help and --version first and then skip Guarded
 * altogether. A stop cause noted while the body runs is kept until Guarded has the final code.
 */
#include "dos/main.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/drives.h"
#include "dos/error.h"

namespace dos {

namespace {

// Standard error, for the stand-ins' failure lines.
class ErrorConsole : public Console {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  void Flush() override {
    std::size_t done = 0;
    // A write may take only part of the text: if 10 of 30 bytes go out, the next round starts at
    // byte 10. An error ends the loop, and the rest is dropped by the clear below.
    while (done < text_.size()) {
      ssize_t n = ::write(2, text_.data() + done, text_.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    text_.clear();
  }
  bool ReadLine(std::string& line) override {
    line.clear();
    return false;
  }
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 26; }

 private:
  std::string text_;
};

// A stop caused by a path on no drive gets one line on standard error with
// the Linux path tried and the drive map; standard output stays the
// program's own.
std::string& StopCause() {
  static std::string cause;
  return cause;
}

// The drive fault wins over a noted cause, and an exit code of 0 prints neither.
void ReportDriveFault(int code) {
  std::string fault = DriveFault();
  if (fault.empty()) fault = StopCause();
  if (code == 0 || fault.empty()) return;
  ErrorConsole errors;
  errors.Write(std::string(program_invocation_short_name) + ": " + fault + "\n");
  errors.Flush();
}

int Guarded(const std::function<int()>& body, bool reportOnStandardError) {
  int code = 0;
  // A closed standard output must not kill a program half way through its
  // files; console text that cannot be written is lost instead.
  std::signal(SIGPIPE, SIG_IGN);
  ErrorConsole errors;
  auto report = [&](const std::function<void()>& write) {
    if (!reportOnStandardError) return write();
    // Restoring in a destructor puts the previous console back even when write throws, as the
    // checks below may.
    struct Restore {
      Console& previous;
      ErrorConsole& errors;
      ~Restore() {
        errors.Flush();
        SetConsole(&previous);
      }
    } restore{TheConsole(), errors};
    // Text already buffered goes out before the switch, so it comes ahead of the error line.
    restore.previous.Flush();
    SetConsole(&errors);
    write();
  };
  try {
    report([] {
      YearShift();
      DayShift();
    });
    code = body();
  } catch (const RunError& e) {
    if (!e.isHalt()) report([&] { WriteLn(e.Report()); });
    code = e.code();
  }
  FlushConsole();
  // The mask comes before the test for zero: a code of 256 counts as 0 and reports no fault.
  ReportDriveFault(code & 0xFF);
  return code & 0xFF;
}

}  // namespace

void NoteStopCause(std::string_view line) { StopCause() = std::string(line); }

int GuardedMain(const std::function<int()>& body) { return Guarded(body, false); }
int GuardedToolMain(const std::function<int()>& body) { return Guarded(body, true); }

bool AnswerHelpOrVersion(const ProgramInfo& program, const std::vector<std::string>& args,
                         std::string_view manual) {
  if (args.size() != 1) return false;
  if (args[0] == "--help") {
    program.writeUsage();
    if (!manual.empty()) {
      FlushConsole();
      ErrorConsole errors;
      errors.Write(std::string(program.name) + ": the reference is its manual page: " +
                   std::string(manual) + "\n");
      errors.Flush();
    }
  } else if (args[0] == "--version") {
    WriteLn(std::string(program.name) + " " + SUITE_VERSION);
  } else {
    return false;
  }
  FlushConsole();
  return true;
}

int GuardedMain(const ProgramInfo& program, const std::vector<std::string>& args,
                const std::function<int()>& body) {
  if (AnswerHelpOrVersion(program, args, "man " + std::string(program.name))) return 0;
  return GuardedMain(body);
}

int GuardedToolMain(const ProgramInfo& program, const std::vector<std::string>& args,
                    const std::function<int()>& body) {
  if (AnswerHelpOrVersion(program, args, "man 7 gtsuite")) return 0;
  return GuardedToolMain(body);
}

int ProgramMain(std::string_view name, void (*writeUsage)(), int (*run)(const std::vector<std::string>&),
                int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the range stays empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return GuardedMain({name, writeUsage}, args, [&] { return run(args); });
}

}  // namespace dos
