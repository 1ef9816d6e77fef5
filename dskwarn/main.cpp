/*
 * Passes the parameters to dskwarn::Run under dos::GuardedMain; an argc of 0 gives an empty list.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "dskwarn/dskwarn.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"dskwarn", dskwarn::WriteUsage}, args, [&] { return dskwarn::Run(args); });
}
