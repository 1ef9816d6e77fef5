// The files named on an archiver's command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/drives.h"
#include "dostools/common.h"

namespace dostools {

struct ArchiveSource {
  FoundFile file;
  std::string entryName;  // bare name in upper case
};

// Expands each FILE word (DOS wildcards allowed) to the files to add, the
// archive itself left out. A word that matches nothing is a failure. A name
// met twice is added once, from its last occurrence.
std::vector<ArchiveSource> CollectSources(const std::vector<std::string>& words,
                                          const std::string& archiveLinuxPath);

// "TOOL ARCHIVE FILE...": the archive (no wildcards, no directory) and the
// files to add; a ToolError for what the archivers refuse before writing.
struct ArchiveRun {
  std::string archive;  // as given
  dos::ResolvedPath where;
  std::vector<ArchiveSource> sources;
};
ArchiveRun ParseArchiveRun(std::string_view tool, const std::vector<std::string>& args);

}  // namespace dostools
