// doscmd command lines: the words after /C parsed into a command, and the
// target names of a copy worked out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dostools/command.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto line = dostools::CommandLineOf(fuzz::SplitWords(in));
  const dostools::Command c = dostools::ParseCommand(line ? *line : in);
  if (c.kind == dostools::Command::Kind::Copy && !c.sources.empty()) {
    for (bool isDir : {false, true}) {
      const dostools::CopyTarget t = dostools::PlanCopyTarget(c.destination, isDir);
      dostools::CopyTargetPath(t, c.sources.front());
      dostools::MapWildcardName(t.namePattern, c.sources.back());
    }
  }
  return 0;
}
