// The program's environment block, in its order.
#pragma once

#include <string>
#include <vector>

namespace dos {

// Entries "NAME=value" as the process has them.
std::vector<std::string> EnvironmentBlock();
// The value of a variable (names compared exactly); empty when unset.
std::string GetEnv(const char* name);

}  // namespace dos
