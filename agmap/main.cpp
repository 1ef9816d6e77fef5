/*
 * Passes the arguments and Run to GuardedMain, along with the usage text.
 */
#include "dos/main.h"

#include <string>
#include <vector>

#include "agmap/agmap.h"

int main(int argc, char** argv) {
  // With argc 0 the list is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"agmap", agmap::WriteUsage}, args, [&] { return agmap::Run(args); });
}
