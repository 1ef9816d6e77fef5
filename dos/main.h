// The one place where a program's run-time errors and halts become its
// console line and exit code.
#pragma once

#include <functional>

namespace dos {

// Validates the layer's environment (DOS_YEAR_SHIFT), runs body and returns
// its exit code, or the code of a RunError thrown out of it. The console is
// flushed in every case. Use as: return dos::GuardedMain([&] { return Run(...); });
int GuardedMain(const std::function<int()>& body);

}  // namespace dos
