#include "dos/main.h"

#include <string>
#include <vector>

#include "logsave/logsave.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dos::GuardedMain([&] { return logsave::Run(args); });
}
