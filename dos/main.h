// The one place where a program's run-time errors and halts become its
// console line and exit code.
#pragma once

#include <functional>

namespace dos {

// Validates the layer's environment (DOS_YEAR_SHIFT), runs body and returns
// its exit code, or the code of a RunError thrown out of it. The console is
// flushed in every case. Use as: return dos::GuardedMain([&] { return Run(...); });
int GuardedMain(const std::function<int()>& body);

// The same for the stand-in tools, whose failure lines go to standard error:
// the configuration line and a run-time error's line are written there.
int GuardedToolMain(const std::function<int()>& body);

}  // namespace dos
