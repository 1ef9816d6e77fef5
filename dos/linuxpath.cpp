#include "dos/linuxpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace dos {

LinuxKind KindOf(const std::string& linuxPath) {
  struct stat st {};
  if (stat(linuxPath.c_str(), &st) != 0) return LinuxKind::Missing;
  if (S_ISDIR(st.st_mode)) return LinuxKind::Directory;
  if (S_ISREG(st.st_mode)) return LinuxKind::File;
  if (S_ISCHR(st.st_mode)) return LinuxKind::Device;
  return LinuxKind::Other;
}

std::string WorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) == nullptr ? std::string() : std::string(buf);
}

std::string OwnProgramDirectory() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t cut = path.rfind('/');
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string FindOnShellPath(const std::string& name) {
  const char* value = std::getenv("PATH");
  if (value == nullptr) return {};
  const std::string_view list(value);
  if (list.find_first_of(";\\") != std::string_view::npos) return {};
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    std::string dir(list.substr(start, end - start));
    // An empty entry is the working directory, as shells take it.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == list.size()) return {};
    start = end + 1;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dos
