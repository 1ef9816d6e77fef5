#include "dos/folder.h"

#include <cerrno>
#include <cstring>

#include "dos/error.h"

namespace dos {

int DirectoryReadError(int err) {
  const int code = DosErrorFromErrno(err);
  // "Not found" of a folder is its path; failing to read one is no write.
  if (code == kFileNotFound) return kPathNotFound;
  if (code == kWriteFailure) return kAccessDenied;
  return code;
}

int ForEachEntry(const std::string& linuxDir, const std::function<void(const dirent&)>& each) {
  DIR* d = ::opendir(linuxDir.c_str());
  if (d == nullptr) return DirectoryReadError(errno);
  int code = 0;
  for (;;) {
    // readdir tells its end from its failure only by errno.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) code = DirectoryReadError(errno);
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    each(*e);
  }
  ::closedir(d);
  return code;
}

}  // namespace dos
