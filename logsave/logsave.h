// logsave: rotating archives of the host's logs and user files (S), and
// their restore (R).
#pragma once

#include <string>
#include <vector>

namespace logsave {

// The usage text, shown without an argument and by --help.
void WriteUsage();
// The whole program: start-up, the command letter, the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace logsave
