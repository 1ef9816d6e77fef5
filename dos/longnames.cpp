#include "dos/longnames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "dos/dosname.h"
#include "dos/error.h"
#include "dos/folder.h"
#include "dos/drives.h"
#include "dos/linuxfs.h"
#include "dos/text.h"

namespace dos {
namespace {

// A folder that cannot be read stops the move: taken for empty, it would
// let a name in beside one it holds in another case.
std::vector<std::string> Entries(const std::string& dir, const char* place) {
  std::vector<std::string> names;
  Check(ForEachEntry(dir, [&](const FolderEntry& e) { names.emplace_back(e.name); }), place);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return Fs().Lstat(path, st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A move that never replaces what is there, also when another process
// made it a moment ago.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (Fs().RenameNoReplace(from, to) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that flag: link and unlink keep a file safe, and
  // a folder is renamed only while nothing of the name exists.
  if (!IsDir(from)) return Fs().Link(from, to) == 0 && Fs().Unlink(from) == 0;
  struct stat st {};
  return Fs().Lstat(to, st) != 0 && Fs().Rename(from, to) == 0;
}

// Moves what from holds into to, where to has no entry of the same name
// (in any case); folders in both are merged in turn and removed when empty.
void MergeInto(const std::string& from, const std::string& to) {
  constexpr const char* kPlace = "AdoptLongNamedDirs";
  const std::vector<std::string> have = Entries(to, kPlace);
  for (const std::string& name : Entries(from, kPlace)) {
    auto same = std::find_if(have.begin(), have.end(),
                             [&](const std::string& h) { return EqualNoCase(h, name); });
    const std::string source = Join(from, name);
    if (same == have.end()) {
      MoveNoReplace(source, Join(to, name));
    } else if (IsDir(source) && IsDir(Join(to, *same))) {
      MergeInto(source, Join(to, *same));
      Fs().Rmdir(source);
    }
  }
}

}  // namespace

std::vector<std::string> LongNamedDirs(std::string_view dosDir) {
  std::vector<std::string> found;
  const auto cut = CutToDosName(NamePart(dosDir));
  const ResolvedPath parent = ResolvePath(DirectoryPart(dosDir));
  if (parent.folderUnread) RuntimeError(parent.error, "LongNamedDirs");
  if (!cut || parent.error != 0 || !parent.exists || !parent.isDirectory) return found;
  for (const std::string& name : Entries(parent.linuxPath, "LongNamedDirs")) {
    if (IsDosName(name)) continue;
    const auto nameCut = CutToDosName(name);
    const std::string path = Join(parent.linuxPath, name);
    if (nameCut && EqualNoCase(*nameCut, *cut) && IsDir(path)) found.push_back(path);
  }
  return found;
}

std::size_t AdoptLongNamedDirs(std::string_view dosDir) {
  std::size_t left = 0;
  for (const std::string& old : LongNamedDirs(dosDir)) {
    const ResolvedPath target = ResolvePath(dosDir);
    if (target.error == 0 && !target.exists) {
      if (!MoveNoReplace(old, target.linuxPath)) ++left;
      continue;
    }
    if (target.error == 0 && target.isDirectory) {
      MergeInto(old, target.linuxPath);
      if (Fs().Rmdir(old) == 0) continue;
    }
    ++left;
  }
  return left;
}

}  // namespace dos
