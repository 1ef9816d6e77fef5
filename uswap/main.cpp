/*
 * Passes uswap::Run to dos::GuardedMain with the parameters that follow the program name.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "uswap/uswap.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"uswap", uswap::WriteBanner}, args, [&] { return uswap::Run(args); });
}
