// The files named on an archiver's command line.
#pragma once

#include <string>
#include <vector>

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

}  // namespace dostools
