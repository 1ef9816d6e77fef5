#include "dos/main.h"

#include <string>
#include <vector>

#include "bagtrim/bagtrim.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dos::GuardedMain([&] { return bagtrim::Run(args); });
}
