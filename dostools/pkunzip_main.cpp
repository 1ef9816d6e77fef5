/*
 * Passes the arguments after the program name to RunPkunzip under GuardedToolMain.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "dostools/tools.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dos::GuardedToolMain([&] { return dostools::RunPkunzip(args); });
}
