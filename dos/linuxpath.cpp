/*
 * Both queries ask the system afresh and fold failure into the result: Missing or an empty string.
 */
#include "dos/linuxpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace dos {

LinuxKind KindOf(const std::string& linuxPath) {
  struct stat st {};
  // Follows symbolic links, so a dangling link is Missing, as is a path behind an unsearchable
  // directory.
  if (stat(linuxPath.c_str(), &st) != 0) return LinuxKind::Missing;
  if (S_ISDIR(st.st_mode)) return LinuxKind::Directory;
  if (S_ISREG(st.st_mode)) return LinuxKind::File;
  if (S_ISCHR(st.st_mode)) return LinuxKind::Device;
  return LinuxKind::Other;
}

std::string WorkingDirectory() {
  char buf[PATH_MAX];
  // Fails if the directory was removed or its path outgrows buf.
  return getcwd(buf, sizeof buf) == nullptr ? std::string() : std::string(buf);
}

}  // namespace dos
