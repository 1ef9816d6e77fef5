/*
 * Runs tintbul::Run under dos::GuardedMain; an argc of 0 gives an empty parameter list.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "tintbul/tintbul.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"tintbul", tintbul::WriteUsage}, args, [&] { return tintbul::Run(args); });
}
