#include "dos/linuxpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "dos/dirsearch.h"
#include "dos/linuxfs.h"

namespace dos {

LinuxKind KindOf(const std::string& linuxPath) {
  struct stat st {};
  if (Fs().Stat(linuxPath, st) != 0) return LinuxKind::Missing;
  if (S_ISDIR(st.st_mode)) return LinuxKind::Directory;
  if (S_ISREG(st.st_mode)) return LinuxKind::File;
  if (S_ISCHR(st.st_mode)) return LinuxKind::Device;
  return LinuxKind::Other;
}

std::string WorkingDirectory() { return Fs().GetCwd(); }

// The program and the programs it starts are on the real disk, also while
// the board's drives are a stand-in.
std::string OwnProgramDirectory() {
  std::string path;
  if (RealFs().ReadLink("/proc/self/exe", path) != 0 || path.empty()) return {};
  const std::size_t cut = path.rfind('/');
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string FindOnShellPath(const std::string& name) {
  const FolderListings none;
  return FindOnShellPath(name, none);
}

std::string FindOnShellPath(const std::string& name, const FolderListings& listings) {
  // The listings were read through the layer's file calls: only while those
  // are the real ones do they tell of the real PATH.
  const bool useListings = &Fs() == &RealFs();
  const char* value = std::getenv("PATH");
  if (value == nullptr) return {};
  const std::string_view list(value);
  // Two finds, not find_first_of: that asks memchr once a character.
  if (list.find(';') != std::string_view::npos || list.find('\\') != std::string_view::npos) return {};
  // A plain file that a folder read whole shows needs no stat.
  const auto regular = [&](const std::string& dir, const std::string& candidate) {
    if (useListings && listings.ShowsFile(dir, name)) return true;
    struct stat st {};
    return RealFs().Stat(candidate, st) == 0 && S_ISREG(st.st_mode);
  };
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    std::string dir(list.substr(start, end - start));
    // An empty entry is the working directory, as shells take it.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (regular(dir, candidate) && RealFs().Access(candidate, X_OK) == 0) return candidate;
    if (end == list.size()) return {};
    start = end + 1;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return Fs().Stat(a, sa) == 0 && Fs().Stat(b, sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dos
