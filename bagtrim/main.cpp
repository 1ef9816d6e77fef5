/*
 * Drops the program name and runs bagtrim on the remaining arguments inside GuardedMain.
 */
#include <string>
#include <vector>

#include "bagtrim/bagtrim.h"
#include "dos/main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"bagtrim", bagtrim::WriteUsage}, args, [&] { return bagtrim::Run(args); });
}
