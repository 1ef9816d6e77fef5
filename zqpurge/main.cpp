/*
 * Passes zqpurge::Run to dos::GuardedMain along with the parameters, which Run itself ignores.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "zqpurge/zqpurge.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"zqpurge", zqpurge::WriteBanner}, args, [&] { return zqpurge::Run(args); });
}
