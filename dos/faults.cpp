/*
 * Counts writes and makes one chosen write fail or kill the process. The calls share one static
 * FaultHook. ArmWriteFault fills it, or else the first WriteFaultDue does so from the environment.
 */
#include "dos/faults.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dos/error.h"

namespace dos {
namespace {

constexpr const char* kStopVariable = "GTSUITE_TEST_STOP_AT_WRITE";
constexpr const char* kFailVariable = "GTSUITE_TEST_FAIL_AT_WRITE";

struct FaultHook {
  bool read = false;
  long count = 0;
  long armedAt = 0;
  WriteFault kind = WriteFault::None;
};

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

long PositiveNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  // "12" gives 12; "12x", "-3" and "0" give 0, which arms nothing.
  return (*end == '\0' && n > 0) ? n : 0;
}

void ReadEnvironment(FaultHook& hook) {
  hook.read = true;
  if (long n = PositiveNumber(std::getenv(kStopVariable)); n > 0) {
    hook.armedAt = n;
    hook.kind = WriteFault::Kill;
  } else if (long m = PositiveNumber(std::getenv(kFailVariable)); m > 0) {
    hook.armedAt = m;
    hook.kind = WriteFault::Fail;
  }
  unsetenv(kStopVariable);
  unsetenv(kFailVariable);
}

}  // namespace

void ArmWriteFault(long n, WriteFault kind) {
  FaultHook& hook = Hook();
  // Keeps the next WriteFaultDue from replacing this setting with the environment's.
  hook.read = true;
  hook.count = 0;
  hook.armedAt = kind == WriteFault::None ? 0 : n;
  hook.kind = kind;
}

long WritesCounted() { return Hook().count; }

int WriteFaultDue() {
  FaultHook& hook = Hook();
  if (!hook.read) ReadEnvironment(hook);
  ++hook.count;
  // Equality makes the fault strike once: armed at 3, writes 1, 2, 4 and later pass.
  if (hook.kind == WriteFault::None || hook.count != hook.armedAt) return 0;
  if (hook.kind == WriteFault::Fail) return kWriteFailure;
  kill(getpid(), SIGKILL);
  // Reached only if kill returns; _exit flushes no stdio buffers.
  _exit(137);
}

}  // namespace dos
