/*
 * Turns an archiver's arguments into the archive's resolved path and the list of files to add.
 * ParseArchiveRun checks the archive argument first, then hands the other words and the archive's
 * Linux path to CollectSources, which expands them in order. Every refusal goes through Fail, so a
 * returned ArchiveRun has passed the checks.
 */
#include "dostools/sources.h"

#include "dos/linuxpath.h"
#include "dos/text.h"
#include "dostools/tools.h"

namespace dostools {

std::vector<ArchiveSource> CollectSources(const std::vector<std::string>& words,
                                          const std::string& archiveLinuxPath) {
  std::vector<ArchiveSource> sources;
  for (const std::string& word : words) {
    std::vector<FoundFile> files = FindMatchingFiles(word);
    bool any = false;
    for (FoundFile& f : files) {
      // A word that matches the archive alone leaves any false and fails as not found.
      if (dos::SameFile(f.linuxPath, archiveLinuxPath)) continue;
      any = true;
      ArchiveSource s;
      s.entryName = dos::Upper(f.name);
      s.file = std::move(f);
      // A repeated name moves to the end: A, B, A leaves B, A.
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

ArchiveRun ParseArchiveRun(std::string_view tool, const std::vector<std::string>& args) {
  if (args.size() < 2) Fail(UsageText(tool));
  ArchiveRun run;
  run.archive = args[0];
  run.where = dos::ResolvePath(run.archive);
  if (run.where.error != 0) Fail(DosMessage(run.where.error) + " - " + run.archive);
  // A read-only archive stays as it is, as DOS keeps a read-only file.
  if (run.where.exists && (run.where.isDirectory || run.where.readOnly))
    Fail("Access denied - " + run.archive);
  if (HasWildcards(dos::NamePart(run.archive))) Fail("Invalid archive name - " + run.archive);
  run.sources =
      CollectSources(std::vector<std::string>(args.begin() + 1, args.end()), run.where.linuxPath);
  return run;
}

}  // namespace dostools
