/*
 * Keeps a Linux-like file tree in memory and answers file calls from it, with errno set where a
 * call fails. Files and directories are shared nodes: path calls reach them through Walk, which
 * also hands back the parent directory and last name to calls that add or remove names. A
 * descriptor leads to an OpenFile that holds its node, so data outlives the removal of its name.
 * Walk remembers parent directories in dirs_, and whatever moves or removes directories must clear
 * that first. The constructor installs the object as the layer's file system and the destructor
 * takes it out.
 */
#include "dos/testing/memoryfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace dos::testing {

namespace {

// Names compared in plain code, in memcmp's order: a fuzzer's memcmp hook
// would take each name a walk looks up for a comparison of its input, at a
// cost to every input and with false leads.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// is_transparent lets the entries map be searched with a string_view, without building a string
// for each lookup. Bytes compare as unsigned, so 0xE9 sorts after "z" even where char is signed,
// and "ab" comes before "abc". ReadDir lists names in this order.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
  }
};

}  // namespace

struct MemoryFs::Node {
  bool dir = false;
  ino_t ino = 0;
  // For a file, the number of its names. A directory stays at 1 until Rmdir or a rename over it
  // sets 0, which tells the creating calls to refuse new names in it.
  nlink_t links = 1;
  mode_t mode = 0644;
  timespec mtime{}, atime{};
  std::string data;
  std::map<std::string, std::shared_ptr<Node>, NameOrder> entries;
  // The open files holding a lock on this node and its kind.
  std::map<const OpenFile*, short> locks;
};

// One opening of a node. Descriptors made by Dup share it, and with it the offset and the lock.
struct MemoryFs::OpenFile {
  std::shared_ptr<Node> node;
  int access = O_RDONLY;
  bool append = false;
  off_t offset = 0;
  // Locks are keyed by this object's address, so the entry must go before the address can be used
  // again. This runs when the last descriptor sharing the object is closed, and needs node to be
  // set.
  ~OpenFile() { node->locks.erase(this); }
};

namespace {

int Fail(int error) {
  errno = error;
  return -1;
}

// The names of an absolute path; "." and ".." taken as Linux takes them.
std::vector<std::string> Names(const std::string& path) {
  // "/a/./b//../c" gives a and c: empty names and "." are skipped, and ".." takes back b. At the
  // root ".." has nothing to take back and is dropped. Nothing is looked up, so the names need not
  // exist.
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

// The same without copies, into names (cleared first), for the walk that
// every call makes.
void NameViews(std::string_view path, std::vector<std::string_view>& names) {
  // The views point into the text of path, which must outlive them. Clearing keeps the vector's
  // storage for the next walk.
  names.clear();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (SameBytes(name, "..")) {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && !SameBytes(name, ".")) {
      names.push_back(name);
    }
    start = end + 1;
  }
}

// True when the path is absolute with no "." or ".." name and no doubled or
// trailing slash: its text is then the walk itself, and its directories'
// text their paths.
bool Plain(std::string_view p) {
  if (p.empty() || p[0] != '/' || p.back() == '/') return false;
  // Stopping one short of the end leaves at least one character in next, so next[0] exists. Three
  // characters are enough to tell "../" from a longer name: "/a/.../b" and "/a/.b" are plain,
  // "/a/../b" is not.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i] != '/') continue;
    const std::string_view next = p.substr(i + 1, 3);
    if (next[0] == '/' || SameBytes(next, ".") || SameBytes(next.substr(0, 2), "./") ||
        SameBytes(next, "..") || SameBytes(next, "../"))
      return false;
  }
  return true;
}

// The last name of a path when it is "." or "..", which Linux neither
// removes nor renames; empty otherwise.
std::string DotLeaf(const std::string& path) {
  // Trailing slashes are passed over first: for "/a/../" end drops from 6 to 5, the slash before
  // the name is at 2, and the leaf is "..".
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  const std::string leaf =
      path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
  return leaf == "." || leaf == ".." ? leaf : std::string();
}

timespec Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

void Fill(const MemoryFs::Node& n, struct stat& st);

}  // namespace

MemoryFs::MemoryFs() : root_(std::make_shared<Node>()) {
  root_->dir = true;
  root_->ino = 1;
  root_->mode = 0755;
  Stamp(*root_);
  cwd_ = root_;
  // Installed last, when the root and the working directory are ready to answer calls.
  SetFs(this);
}

// Passes null and not an object installed earlier, so the lives of two of these must not overlap.
MemoryFs::~MemoryFs() { SetFs(nullptr); }

// Sets both times together after a change to data or to a directory's names. Reading does not
// stamp.
void MemoryFs::Stamp(Node& node) { node.mtime = node.atime = Now(); }

void MemoryFs::MakeDirs(const std::string& path) {
  // The names are taken from the root even when path has no leading slash; the working directory
  // plays no part. Directories already there are kept as they are.
  NameViews(path, walkNames_);
  Node* at = root_.get();
  for (const std::string_view name : walkNames_) {
    auto found = at->entries.find(name);
    if (found == at->entries.end()) {
      auto next = std::make_shared<Node>();
      next->dir = true;
      next->ino = nextIno_++;
      next->mode = 0755;
      Stamp(*next);
      found = at->entries.emplace(std::string(name), std::move(next)).first;
    }
    // A file on the way holds no directory, as mkdir -p stops there.
    if (!found->second->dir) return;
    at = found->second.get();
  }
}

void MemoryFs::Clear() {
  // The remembered directories must go too, or old paths would still be found through them. Open
  // descriptors and the working directory keep their nodes, but PathOf no longer finds a working
  // directory other than the root.
  dirs_.clear();
  root_->entries.clear();
}

// Finds the node of a path, or returns null with errno set. Once the parent of the last name is
// reached, dir, leaf and walked are filled in even if that name is missing, so null with ENOENT
// and walked true means that the name can be created. The root has no last name and leaves walked
// false. "." and ".." are folded as text before any lookup.
std::shared_ptr<MemoryFs::Node> MemoryFs::Walk(const std::string& path,
                                               std::shared_ptr<Node>* dir, std::string* leaf,
                                               bool* walked) {
  if (walked != nullptr) *walked = false;
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string absolute = path[0] == '/' ? std::string() : Absolute(path);
  if (path[0] != '/' && absolute.empty()) {
    // The working directory is gone: "." still names it, and nothing is in it.
    const std::vector<std::string> names = Names(path);
    if (names.empty()) return cwd_;
    // A single name still has the removed directory as its parent. The creating calls then see its
    // links at 0 and answer ENOENT themselves.
    if (names.size() == 1) {
      if (dir != nullptr) *dir = cwd_;
      if (leaf != nullptr) *leaf = names[0];
      if (walked != nullptr) *walked = true;
    }
    errno = ENOENT;
    return nullptr;
  }
  const std::string_view full = path[0] == '/' ? std::string_view(path) : absolute;
  // The walk holds no reference of its own, so a lookup counts nothing. A
  // plain path in a directory a walk ended in before starts there.
  const bool plain = Plain(full);
  // Points at a shared_ptr held by root_, dirs_ or an entries map. It stays valid because the walk
  // erases nothing.
  const std::shared_ptr<Node>* at = &root_;
  std::string_view rest = full;
  bool known = false;
  if (plain) {
    const std::size_t slash = full.rfind('/');
    // For "/a/b/c" the key is "/a/b"; on a hit only "/c" is left to look up. A parent that is the
    // root is not searched for, as the walk starts there anyway.
    dirKey_.assign(full.substr(0, slash));
    const auto hit = slash == 0 ? dirs_.end() : dirs_.find(dirKey_);
    if (hit != dirs_.end()) {
      at = &hit->second;
      rest = full.substr(slash);
      known = true;
    }
  }
  std::vector<std::string_view>& names = walkNames_;
  NameViews(rest, names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!(*at)->dir) {
      errno = ENOTDIR;
      return nullptr;
    }
    // The Linux limit for one name, counted in bytes.
    if (names[i].size() > 255) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    const auto found = (*at)->entries.find(names[i]);
    // Comes before the test for a missing name, since calls that create need the parent in just
    // that case.
    if (i + 1 == names.size()) {
      // Only a plain path may be remembered: for others dirKey_ still holds the text of an earlier
      // walk. The parent is kept even when the last name turns out to be missing.
      if (plain && !known && names.size() > 1) dirs_.emplace(dirKey_, *at);
      if (dir != nullptr) *dir = *at;
      if (leaf != nullptr) leaf->assign(names[i]);
      if (walked != nullptr) *walked = true;
    }
    if (found == (*at)->entries.end()) {
      errno = ENOENT;
      return nullptr;
    }
    at = &found->second;
  }
  // A trailing slash names a directory.
  if (!(*at)->dir && path.back() == '/') {
    errno = ENOTDIR;
    return nullptr;
  }
  // The caller gets a reference of its own, so the node survives the removal of its entry.
  return *at;
}

MemoryFs::OpenFile* MemoryFs::Find(int fd) {
  const auto found = fds_.find(fd);
  return found == fds_.end() ? nullptr : found->second.get();
}

int MemoryFs::Open(const std::string& path, int flags, mode_t mode) {
  std::shared_ptr<Node> dir;
  std::string leaf;
  bool walked = false;
  std::shared_ptr<Node> node = Walk(path, &dir, &leaf, &walked);
  const int access = flags & O_ACCMODE;
  if (node == nullptr) {
    // Creation goes on only if the last name alone is missing. Any other failure keeps the errno
    // that Walk set.
    if (errno != ENOENT || !walked || (flags & O_CREAT) == 0) return -1;
    if (path.back() == '/') return Fail(EISDIR);
    if (dir->links == 0) return Fail(ENOENT);
    node = std::make_shared<Node>();
    node->ino = nextIno_++;
    // A fixed umask of 022 applies: 0666 becomes 0644, while 0600 stays.
    node->mode = mode & 07777 & ~022;
    Stamp(*node);
    dir->entries[leaf] = node;
    Stamp(*dir);
  } else {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return Fail(EEXIST);
    // A directory can be opened for reading only, and not with O_CREAT. Write relies on this, as
    // it does not test for directories.
    if (node->dir && (access != O_RDONLY || (flags & O_CREAT) != 0)) return Fail(EISDIR);
    if (!node->dir && (flags & O_DIRECTORY) != 0) return Fail(ENOTDIR);
    // O_TRUNC on a read-only open leaves the data alone.
    if (!node->dir && (flags & O_TRUNC) != 0 && access != O_RDONLY) {
      node->data.clear();
      Stamp(*node);
    }
  }
  auto file = std::make_shared<OpenFile>();
  file->node = node;
  file->access = access;
  file->append = (flags & O_APPEND) != 0;
  // Numbers count up and are not taken again after a close, so a closed descriptor keeps failing
  // with EBADF.
  const int fd = nextFd_++;
  fds_[fd] = std::move(file);
  return fd;
}

ssize_t MemoryFs::Read(int fd, void* data, std::size_t size) {
  OpenFile* f = Find(fd);
  if (f == nullptr || f->access == O_WRONLY) return Fail(EBADF);
  if (f->node->dir) return Fail(EISDIR);
  const std::string& bytes = f->node->data;
  // An offset at or past the end reads nothing. The test also keeps the subtraction below from
  // wrapping round.
  if (f->offset >= static_cast<off_t>(bytes.size())) return 0;
  const std::size_t n = std::min(size, bytes.size() - static_cast<std::size_t>(f->offset));
  std::memcpy(data, bytes.data() + f->offset, n);
  f->offset += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryFs::Write(int fd, const void* data, std::size_t size) {
  OpenFile* f = Find(fd);
  if (f == nullptr || f->access == O_RDONLY) return Fail(EBADF);
  std::string& bytes = f->node->data;
  // An empty write neither moves the offset nor stamps the file, even in append mode.
  if (size == 0) return 0;
  // In append mode each write goes to the current end, wherever Seek left the offset.
  if (f->append) f->offset = static_cast<off_t>(bytes.size());
  const std::size_t at = static_cast<std::size_t>(f->offset);
  // A gap past the end is filled with zeros: 3 bytes written at offset 5 of a 2-byte file make it
  // 8 bytes long, with bytes 2 to 4 zero.
  if (bytes.size() < at + size) bytes.resize(at + size, '\0');
  std::memcpy(bytes.data() + at, data, size);
  f->offset += static_cast<off_t>(size);
  Stamp(*f->node);
  return static_cast<ssize_t>(size);
}

off_t MemoryFs::Seek(int fd, off_t offset, int whence) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  off_t base = 0;
  if (whence == SEEK_CUR) base = f->offset;
  else if (whence == SEEK_END) base = static_cast<off_t>(f->node->data.size());
  else if (whence != SEEK_SET) return Fail(EINVAL);
  // A position past the end is allowed; the file grows only when something is written there.
  if (base + offset < 0) return Fail(EINVAL);
  f->offset = base + offset;
  return f->offset;
}

// Erasing drops one reference; the last one releases the lock through ~OpenFile.
int MemoryFs::Close(int fd) { return fds_.erase(fd) == 1 ? 0 : Fail(EBADF); }

int MemoryFs::Dup(int fd) {
  const auto found = fds_.find(fd);
  if (found == fds_.end()) return Fail(EBADF);
  const int copy = nextFd_++;
  // Both numbers share one OpenFile: reading through one moves the other, and a lock lasts until
  // both are closed.
  fds_[copy] = found->second;
  return copy;
}

int MemoryFs::Fsync(int fd) { return Find(fd) == nullptr ? Fail(EBADF) : 0; }

int MemoryFs::Ftruncate(int fd, off_t size) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  // Linux answers EINVAL, not EBADF, for a descriptor open for reading only. The offset is not
  // moved, even if it now lies past the end.
  if (f->access == O_RDONLY || f->node->dir || size < 0) return Fail(EINVAL);
  f->node->data.resize(static_cast<std::size_t>(size), '\0');
  Stamp(*f->node);
  return 0;
}

namespace {

void Fill(const MemoryFs::Node& n, struct stat& st) {
  st = {};
  st.st_dev = 0x4D46;  // one device for the whole tree
  st.st_ino = n.ino;
  st.st_nlink = n.dir ? 2 : n.links;
  st.st_mode = (n.dir ? S_IFDIR : S_IFREG) | n.mode;
  st.st_size = n.dir ? 4096 : static_cast<off_t>(n.data.size());
  st.st_blksize = 4096;
  // Counted in units of 512 bytes, rounded up: 513 bytes give (513 + 511) / 512 = 2.
  st.st_blocks = (st.st_size + 511) / 512;
  st.st_mtim = n.mtime;
  // No change time is stored; it follows the modification time, also when SetTimes sets that to an
  // older value.
  st.st_ctim = n.mtime;
  st.st_atim = n.atime;
}

void SetTimes(MemoryFs::Node& n, const timespec times[2]) {
  // Read once, so that two times set to now come out equal. times[0] is the access time and
  // times[1] the modification time; UTIME_OMIT leaves its one unchanged.
  const timespec now = Now();
  if (times == nullptr) {
    n.atime = n.mtime = now;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    timespec& t = i == 0 ? n.atime : n.mtime;
    if (times[i].tv_nsec == UTIME_NOW) t = now;
    else if (times[i].tv_nsec != UTIME_OMIT) t = times[i];
  }
}

}  // namespace

int MemoryFs::Fstat(int fd, struct stat& st) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  Fill(*f->node, st);
  return 0;
}

int MemoryFs::Futimens(int fd, const timespec times[2]) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  SetTimes(*f->node, times);
  return 0;
}

// Locks the whole file without waiting: readers share it, a writer shares it with no one. A
// conflict gives EAGAIN at once and leaves the locks as they were.
int MemoryFs::SetLock(int fd, short type) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  auto& locks = f->node->locks;
  if (type == F_UNLCK) {
    locks.erase(f);
    return 0;
  }
  if (type != F_RDLCK && type != F_WRLCK) return Fail(EINVAL);
  if ((type == F_RDLCK && f->access == O_WRONLY) || (type == F_WRLCK && f->access == O_RDONLY))
    return Fail(EBADF);
  // The caller's own lock is no conflict, so a sole reader can turn its lock into a write lock.
  for (const auto& [holder, held] : locks)
    if (holder != f && (held == F_WRLCK || type == F_WRLCK)) return Fail(EAGAIN);
  locks[f] = type;
  return 0;
}

int MemoryFs::Stat(const std::string& path, struct stat& st) {
  const std::shared_ptr<Node> n = Walk(path);
  if (n == nullptr) return -1;
  Fill(*n, st);
  return 0;
}

// The tree holds no symbolic links, so there is nothing to tell apart from Stat.
int MemoryFs::Lstat(const std::string& path, struct stat& st) { return Stat(path, st); }

int MemoryFs::Utimens(const std::string& path, const timespec times[2]) {
  const std::shared_ptr<Node> n = Walk(path);
  if (n == nullptr) return -1;
  SetTimes(*n, times);
  return 0;
}

int MemoryFs::Chmod(const std::string& path, mode_t mode) {
  const std::shared_ptr<Node> n = Walk(path);
  if (n == nullptr) return -1;
  n->mode = mode & 07777;
  return 0;
}

int MemoryFs::Rename(const std::string& from, const std::string& to) {
  return Move(from, to, /*replace=*/true);
}

int MemoryFs::Move(const std::string& from, const std::string& to, bool replace) {
  // The walks below may remember the two parent directories again. That stays right, because
  // neither can lie inside a directory that the checks let move.
  dirs_.clear();  // a directory may move
  std::shared_ptr<Node> fromDir, toDir;
  std::string fromLeaf, toLeaf;
  // Both directories are walked before the names are looked at, as Linux
  // does; "." and ".." are never renamed, nor renamed over.
  const bool fromDot = !from.empty() && !DotLeaf(from).empty();
  const bool toDot = !to.empty() && !DotLeaf(to).empty();
  bool fromWalked = false, walked = false;
  std::shared_ptr<Node> node, there;
  int fromError = 0;
  if (!fromDot) {
    node = Walk(from, &fromDir, &fromLeaf, &fromWalked);
    // Kept because the walk of the target overwrites errno. A missing source is reported only
    // after the target's parent directory has been found.
    fromError = errno;
    if (node == root_) return Fail(EBUSY);
    if (!fromWalked) return Fail(fromError);
  }
  if (!toDot) {
    there = Walk(to, &toDir, &toLeaf, &walked);
    if (there == root_) return Fail(replace ? EBUSY : EEXIST);
    if (!walked) return -1;
  }
  // Linux tells a target that is "." or ".." from a name only after the
  // source, and without replacing it exists.
  if (fromDot) return Fail(EBUSY);
  if (toDot) return Fail(replace ? EBUSY : EEXIST);
  if (node == nullptr) return Fail(fromError);
  // errno is still that of the target's walk here; a file named with a trailing slash, for
  // example, left ENOTDIR.
  if (there == nullptr && errno != ENOENT) return -1;
  if (!replace && there != nullptr) return Fail(EEXIST);
  if (toDir->links == 0) return Fail(ENOENT);
  // Two names of one file: the rename succeeds and does nothing, and both names stay.
  if (there == node) return 0;
  // Compared name by name, so that "/ab" does not count as lying below "/a". Moving "/a/b/c" to
  // "/a/b" gives ENOTEMPTY, and moving directory "/a" to "/a/b/c" gives EINVAL.
  const std::vector<std::string> a = Names(Absolute(from)), b = Names(Absolute(to));
  // Not over a directory it lies in.
  if (a.size() > b.size() && std::equal(b.begin(), b.end(), a.begin())) return Fail(ENOTEMPTY);
  if (node->dir) {
    // Not into itself or below it.
    if (b.size() > a.size() && std::equal(a.begin(), a.end(), b.begin())) return Fail(EINVAL);
    if (there != nullptr && !there->dir) return Fail(ENOTDIR);
    if (there != nullptr && !there->entries.empty()) return Fail(ENOTEMPTY);
  } else {
    if (there != nullptr && there->dir) return Fail(EISDIR);
    if (!to.empty() && to.back() == '/') return Fail(ENOTDIR);
  }
  // All checks are passed, and the tree changes only from here on. The replaced node loses this
  // name, but files open on it keep its data.
  if (there != nullptr) there->links = there->dir ? 0 : there->links - 1;
  fromDir->entries.erase(fromLeaf);
  toDir->entries[toLeaf] = node;
  Stamp(*fromDir);
  Stamp(*toDir);
  return 0;
}

int MemoryFs::RenameNoReplace(const std::string& from, const std::string& to) {
  return Move(from, to, /*replace=*/false);
}

int MemoryFs::Link(const std::string& from, const std::string& to) {
  const std::shared_ptr<Node> node = Walk(from);
  if (node == nullptr) return -1;
  std::shared_ptr<Node> toDir;
  std::string toLeaf;
  bool walked = false;
  if (Walk(to, &toDir, &toLeaf, &walked) != nullptr) return Fail(EEXIST);
  if (errno != ENOENT || !walked) return -1;
  if (toDir->links == 0) return Fail(ENOENT);
  // Tested after the target, so an existing target gives EEXIST even when the source is a
  // directory.
  if (node->dir) return Fail(EPERM);
  // Both names now lead to the same node and share data, mode, times and locks.
  toDir->entries[toLeaf] = node;
  ++node->links;
  Stamp(*toDir);
  return 0;
}

int MemoryFs::Unlink(const std::string& path) {
  std::shared_ptr<Node> dir;
  std::string leaf;
  const std::shared_ptr<Node> node = Walk(path, &dir, &leaf);
  if (node == nullptr) return -1;
  if (node->dir) return Fail(EISDIR);
  // The data goes only when no other name and no open file holds the node.
  --node->links;
  dir->entries.erase(leaf);
  Stamp(*dir);
  return 0;
}

int MemoryFs::Mkdir(const std::string& path, mode_t mode) {
  std::shared_ptr<Node> dir;
  std::string leaf;
  bool walked = false;
  // Unlike in Open, a trailing slash is accepted for a new name, since Walk skips the empty name
  // after it.
  if (Walk(path, &dir, &leaf, &walked) != nullptr) return Fail(EEXIST);
  if (errno != ENOENT || !walked) return -1;
  if (dir->links == 0) return Fail(ENOENT);
  auto node = std::make_shared<Node>();
  node->dir = true;
  node->ino = nextIno_++;
  node->mode = mode & 07777 & ~022;
  Stamp(*node);
  dir->entries[leaf] = node;
  Stamp(*dir);
  return 0;
}

int MemoryFs::Rmdir(const std::string& path) {
  // Without this, a plain path below the removed directory would still start from its node.
  dirs_.clear();
  if (!path.empty() && DotLeaf(path) == ".") return Fail(EINVAL);
  if (!path.empty() && DotLeaf(path) == "..") return Fail(ENOTEMPTY);
  std::shared_ptr<Node> dir;
  std::string leaf;
  const std::shared_ptr<Node> node = Walk(path, &dir, &leaf);
  if (node == nullptr) return -1;
  if (node == root_) return Fail(EBUSY);
  if (!node->dir) return Fail(ENOTDIR);
  if (!node->entries.empty()) return Fail(ENOTEMPTY);
  node->links = 0;  // gone, though a working directory may still be it
  dir->entries.erase(leaf);
  Stamp(*dir);
  return 0;
}

int MemoryFs::ReadDir(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  const std::shared_ptr<Node> node = Walk(path);
  if (node == nullptr) return -1;
  if (!node->dir) return Fail(ENOTDIR);
  // "." and ".." are not listed, as the entries do not hold them.
  for (const auto& entry : node->entries) names.push_back(entry.first);
  return 0;
}

int MemoryFs::ReadDir(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  const std::shared_ptr<Node> node = Walk(path);
  if (node == nullptr) return -1;
  if (!node->dir) return Fail(ENOTDIR);
  entries.reserve(node->entries.size());
  for (const auto& [name, child] : node->entries)
    entries.push_back(FolderEntry{name, static_cast<unsigned char>(child->dir ? DT_DIR : DT_REG)});
  return 0;
}

int MemoryFs::Access(const std::string& path, int mode) {
  const std::shared_ptr<Node> n = Walk(path);
  if (n == nullptr) return -1;
  // Root may do anything but run a file that no one may run.
  if ((mode & X_OK) != 0 && !n->dir && (n->mode & 0111) == 0) return Fail(EACCES);
  return 0;
}

// The path of a directory's node now; empty when it is no longer in the tree.
std::string MemoryFs::PathOf(const Node* dir) const {
  // Nodes know neither their parent nor their name, so the tree is searched from the root by
  // address. A move therefore needs no path updated, and the result is unique because Link refuses
  // directories.
  std::vector<std::pair<const Node*, std::string>> todo = {{root_.get(), ""}};
  while (!todo.empty()) {
    // The pair is copied, as pop_back destroys the original.
    auto [at, path] = todo.back();
    todo.pop_back();
    if (at == dir) return path.empty() ? "/" : path;
    for (const auto& [name, child] : at->entries)
      if (child->dir) todo.emplace_back(child.get(), path + "/" + name);
  }
  return {};
}

// With "/c" as working directory "x" gives "/c/x", at the root "/x"; "." and ".." stay in the
// text. An empty result for a path that is not empty means that the working directory is gone.
std::string MemoryFs::Absolute(const std::string& path) const {
  if (path.empty() || path[0] == '/') return path;
  const std::string cwd = PathOf(cwd_.get());
  if (cwd.empty()) return {};
  return (cwd == "/" ? "" : cwd) + "/" + path;
}

std::string MemoryFs::RealPath(const std::string& relative) {
  if (relative.empty()) {
    errno = ENOENT;
    return {};
  }
  const std::string path = Absolute(relative);
  if (path.empty()) {
    errno = ENOENT;
    return {};
  }
  // ".." goes up from a directory only, as the walk of Linux has it.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> walk;
  std::shared_ptr<Node> at = root_;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    // Tested before "." and ".." are handled, so "/f/.." fails with ENOTDIR when f is a file,
    // where Walk would fold it to the root.
    if (!at->dir) {
      errno = ENOTDIR;
      return {};
    }
    if (name == ".") continue;
    if (name == "..") {
      if (!walk.empty()) walk.pop_back();
      // The stack holds the directories passed on the way, so going up needs no parent link; at
      // the root ".." stays there.
      at = walk.empty() ? root_ : walk.back().second;
      continue;
    }
    const auto found = at->entries.find(name);
    if (found == at->entries.end()) {
      errno = ENOENT;
      return {};
    }
    at = found->second;
    walk.emplace_back(name, at);
  }
  std::string real;
  for (const auto& step : walk) real += "/" + step.first;
  return real.empty() ? "/" : real;
}

int MemoryFs::Chdir(const std::string& path) {
  // ".." is taken from a directory only, as RealPath takes it.
  if (path.find("..") != std::string::npos && RealPath(path).empty()) return -1;
  const std::shared_ptr<Node> node = Walk(path);
  if (node == nullptr) return -1;
  if (!node->dir) return Fail(ENOTDIR);
  // The node is kept, not its path, so after a rename GetCwd reports the directory's new place.
  cwd_ = node;
  return 0;
}

std::string MemoryFs::GetCwd() {
  std::string path = PathOf(cwd_.get());
  if (path.empty()) errno = ENOENT;  // the working directory is gone
  return path;
}

int MemoryFs::Truncate(const std::string& path, off_t size) {
  const std::shared_ptr<Node> n = Walk(path);
  if (n == nullptr) return -1;
  if (n->dir) return Fail(EISDIR);
  if (size < 0) return Fail(EINVAL);
  n->data.resize(static_cast<std::size_t>(size), '\0');
  Stamp(*n);
  return 0;
}

int MemoryFs::Mkstemp(std::string& pattern) {
  constexpr std::string_view kSix = "XXXXXX";
  if (pattern.size() < kSix.size() || pattern.compare(pattern.size() - 6, 6, kSix) != 0)
    return Fail(EINVAL);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    unsigned n = nextTemp_++;
    // Writes the number in base 26, lowest digit first: 27 gives "bbaaaa". The counter runs on
    // across calls, so later names differ from earlier ones.
    for (std::size_t i = name.size() - 6; i < name.size(); ++i, n /= 26)
      name[i] = static_cast<char>('a' + n % 26);
    // O_EXCL makes a name in use fail with EEXIST, and the loop then tries the next number. The
    // pattern is changed only on success.
    const int fd = Open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      pattern = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return Fail(EEXIST);
}

int MemoryFs::Fchmod(int fd, mode_t mode) {
  OpenFile* f = Find(fd);
  if (f == nullptr) return Fail(EBADF);
  f->node->mode = mode & 07777;
  return 0;
}

int MemoryFs::ReadLink(const std::string& path, std::string& target) {
  target.clear();
  // With no symbolic links in the tree this cannot succeed: an existing path gives EINVAL, as
  // Linux answers for what is not a link.
  return Walk(path) == nullptr ? -1 : Fail(EINVAL);
}

}  // namespace dos::testing
