/*
 * Passes the words after the program name, if there is one, to Run through GuardedMain.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "linkstat/linkstat.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"linkstat", linkstat::WriteHelpText}, args, [&] { return linkstat::Run(args); });
}
