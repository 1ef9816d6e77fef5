/*
 * Passes the arguments after the program name to RunDoscmd under GuardedToolMain and returns its
 * exit code.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "dostools/tools.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedToolMain({"doscmd", dostools::WriteDoscmdUsage}, args,
                              [&] { return dostools::RunDoscmd(args); });
}
