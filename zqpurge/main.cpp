#include "dos/main.h"

#include <string>
#include <vector>

#include "zqpurge/zqpurge.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain([&] { return zqpurge::Run(args); });
}
