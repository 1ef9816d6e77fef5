/*
 * Runs logsave::Run on the arguments after the program name, under dos::GuardedMain, whose result
 * is returned.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "logsave/logsave.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"logsave", logsave::WriteUsage}, args, [&] { return logsave::Run(args); });
}
