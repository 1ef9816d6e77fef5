// A test aid: stops the layer at its Nth write (a rewrite's commit, an
// append's flush, a record write, a stamp, a directory made or removed, a
// file deleted or renamed, a child program run), so that tests can show what
// a stop at each write leaves behind without relying on timing.
//
// End-to-end tests arm it through the environment:
//   GTSUITE_TEST_STOP_AT_WRITE=N  the process is killed (SIGKILL) at write N
//   GTSUITE_TEST_FAIL_AT_WRITE=N  write N fails with run-time error 101
// Both are read once and taken out of the environment, so that child
// programs count their own writes only when a test arms them itself. A sysop
// never sets these.
#pragma once

namespace dos {

enum class WriteFault { None, Fail, Kill };

// Unit tests: the Nth write from now on (1 = the next) gets the fault;
// WriteFault::None disarms. Overrides the environment.
void ArmWriteFault(long n, WriteFault kind);
// Writes counted since the process started or the hook was last armed.
long WritesCounted();

// Called by the layer just before each write: 0 to go on, or the DOS code
// the write is to fail with. A kill does not return.
int WriteFaultDue();

}  // namespace dos
