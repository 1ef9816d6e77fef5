#include "dos/main.h"

#include <csignal>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"

namespace dos {

int GuardedMain(const std::function<int()>& body) {
  int code = 0;
  // A closed standard output must not kill a program half way through its
  // files; console text that cannot be written is lost instead.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    YearShift();
    code = body();
  } catch (const RunError& e) {
    if (!e.isHalt()) WriteLn(e.Report());
    code = e.code();
  }
  FlushConsole();
  return code & 0xFF;
}

}  // namespace dos
