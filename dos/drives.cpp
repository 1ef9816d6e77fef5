#include "dos/drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/dosname.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/folder.h"
#include "dos/linuxfs.h"
#include "dos/linuxpath.h"
#include "dos/text.h"

namespace dos {
namespace {

using Components = std::vector<std::string>;

struct DriveState {
  bool loaded = false;
  std::array<std::optional<std::string>, 26> roots;
  std::array<std::string, 26> realRoots;  // found when a link needs them
  bool wideLinks = false;                 // DOS_WIDE_LINKS=1: links may lead anywhere
  // The names below the drive's root, one per level; an empty list is the root itself.
  std::array<Components, 26> currentDirs;
  // A letter from A to Z, or 0 when the working directory lies on no drive.
  char currentDrive = 0;
  bool mapped = false;     // some DOS_DRIVE_x is set
  std::string driveFault;  // the last path found on no drive, as one line
};

DriveState state;

std::string JoinLinux(const std::string& root, const Components& parts) {
  std::string path = root;
  for (const auto& p : parts) {
    // Keeps a root of "/" from producing "//NAME".
    if (path.empty() || path.back() != '/') path += '/';
    path += p;
  }
  return path.empty() ? "/" : path;
}

// One name below a folder, with no list to build for it.
std::string JoinLinux(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() != '/' ? dir + '/' + name : dir + name;
}

Components SplitLinux(const std::string& path) {
  Components parts;
  std::string cur;
  for (char c : path) {
    // Leading, trailing and doubled slashes yield no empty parts, so "/" becomes an empty list,
    // which is a prefix of every path.
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string RealPath(const std::string& path) { return Fs().RealPath(path); }

bool Within(const std::string& root, const std::string& path) {
  if (root.empty() || path.empty()) return false;
  if (root == "/" || path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

void Load() {
  if (state.loaded) return;
  state = DriveState{};
  state.loaded = true;
  bool any = false;
  for (int i = 0; i < 26; ++i) {
    std::string name = std::string("DOS_DRIVE_") + static_cast<char>('A' + i);
    const char* v = std::getenv(name.c_str());
    if (v != nullptr && *v != '\0') {
      std::string root(v);
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      state.roots[i] = root;
      any = true;
    }
  }
  if (!any) state.roots['C' - 'A'] = "/";
  state.mapped = any;
  const char* wide = std::getenv("DOS_WIDE_LINKS");
  state.wideLinks = wide != nullptr && std::string_view(wide) == "1";

  // The current drive is the one whose directory holds the working
  // directory; the longest match wins.
  // The working directory comes as a real path already: getcwd names no
  // link, "." or "..".
  const std::string cwdReal = Fs().GetCwd();
  if (cwdReal.empty()) return;
  Components cwd = SplitLinux(cwdReal);
  std::size_t best = 0;
  bool found = false;
  for (int i = 0; i < 26; ++i) {
    if (!state.roots[i]) continue;
    // A root on the way to the working directory (the usual map) is a real
    // path already, as every folder of a real path is.
    const std::string& mapped = *state.roots[i];
    std::string real = Within(mapped, cwdReal) ? mapped : RealPath(mapped);
    if (real.empty()) continue;
    Components root = SplitLinux(real);
    if (root.size() > cwd.size() || !std::equal(root.begin(), root.end(), cwd.begin())) continue;
    // A folder that DOS cannot name has no DOS path: the working directory
    // there lies on no drive, rather than in some other folder.
    if (!std::all_of(cwd.begin() + static_cast<long>(root.size()), cwd.end(),
                     [](const std::string& part) { return IsDosName(part); }))
      continue;
    if (!found || root.size() > best) {
      best = root.size();
      found = true;
      state.currentDrive = static_cast<char>('A' + i);
      state.currentDirs[i] = Components(cwd.begin() + static_cast<long>(root.size()), cwd.end());
    }
  }
}

bool IsDir(const std::string& linuxPath) {
  struct stat st {};
  return Fs().Stat(linuxPath, st) == 0 && S_ISDIR(st.st_mode);
}

// The directory a drive letter maps, while it is one; st is its status
// where it was asked (known), which a resolution of the root itself takes
// with no second look. A root the listings hold read whole in this run of
// searches is a directory.
std::optional<std::string> LiveRoot(char letter, struct stat& st, bool& known,
                                    const FolderListings* listings) {
  Load();
  known = false;
  letter = UpCase(letter);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const auto& root = state.roots[letter - 'A'];
  if (!root) return std::nullopt;
  if (listings != nullptr) {
    const FolderListing* held = listings->Held(*root);
    if (held != nullptr && held->code == 0) return root;
  }
  if (Fs().Stat(*root, st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  known = true;
  return root;
}

// The name of the entry in dir matching name: exact spelling first, else the
// first case-insensitive match in name order. isLink tells whether it is a
// symbolic link; st is the entry's own status (lstat) where known, which is
// also what the link points at where it is none, so that needs no second
// look (known false when it could not be had).
// A directory that cannot be read sets error to its DOS code: no match
// could be told from one not seen. With a listing, a folder it holds is
// not read again (and another folder is listed into it); with listings,
// the one of that folder.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name,
                                      bool& isLink, int& error, struct stat& st, bool& known,
                                      FolderListing* listing, FolderListings* listings) {
  known = false;
  if (Fs().Lstat(JoinLinux(dir, name), st) == 0) {
    isLink = S_ISLNK(st.st_mode);
    known = true;
    return name;
  }
  std::vector<std::string> matches;
  auto each = [&](const FolderEntry& e) {
    if (EqualNoCase(e.name, name)) matches.emplace_back(e.name);
  };
  if (listings != nullptr) listing = &listings->For(dir);
  // A listing an earlier search made that names a file gone since is read
  // again: the file may be there under another spelling now.
  bool held = listing != nullptr && listing->listed && listing->linuxDir == dir;
  for (;;) {
    matches.clear();
    if (listing == nullptr) {
      error = ForEachEntry(dir, each);
    } else {
      ListFolder(dir, *listing);
      for (const FolderEntry& e : listing->entries) each(e);
      error = listing->code;
    }
    if (error != 0 || matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    known = Fs().Lstat(JoinLinux(dir, matches.front()), st) == 0;
    if (known || !held) break;
    held = false;
    listing->listed = false;
  }
  isLink = known && S_ISLNK(st.st_mode);
  return matches.front();
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The Linux path a path comes to once every link on it is followed, also
// where what it names does not exist (yet): a new name, a dangling link.
// Empty when that cannot be told (a loop of links, a missing folder).
std::string FollowLinks(const std::string& path, int depth = 0) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  if (depth > kMaxLinks) return {};
  struct stat st {};
  if (Fs().Lstat(path, st) != 0) {
    const std::string dir = RealPath(ParentOf(path));
    if (dir.empty()) return {};
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return dir == "/" ? "/" + name : dir + "/" + name;
  }
  if (std::string real = RealPath(path); !real.empty() || !S_ISLNK(st.st_mode)) return real;
  std::string target;
  if (Fs().ReadLink(path, target) != 0 || target.empty() || target.size() >= PATH_MAX) return {};
  if (target[0] != '/') target = ParentOf(path) + "/" + target;
  return FollowLinks(target, depth + 1);
}

// True when what a path on the drive names, its links followed, lies in the
// drive's own directory (compared as real paths: a root that is itself a
// link is the directory it names).
bool StaysOnDrive(char drive, const std::string& linuxPath) {
  std::string& root = state.realRoots[drive - 'A'];
  if (root.empty()) root = RealPath(*state.roots[drive - 'A']);
  return Within(root, FollowLinks(linuxPath));
}

// Gives a text such as "drive map: C: /srv/c, D: /srv/d missing", where "missing" marks a root
// that is no directory.
std::string DriveMapText() {
  std::string text;
  for (int i = 0; i < 26; ++i) {
    if (!state.roots[i]) continue;
    if (!text.empty()) text += ", ";
    text += std::string(1, static_cast<char>('A' + i)) + ": " + *state.roots[i];
    if (!IsDir(*state.roots[i])) text += " missing";
  }
  if (!state.mapped) text += ", no DOS_DRIVE_x is set";
  return "drive map: " + text;
}

// Kept for the one line on standard error that a program stopped by it
// writes at exit: drive-map mistakes are otherwise guesswork.
void NoteDriveFault(std::string_view dosPath, char drive) {
  // There are three causes: no current drive, a letter without a mapping, and a mapping whose
  // directory is absent. For the last one the Linux path that would have been used is built, so
  // the message shows where the file was expected.
  std::string why;
  if (drive == 0) {
    const std::string cwd = WorkingDirectory();
    why = "the working directory " + (cwd.empty() ? std::string("(unknown)") : cwd) +
          " lies on no drive";
  } else if (!state.roots[drive - 'A']) {
    why = std::string("DOS_DRIVE_") + drive + " is not set";
  } else {
    std::string tried = *state.roots[drive - 'A'];
    std::string_view rest = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath;
    // A relative path starts in the drive's current directory.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
      tried = JoinLinux(tried, state.currentDirs[drive - 'A']);
      if (tried.back() != '/') tried += '/';
    }
    for (char c : rest) {
      if (c == '\\' || c == '/') {
        // Doubled separators collapse into one slash.
        if (tried.back() != '/') tried += '/';
      } else {
        tried += c;
      }
    }
    why = tried + " not tried: DOS_DRIVE_" + drive + "=" + *state.roots[drive - 'A'] +
          " is no directory";
  }
  std::string what = dosPath.empty() ? std::string("the current drive") : std::string(dosPath);
  state.driveFault = what + " is on no drive: " + why + " (" + DriveMapText() + ")";
}

// Pairs the public result with the component list that ChangeDir stores as a drive's current
// directory.
struct Resolution {
  ResolvedPath path;
  Components parts;  // names on disk (the last may be the spelling given)
};

Resolution Resolve(std::string_view dosPath, FolderListing* listing = nullptr,
                   FolderListings* listings = nullptr) {
  Load();
  Resolution r;
  std::string_view rest = dosPath;
  char drive = state.currentDrive;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    drive = UpCase(rest[0]);
    rest.remove_prefix(2);
  }
  r.path.drive = drive;
  struct stat rootStatus {};
  bool rootKnown = false;
  auto root = LiveRoot(drive, rootStatus, rootKnown, listings);
  if (drive == 0 || !root) {
    r.path.error = kInvalidDrive;
    NoteDriveFault(dosPath, drive);
    return r;
  }
  Components parts;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    rest.remove_prefix(1);
  } else {
    parts = state.currentDirs[drive - 'A'];
  }
  std::string cur;
  // DOS's parser takes each component as its 8.3 cut; a name it refuses
  // is "file not found" at the end of the path and "path not found" on the
  // way (anything after it, a separator too).
  std::string refused;
  int refusal = 0;
  auto push = [&](const std::string& comp) {
    if (refusal != 0 || comp.empty() || comp == ".") return;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      return;
    }
    auto cut = CutToDosName(comp);
    if (!cut) {
      refused = comp;
      refusal = kFileNotFound;
      return;
    }
    parts.push_back(*cut);
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      push(cur);
      cur.clear();
      if (refusal != 0) refusal = kPathNotFound;
    } else {
      cur += c;
    }
  }
  push(cur);

  std::string dosText = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) dosText += '\\';
    dosText += Upper(parts[i]);
  }
  if (refusal != 0) {
    if (!parts.empty()) dosText += '\\';
    r.path.dosPath = dosText + Upper(refused);
    r.path.error = refusal;
    r.path.exists = false;
    return r;
  }
  r.path.dosPath = dosText;

  std::string linux = *root;
  r.path.exists = true;
  bool sawLink = false;
  // The last entry's status where it is no link: the status of what the
  // path names, with no second look (the root's for the root itself).
  struct stat entry = rootStatus;
  bool entryKnown = rootKnown;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    bool isLink = false;
    int unread = 0;
    auto match = MatchEntry(linux, parts[i], isLink, unread, entry, entryKnown, listing, listings);
    entryKnown = entryKnown && !isLink;
    sawLink = sawLink || isLink;
    if (unread != 0) {
      r.path.error = unread;
      r.path.folderUnread = true;
      r.path.exists = false;
      for (std::size_t j = i; j < parts.size(); ++j) linux = JoinLinux(linux, parts[j]);
      break;
    }
    if (!match) {
      if (!last) r.path.error = kPathNotFound;
      r.path.exists = false;
      for (std::size_t j = i; j < parts.size(); ++j) linux = JoinLinux(linux, parts[j]);
      break;
    }
    parts[i] = *match;
    linux = JoinLinux(linux, parts[i]);
    if (!last && !(entryKnown ? S_ISDIR(entry.st_mode) : IsDir(linux))) {
      r.path.error = kPathNotFound;
      r.path.exists = false;
      for (std::size_t j = i + 1; j < parts.size(); ++j) linux = JoinLinux(linux, parts[j]);
      break;
    }
  }
  r.path.linuxPath = linux;
  // Only a link can lead off the drive: the DOS path itself cannot.
  if (sawLink && r.path.error == 0 && !state.wideLinks && !StaysOnDrive(drive, linux)) {
    r.path.error = kAccessDenied;
    r.path.leavesDrive = true;
    r.path.exists = false;
  }
  if (r.path.exists) {
    struct stat st = entry;
    if (!entryKnown)
      r.path.exists = Fs().Stat(linux, st) == 0 || Fs().Lstat(linux, st) == 0;
    r.path.isDirectory = r.path.exists && S_ISDIR(st.st_mode);
    r.path.readOnly = r.path.exists && (st.st_mode & 0222) == 0;
  }
  r.parts = parts;
  return r;
}

int ErrnoCode() { return DosErrorFromErrno(errno); }

// DOS's directory calls know no "file not found": a refused name is a path
// that is not found.
int DirectoryError(int error) { return error == kFileNotFound ? kPathNotFound : error; }

}  // namespace

std::optional<std::string> DriveRoot(char letter) {
  struct stat st {};
  bool known = false;
  return LiveRoot(letter, st, known, nullptr);
}

char CurrentDrive() {
  Load();
  char drive = state.currentDrive;
  if (drive != 0 && !DriveRoot(drive)) drive = 0;
  // The fault is noted with an empty path, which its text shows as "the current drive".
  if (drive == 0) NoteDriveFault({}, 0);
  return drive;
}

std::optional<std::string> MappedDriveDir(char letter) {
  Load();
  letter = UpCase(letter);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  // Unlike DriveRoot this returns the mapping even when the directory does not exist.
  return state.roots[letter - 'A'];
}

std::string DriveFault() { return state.driveFault; }

std::string FileBehindLinks(const std::string& linuxPath) {
  struct stat st {};
  if (Fs().Lstat(linuxPath, st) != 0 || !S_ISLNK(st.st_mode)) return linuxPath;
  std::string target = FollowLinks(linuxPath);
  return target.empty() ? linuxPath : target;
}

bool LinkLeavesDrive(const ResolvedPath& dir, const std::string& linuxEntry) {
  Load();
  if (state.wideLinks || dir.drive == 0 || !state.roots[dir.drive - 'A']) return false;
  // The folder itself was resolved on the drive: only a link can leave it.
  struct stat st {};
  if (Fs().Lstat(linuxEntry, st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return !StaysOnDrive(dir.drive, linuxEntry);
}

// The next use loads the map again from the environment and the working directory.
void ResetDrives() { state = DriveState{}; }

ResolvedPath ResolvePath(std::string_view dosPath) { return Resolve(dosPath).path; }

ResolvedPath ResolvePath(std::string_view dosPath, FolderListing& listing) {
  return Resolve(dosPath, &listing).path;
}

ResolvedPath ResolvePath(std::string_view dosPath, FolderListings& listings) {
  return Resolve(dosPath, nullptr, &listings).path;
}

std::string FullPath(std::string_view dosPath) {
  ResolvedPath p = ResolvePath(dosPath);
  // Other errors still leave a DOS path, so a name that is refused or not found has its full text
  // returned.
  if (p.error == kInvalidDrive) return {};
  return p.dosPath;
}

std::string CurrentDir(char drive) {
  Load();
  // Drive 0 asks for the current drive; if there is none, the range check below returns an empty
  // text.
  if (drive == 0) drive = state.currentDrive;
  drive = UpCase(drive);
  if (drive < 'A' || drive > 'Z') return {};
  std::string text = std::string(1, drive) + ":\\";
  const Components& parts = state.currentDirs[drive - 'A'];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += '\\';
    text += Upper(parts[i]);
  }
  return text;
}

int ChangeDir(std::string_view dosPath) {
  Resolution r = Resolve(dosPath);
  if (r.path.error) return DirectoryError(r.path.error);
  if (!r.path.exists || !r.path.isDirectory) return kPathNotFound;
  if (Fs().Chdir(r.path.linuxPath) != 0) return kPathNotFound;
  state.currentDirs[r.path.drive - 'A'] = r.parts;
  state.currentDrive = r.path.drive;
  return 0;
}

int ChangeDrive(char letter) {
  Load();
  letter = UpCase(letter);
  auto root = DriveRoot(letter);
  if (!root) return kInvalidDrive;
  Components& parts = state.currentDirs[letter - 'A'];
  if (Fs().Chdir(JoinLinux(*root, parts)) != 0) {
    parts.clear();
    if (Fs().Chdir(*root) != 0) return kInvalidDrive;
  }
  state.currentDrive = letter;
  return 0;
}

int MakeDir(std::string_view dosPath) {
  if (int fault = WriteFaultDue()) return fault;
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return DirectoryError(p.error);
  if (p.exists) return kAccessDenied;
  if (Fs().Mkdir(p.linuxPath, 0777) != 0) return ErrnoCode();
  return 0;
}

int RemoveDir(std::string_view dosPath) {
  if (int fault = WriteFaultDue()) return fault;
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return DirectoryError(p.error);
  if (!p.exists || !p.isDirectory) return kPathNotFound;
  if (Fs().Rmdir(p.linuxPath) != 0) return kAccessDenied;
  return 0;
}

int DeleteFile(std::string_view dosPath) {
  if (int fault = WriteFaultDue()) return fault;
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return p.error;
  if (!p.exists) return kFileNotFound;
  // DOS refuses to delete a read-only file, also where Linux (as root) would not.
  if (p.isDirectory || p.readOnly) return kAccessDenied;
  if (Fs().Unlink(p.linuxPath) != 0) return ErrnoCode();
  return 0;
}

int RenameFile(std::string_view from, std::string_view to) {
  if (int fault = WriteFaultDue()) return fault;
  ResolvedPath a = ResolvePath(from);
  if (a.error) return a.error;
  if (!a.exists) return kFileNotFound;
  ResolvedPath b = ResolvePath(to);
  if (b.error) return b.error;
  if (b.exists) return kAccessDenied;
  NoteRename(a.linuxPath, b.linuxPath, /*restoreSource=*/true);
  if (Fs().Rename(a.linuxPath, b.linuxPath) != 0) return ErrnoCode();
  return 0;
}

std::string DirectoryPart(std::string_view dosPath) {
  std::size_t cut = dosPath.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {};
  // The separator stays with the directory: "C:\A\B.TXT" gives "C:\A\", and "C:B.TXT" gives "C:",
  // which still means the current directory of C.
  return std::string(dosPath.substr(0, cut + 1));
}

std::string NamePart(std::string_view dosPath) {
  std::size_t cut = dosPath.find_last_of("\\/:");
  if (cut == std::string_view::npos) return std::string(dosPath);
  // Starts just behind the same cut as DirectoryPart, so the two parts joined give the path back.
  return std::string(dosPath.substr(cut + 1));
}

}  // namespace dos
