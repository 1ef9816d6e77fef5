#include "dos/folder.h"

#include <cerrno>
#include <vector>

#include "dos/error.h"

namespace dos {

int DirectoryReadError(int err) {
  const int code = DosErrorFromErrno(err);
  // "Not found" of a folder is its path; failing to read one is no write.
  if (code == kFileNotFound) return kPathNotFound;
  if (code == kWriteFailure) return kAccessDenied;
  return code;
}

int ForEachEntry(const std::string& linuxDir, const std::function<void(const FolderEntry&)>& each) {
  std::vector<FolderEntry> entries;
  const int failed = Fs().ReadDir(linuxDir, entries);
  const int err = errno;
  // Read whole first: a caller may remove what it is passed.
  for (const FolderEntry& e : entries) each(e);
  return failed == 0 ? 0 : DirectoryReadError(err);
}

}  // namespace dos
