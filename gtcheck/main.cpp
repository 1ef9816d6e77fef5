#include <string>
#include <vector>

#include "dos/main.h"
#include "gtcheck/gtcheck.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dos::GuardedMain([&] { return gtcheck::Run(args); });
}
