#include "dos/main.h"

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"

namespace dos {

int GuardedMain(const std::function<int()>& body) {
  int code = 0;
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
