/*
 * Passes the command-line words, without the program name, to tgate::Run under dos::GuardedMain.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "tgate/tgate.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"tgate", tgate::WriteUsage}, args, [&] { return tgate::Run(args); });
}
