/*
 * Copies the process environment into strings that later changes to it cannot touch.
 */
#include "dos/env.h"

#include <cstdlib>

extern char** environ;

namespace dos {

std::vector<std::string> EnvironmentBlock() {
  std::vector<std::string> block;
  // environ itself is null after clearenv.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) block.emplace_back(*e);
  return block;
}

std::string GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace dos
