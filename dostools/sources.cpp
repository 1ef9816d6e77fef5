#include "dostools/sources.h"

#include "dos/text.h"

namespace dostools {

std::vector<ArchiveSource> CollectSources(const std::vector<std::string>& words,
                                          const std::string& archiveLinuxPath) {
  std::vector<ArchiveSource> sources;
  for (const std::string& word : words) {
    std::vector<FoundFile> files = FindMatchingFiles(word);
    bool any = false;
    for (FoundFile& f : files) {
      if (SameFile(f.linuxPath, archiveLinuxPath)) continue;
      any = true;
      ArchiveSource s;
      s.entryName = dos::Upper(f.name);
      s.file = std::move(f);
      for (auto it = sources.begin(); it != sources.end(); ++it) {
        if (it->entryName == s.entryName) {
          sources.erase(it);
          break;
        }
      }
      sources.push_back(std::move(s));
    }
    if (!any) Fail("File not found - " + word);
  }
  return sources;
}

}  // namespace dostools
