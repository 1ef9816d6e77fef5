/*
 * Passes the arguments after the program name to gtcheck::Run under dos::GuardedMain, whose result
 * is the exit code.
 */
#include "dos/main.h"

#include <string>
#include <vector>

#include "gtcheck/gtcheck.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dos::GuardedMain({"gtcheck", gtcheck::WriteUsage}, args,
                          [&] { return gtcheck::Run(args); });
}
