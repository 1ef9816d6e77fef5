/*
 * Hands the command-line words, without the program name, to onekey::Run under dos::GuardedMain.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "onekey/onekey.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"onekey", onekey::WriteUsage}, args, [&] { return onekey::Run(args); });
}
