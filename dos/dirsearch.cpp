/*
 * Finds the entries of one folder that match a DOS pattern and returns them sorted by upper-cased
 * name. FindFiles cuts the pattern to 8.3 and resolves its directory part; it then looks up a
 * plain name directly, or filters the folder's entries by DOS name, wildcard, link target and
 * attribute mask. It also fills a SearchFolder, from which DosPathOf, FullPathOf and OpenFoundFile
 * build paths without resolving again. Callers that search the same folders repeatedly pass a
 * FolderListing, or keep several in FolderListings, so that each folder is read once.
 */
#include "dos/dirsearch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "dos/clock.h"
#include "dos/dosname.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/folder.h"
#include "dos/linuxfs.h"
#include "dos/text.h"

namespace dos {
namespace {

void SplitAtLastDot(std::string_view name, std::string_view& base, std::string_view& ext) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

bool PartMatch(std::string_view pattern, std::string_view name) {
  std::size_t j = 0;
  for (char pc : pattern) {
    if (pc == '*') return true;
    if (pc == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || UpCase(pc) != UpCase(name[j])) return false;
    ++j;
  }
  return j == name.size();
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool EntryFor(const std::string& linuxPath, const std::string& name, DirEntry& entry) {
  struct stat st {};
  // Stat describes a link's target; Lstat is the second try, so that a link whose target is gone
  // is still described.
  if (Fs().Stat(linuxPath, st) != 0 && Fs().Lstat(linuxPath, st) != 0) return false;
  entry.name = name;
  entry.attr = 0;
  if (S_ISDIR(st.st_mode)) {
    entry.attr |= kAttrDirectory;
  } else {
    entry.attr |= kAttrArchive;
  }
  if ((st.st_mode & 0222) == 0) entry.attr |= kAttrReadOnly;
  entry.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
  entry.stamp = StampFromUnixTime(st.st_mtime);
  return true;
}

// The mask adds hidden entries and directories to the plain files and never narrows the search:
// mask 0 gives plain files, read-only ones included.
bool Admitted(const DirEntry& e, std::uint8_t mask) {
  if ((e.attr & kAttrHidden) && !(mask & kAttrHidden)) return false;
  if ((e.attr & kAttrDirectory) && !(mask & kAttrDirectory)) return false;
  return true;
}

}  // namespace

// Both parts must match separately. "*.*" finds "README", because "*" accepts an empty extension,
// while "*" alone has an empty extension and does not find "A.TXT".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitAtLastDot(pattern, pb, pe);
  SplitAtLastDot(name, nb, ne);
  return PartMatch(pb, nb) && PartMatch(pe, ne);
}

int FindFiles(std::string_view pattern, std::uint8_t attrMask, std::vector<DirEntry>& found,
              FindDetail detail) {
  SearchFolder folder;
  return FindFiles(pattern, attrMask, found, detail, folder);
}

int FindFiles(std::string_view pattern, std::uint8_t attrMask, std::vector<DirEntry>& found,
              FindDetail detail, SearchFolder& folder, FolderListing* listing) {
  found.clear();
  folder = SearchFolder{};
  std::string dirPart = DirectoryPart(pattern);
  std::string namePattern = NamePart(pattern);
  if (namePattern.empty() || namePattern == "." || namePattern == "..") return kPathNotFound;
  // DOS cuts a pattern to 8.3 as it cuts a name.
  const auto cutPattern = CutToDosName(namePattern);
  if (!cutPattern) return kFileNotFound;
  namePattern = *cutPattern;
  ResolvedPath dir = ResolvePath(dirPart);
  // A search does not see what a link off the drive names, as a listing
  // leaves it out: nothing there to find, rather than a refusal.
  if (dir.leavesDrive) return kPathNotFound;
  if (dir.error) return dir.error;
  if (!dir.exists || !dir.isDirectory) return kPathNotFound;
  // Filled in only once the folder is known to exist; until then linuxDir stays empty, which
  // OpenFoundFile takes as nothing to open.
  folder = SearchFolder{dirPart, dir.dosPath, dir.linuxPath};

  // A plain name needs one lookup and no reading of the folder, so a listing passed in is neither
  // used nor filled here.
  if (!HasWildcards(namePattern)) {
    ResolvedPath p = ResolvePath(pattern);
    if (p.leavesDrive) return kFileNotFound;
    if (p.error) return p.error;
    if (!p.exists) return kFileNotFound;
    // The name after the last slash of the resolved path is the spelling on disk, which may differ
    // in case from the pattern.
    std::size_t slash = p.linuxPath.find_last_of('/');
    DirEntry e;
    if (detail == FindDetail::Names) {
      // The resolution has just asked what the name is.
      e.name = p.linuxPath.substr(slash + 1);
      e.attr = p.isDirectory ? kAttrDirectory : kAttrArchive;
      if (p.readOnly) e.attr |= kAttrReadOnly;
    } else if (!EntryFor(p.linuxPath, p.linuxPath.substr(slash + 1), e)) {
      return kFileNotFound;
    }
    if (!Admitted(e, attrMask)) return kFileNotFound;
    found.push_back(e);
    return 0;
  }

  const auto take = [&](const FolderEntry& entry) {
    const std::string& name = entry.name;
    // Only names DOS could hold: a longer one would be opened as its 8.3
    // cut, which is another file or none. The layer's own temporaries
    // (".~NAME.~XXXXXX") are never DOS names, so no search finds them.
    if (!IsDosName(name)) return;
    if (!WildcardMatch(namePattern, name)) return;
    DirEntry e;
    // Only these two types settle the attribute without a stat. A link, or an entry whose file
    // system reports no type, takes the longer way below.
    if (detail == FindDetail::Names && (entry.type == DT_REG || entry.type == DT_DIR)) {
      e.name = name;
      e.attr = entry.type == DT_DIR ? kAttrDirectory : kAttrArchive;
    } else {
      std::string full = dir.linuxPath;
      if (full.back() != '/') full += '/';
      full += name;
      // What it returns can be opened: a link off the drive cannot.
      if ((entry.type == DT_LNK || entry.type == DT_UNKNOWN) && LinkLeavesDrive(dir, full))
        return;
      if (!EntryFor(full, name, e)) return;
    }
    if (Admitted(e, attrMask)) found.push_back(std::move(e));
  };
  int unread = 0;
  if (listing == nullptr) {
    unread = ForEachEntry(dir.linuxPath, take);
  } else {
    ListFolder(dir.linuxPath, *listing);
    for (const FolderEntry& entry : listing->entries) take(entry);
    unread = listing->code;
  }
  // Part of a folder is no listing of it.
  if (unread != 0) {
    found.clear();
    return unread;
  }
  // Each name is upper-cased once, not at every comparison: a hub's
  // inbound directories hold many thousands of files.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) keys.emplace_back(Upper(found[i].name), i);
  // Names that differ only in case, such as "a.txt" and "A.TXT", are ordered by their spelling on
  // disk, so the result does not depend on the folder's own order. The entries may be moved only
  // after the sort, as the comparison reads them.
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : found[a.second].name < found[b.second].name;
  });
  std::vector<DirEntry> sorted;
  sorted.reserve(found.size());
  for (const auto& k : keys) sorted.push_back(std::move(found[k.second]));
  found = std::move(sorted);
  return found.empty() ? kNoMoreFiles : 0;
}

std::string DosPathOf(const SearchFolder& folder, std::string_view name) {
  return folder.dosDir + std::string(name);
}

std::string FullPathOf(const SearchFolder& folder, std::string_view name) {
  std::string path = folder.fullDosDir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + Upper(name);
}

// The caller owns the descriptor returned and must close it. On -1, linuxPath and size are left as
// they were.
int OpenFoundFile(const SearchFolder& folder, std::string_view name, bool writing,
                  std::string& linuxPath, std::uint64_t* size) {
  if (folder.linuxDir.empty()) return -1;
  std::string path = folder.linuxDir;
  if (path.back() != '/') path += '/';
  path += name;
  LinuxFs& fs = Fs();
  const int fd = fs.Open(path, (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return -1;
  struct stat st {};
  // DOS refuses to open a read-only file for writing, also where Linux (as
  // root) would not.
  if (fs.Fstat(fd, st) == 0 && S_ISREG(st.st_mode) && !(writing && (st.st_mode & 0222) == 0)) {
    linuxPath = std::move(path);
    if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
  }
  fs.Close(fd);
  return -1;
}

void ListFolder(const std::string& linuxDir, FolderListing& listing) {
  if (listing.listed && listing.linuxDir == linuxDir) return;
  listing.entries.clear();
  // A failed read is kept as well: its code stays with the listing, and later searches of that
  // folder return it without reading again.
  listing.code = ForEachEntry(linuxDir, [&](const FolderEntry& e) { listing.entries.push_back(e); });
  listing.linuxDir = linuxDir;
  listing.listed = true;
}

FolderListing& FolderListings::For(const std::string& linuxDir) {
  FolderListing* unused = nullptr;
  for (FolderListing& l : held_) {
    if (l.listed && l.linuxDir == linuxDir) return l;
    if (!l.listed) unused = &l;
  }
  // An unlisted entry left by an earlier call is used before a new one is added. The deque grows
  // only at its end, so references handed out earlier stay valid.
  return unused != nullptr ? *unused : held_.emplace_back();
}

const FolderListing* FolderListings::Held(const std::string& linuxDir) const {
  for (const FolderListing& l : held_)
    if (l.listed && l.linuxDir == linuxDir) return &l;
  return nullptr;
}

// The name is compared exactly, case included. False does not mean the file is absent: the folder
// may not be held, or its read may have failed, or the type may be unknown.
bool FolderListings::ShowsFile(const std::string& linuxDir, std::string_view name) const {
  const FolderListing* held = Held(linuxDir);
  if (held == nullptr || held->code != 0) return false;
  for (const FolderEntry& e : held->entries)
    if (e.name == name) return e.type == DT_REG;
  return false;
}

int CheckSearch(int code, std::string_view place) {
  switch (code) {
    case 0:
    case kFileNotFound:
    case kPathNotFound:
    case kInvalidDrive:
    case kNoMoreFiles:
      return code;
    default:
      // This branch returns no value, so it relies on RuntimeError not coming back.
      RuntimeError(code, place);
  }
}

}  // namespace dos
