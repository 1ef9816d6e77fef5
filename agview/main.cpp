/*
 * Runs agview::Run under dos::GuardedMain, which also receives the usage function and the
 * arguments without the program name.
 */
#include <string>
#include <vector>

#include "agview/agview.h"
#include "dos/main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"agview", agview::WriteUsage}, args,
                         [&] { return agview::Run(argc, argv); });
}
