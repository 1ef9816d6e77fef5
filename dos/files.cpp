#include "dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/folder.h"
#include "dos/linuxfs.h"
#include "dos/lock.h"

namespace dos {
namespace {

constexpr int kCtrlZ = 0x1A;

// The Linux path of an existing file to open; a run-time error otherwise.
// DOS refuses to open a read-only file for writing, also where Linux (as
// root) would not.
std::string ExistingFile(std::string_view dosPath, const char* place, bool forWriting = false) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) RuntimeError(p.error, place);
  if (!p.exists) RuntimeError(kFileNotFound, place);
  if (p.isDirectory || (forWriting && p.readOnly)) RuntimeError(kAccessDenied, place);
  return p.linuxPath;
}

// The Linux path of a file to create, replace or append to; a read-only one
// is refused, as DOS refuses to create over it or append to it.
std::string NewFile(std::string_view dosPath, const char* place) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) RuntimeError(p.error, place);
  if (p.exists && (p.isDirectory || p.readOnly)) RuntimeError(kAccessDenied, place);
  if (p.linuxPath.empty() || p.linuxPath.back() == '/') RuntimeError(kPathNotFound, place);
  return p.linuxPath;
}

[[noreturn]] void ErrnoError(const char* place) { RuntimeError(DosErrorFromErrno(errno), place); }

// Writes every byte, a short write continued as a stream continues it;
// false at the first write that fails.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = Fs().Write(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to size bytes from the descriptor's offset: fewer only at the
// end; -1 when a read failed.
ssize_t ReadAll(int fd, void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = Fs().Read(fd, at + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// The DOS run time appends to a text file in place of the first Ctrl-Z in
// its last 128-byte block: lines written after that mark would be lost to
// every reader, which stops there.
void CutAtTrailingCtrlZ(const std::string& path, const char* place) {
  constexpr off_t kBlock = 128;
  LinuxFs& fs = Fs();
  const int fd = fs.Open(path, O_RDONLY, 0);
  if (fd < 0) return;  // a new file; opening it for appending reports a fault
  off_t cut = -1;
  struct stat st {};
  if (fs.Fstat(fd, st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t start = st.st_size > kBlock ? st.st_size - kBlock : 0;
    unsigned char block[kBlock];
    if (fs.Seek(fd, start, SEEK_SET) == start) {
      const ssize_t n = ReadAll(fd, block, sizeof block);
      for (ssize_t i = 0; i < n && cut < 0; ++i)
        if (block[i] == kCtrlZ) cut = start + static_cast<off_t>(i);
    }
  }
  fs.Close(fd);
  if (cut >= 0 && fs.Truncate(path, cut) != 0) ErrnoError(place);
}

// The hidden temporary a rewrite of name writes first (TemporaryTemplate):
// ".~NAME.~XXXXXX"; earlier versions wrote ".~NAME.XXXXXX", which a board
// may still hold from a kill.
constexpr std::string_view kTempPrefix = ".~";
constexpr std::size_t kTempRandom = 6;

// The random part of a temporary's name: ".XXXXXX" or ".~XXXXXX".
bool IsRandomSuffix(std::string_view s) {
  if (!s.empty() && s[0] == '.') s.remove_prefix(1);
  if (!s.empty() && s[0] == '~') s.remove_prefix(1);
  return s.size() == kTempRandom && s.find_first_of(".~") == std::string_view::npos;
}

// Also ".~NAME.~XXXXXX.XXXXXX": the temporary a library makes beside the
// work file it was given (libzip writes the new archive so).
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  entry.remove_prefix(kTempPrefix.size());
  if (entry.size() <= name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char a = entry[i], b = name[i];
    if (std::toupper(a) != std::toupper(b)) return false;
  }
  std::string_view suffix = entry.substr(name.size());
  if (suffix[0] != '.') return false;
  if (IsRandomSuffix(suffix)) return true;
  const std::size_t library = 1 + kTempRandom;
  return suffix.size() > library && suffix[suffix.size() - library] == '.' &&
         IsRandomSuffix(suffix.substr(0, suffix.size() - library)) &&
         IsRandomSuffix(suffix.substr(suffix.size() - library));
}

// A killed rewrite leaves its temporary behind; one older than this is no
// rewrite still under way, so it can go.
constexpr std::time_t kStaleAfterSeconds = 60;

// 0, or the DOS code of a folder that could not be read.
int RemoveStaleTemporariesOf(const std::string& linuxTarget) {
  std::size_t slash = linuxTarget.find_last_of('/');
  std::string dir = slash == std::string::npos ? "./" : linuxTarget.substr(0, slash + 1);
  std::string name = linuxTarget.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::time_t now = std::time(nullptr);
  return ForEachEntry(dir, [&](const FolderEntry& e) {
    if (!IsTemporaryOf(e.name, name)) return;
    const std::string path = dir + e.name;
    struct stat st {};
    if (Fs().Lstat(path, st) != 0 || !S_ISREG(st.st_mode)) return;
    if (now - st.st_mtime > kStaleAfterSeconds) Fs().Unlink(path);
  });
}

// A rename reaches the disk only with its directory; after a power cut the
// old name could otherwise come back, or the new one point at nothing.
bool SyncDirectoryOf(const std::string& linuxPath) {
  std::size_t slash = linuxPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : linuxPath.substr(0, slash + 1);
  int fd = Fs().Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = Fs().Fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
  Fs().Close(fd);
  if (ok) NoteDirectoryForced(linuxPath);
  return ok;
}

}  // namespace

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void RemoveStaleTemporaries(std::string_view dosPath) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error || p.linuxPath.empty() || p.linuxPath.back() == '/') return;
  // Housekeeping only: the rewrite that needs the folder reports it.
  RemoveStaleTemporariesOf(FileBehindLinks(p.linuxPath));
}

// ---- FileRewrite

std::string TemporaryTemplate(const std::string& linuxTarget) {
  const std::size_t slash = linuxTarget.find_last_of('/');
  return linuxTarget.substr(0, slash + 1) + ".~" + linuxTarget.substr(slash + 1) + ".~XXXXXX";
}

// Written bytes wait in a buffer of this size: a rewrite writes a record
// or a line at a time, and nothing reads the temporary before the rename.
constexpr std::size_t kRewriteBuffer = 65536;

FileRewrite::FileRewrite(std::string_view dosPath, const char* place) : place_(place) {
  // Through a link, the file it names is replaced, beside itself, and the
  // link stays.
  target_ = FileBehindLinks(NewFile(dosPath, place));
  if (int unread = RemoveStaleTemporariesOf(target_)) RuntimeError(unread, place);
  std::string pattern = TemporaryTemplate(target_);
  int fd = Fs().Mkstemp(pattern);
  if (fd < 0) ErrnoError(place);
  temp_ = pattern;
  NoteFileCreated(temp_);
  fd_ = fd;
}

FileRewrite::~FileRewrite() {
  if (fd_ >= 0) {
    // What the buffer holds goes with the temporary.
    Fs().Close(fd_);
    Fs().Unlink(temp_);
  }
}

bool FileRewrite::Flush() {
  const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

void FileRewrite::Write(const void* data, std::size_t size) {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (size == 0) return;
  if (buffer_.size() + size > kRewriteBuffer) {
    if (!Flush()) RuntimeError(kWriteFailure, place_);
    // A block as large as the buffer goes straight to the file.
    if (size >= kRewriteBuffer) {
      if (!WriteAll(fd_, data, size)) RuntimeError(kWriteFailure, place_);
      return;
    }
  }
  buffer_.append(static_cast<const char*>(data), size);
}

void FileRewrite::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n", 2);
}

void FileRewrite::Commit(FileLock& held) {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  // The old file stays locked until the new one has the name: a waiter that
  // won the old one before the rename would take it for the file named.
  FileLock next;
  if (held.held() && !next.Adopt(fd_)) RuntimeError(kAccessDenied, place_);
  Commit();
  std::swap(held.fd_, next.fd_);
}

void FileRewrite::Commit() {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (int fault = WriteFaultDue(/*cutDeferrable=*/true)) RuntimeError(fault, place_);
  LinuxFs& fs = Fs();
  bool ok = Flush();
  if (stamped_) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = UnixTimeFromStamp(stamp_);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ok = ok && fs.Futimens(fd_, times) == 0;
  }
  ok = ok && fs.Fsync(fd_) == 0;
  if (ok) NoteFileForced(temp_);
  struct stat st {};
  mode_t mode = fs.Stat(target_, st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  ok = fs.Fchmod(fd_, mode) == 0 && ok;
  ok = fs.Close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) {
    fs.Unlink(temp_);
    RuntimeError(kWriteFailure, place_);
  }
  NoteRename(temp_, target_, /*restoreSource=*/false);
  if (fs.Rename(temp_, target_) != 0) {
    int err = errno;
    fs.Unlink(temp_);
    errno = err;
    ErrnoError(place_);
  }
  PowerCutIfDeferred();
  if (!SyncDirectoryOf(target_)) RuntimeError(kWriteFailure, place_);
}

// ---- AppendFile

AppendFile::AppendFile(std::string_view dosPath, const char* place) : place_(place) {
  path_ = NewFile(dosPath, place);
  NoteFileWrite(path_);
  CutAtTrailingCtrlZ(path_, place);
  fd_ = Fs().Open(path_, O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd_ < 0) ErrnoError(place);
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) Fs().Close(fd_);
}

void AppendFile::Write(const void* data, std::size_t size) {
  NoteFileWrite(path_);
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (size == 0) return;
  if (!WriteAll(fd_, data, size)) RuntimeError(kWriteFailure, place_);
}

void AppendFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n", 2);
}

std::uint64_t AppendFile::Size() {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  struct stat st {};
  if (Fs().Fstat(fd_, st) != 0) ErrnoError(place_);
  return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::CutBack(std::uint64_t size) noexcept {
  if (fd_ < 0) return false;
  NoteFileWrite(path_);
  return Fs().Ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

void AppendFile::Sync() {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (Fs().Fsync(fd_) != 0) RuntimeError(kWriteFailure, place_);
  NoteFileForced(path_);
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  if (int fault = WriteFaultDue()) RuntimeError(fault, place_);
  const bool ok = Fs().Close(fd_) == 0;
  fd_ = -1;
  if (!ok) RuntimeError(kWriteFailure, place_);
}

// ---- RecordFile

namespace {

// A read ahead is one block of this size, on its boundary, as a stream
// reads; a larger read goes straight to the caller.
constexpr std::size_t kReadBlock = 4096;

}  // namespace

RecordFile::RecordFile(std::string_view dosPath, Mode mode, const char* place) : place_(place) {
  OpenByPath(dosPath, mode);
}

RecordFile::RecordFile(const SearchFolder& folder, std::string_view name, Mode mode,
                       const char* place)
    : place_(place) {
  std::uint64_t size = 0;
  const int fd = OpenFoundFile(folder, name, mode == Mode::ReadWrite, path_, &size);
  if (fd >= 0) {
    fd_ = fd;
    sizeAtOpen_ = size;
    offset_ = 0;
    return;
  }
  OpenByPath(DosPathOf(folder, name), mode);
}

void RecordFile::OpenByPath(std::string_view dosPath, Mode mode) {
  path_ = ExistingFile(dosPath, place_, mode == Mode::ReadWrite);
  fd_ = Fs().Open(path_, mode == Mode::ReadOnly ? O_RDONLY : O_RDWR, 0666);
  if (fd_ < 0) ErrnoError(place_);
  offset_ = 0;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) Fs().Close(fd_);
}

void RecordFile::Forget() {
  cache_.clear();
  offset_ = -1;
}

std::uint64_t RecordFile::Size() {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  struct stat st {};
  if (Fs().Fstat(fd_, st) != 0) ErrnoError(place_);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t RecordFile::ReadSome(std::uint64_t offset, void* data, std::size_t size) {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  // An offset past what lseek takes fails as the seek to it would.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) RuntimeError(kReadPastEnd, place_);
  char* out = static_cast<char*>(data);
  std::size_t got = 0;
  const auto seekTo = [&](std::uint64_t at) {
    if (offset_ == static_cast<std::int64_t>(at)) return;
    offset_ = -1;
    if (Fs().Seek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) RuntimeError(kReadPastEnd, place_);
    offset_ = static_cast<std::int64_t>(at);
  };
  while (got < size) {
    const std::uint64_t at = offset + got;
    if (at >= cacheAt_ && at - cacheAt_ < cache_.size()) {
      const std::size_t from = static_cast<std::size_t>(at - cacheAt_);
      const std::size_t n = std::min(size - got, cache_.size() - from);
      std::memcpy(out + got, cache_.data() + from, n);
      got += n;
      continue;
    }
    if (size - got >= kReadBlock) {
      seekTo(at);
      const ssize_t n = ReadAll(fd_, out + got, size - got);
      if (n < 0) {
        offset_ = -1;
        RuntimeError(kReadPastEnd, place_);
      }
      offset_ += n;
      got += static_cast<std::size_t>(n);
      break;
    }
    const std::uint64_t block = at - at % kReadBlock;
    cache_.clear();
    seekTo(block);
    cache_.resize(kReadBlock);
    const ssize_t n = Fs().Read(fd_, cache_.data(), kReadBlock);
    if (n < 0) {
      Forget();
      RuntimeError(kReadPastEnd, place_);
    }
    cache_.resize(static_cast<std::size_t>(n));
    cacheAt_ = block;
    offset_ += n;
    if (at - block >= cache_.size()) break;  // the end of the file
  }
  return got;
}

void RecordFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
  if (ReadSome(offset, data, size) != size) RuntimeError(kReadPastEnd, place_);
}

void RecordFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (int fault = WriteFaultDue()) RuntimeError(fault, place_);
  // What was read ahead may be what this changes.
  Forget();
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      Fs().Seek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    RuntimeError(kWriteFailure, place_);
  NoteFileWrite(path_);
  if (!WriteAll(fd_, data, size)) RuntimeError(kWriteFailure, place_);
  offset_ = static_cast<std::int64_t>(offset + size);
}

bool RecordFile::CutBack(std::uint64_t size) noexcept {
  if (fd_ < 0) return false;
  Forget();
  NoteFileWrite(path_);
  if (Fs().Ftruncate(fd_, static_cast<off_t>(size)) != 0 || Fs().Fsync(fd_) != 0) return false;
  NoteFileForced(path_);
  return true;
}

void RecordFile::Sync() {
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  if (Fs().Fsync(fd_) != 0) RuntimeError(kWriteFailure, place_);
  NoteFileForced(path_);
}

void RecordFile::Close() {
  if (fd_ < 0) return;
  Forget();
  const bool ok = Fs().Close(fd_) == 0;
  fd_ = -1;
  if (!ok) RuntimeError(kWriteFailure, place_);
}

// ---- whole files and stamps

Bytes ReadFileBytes(std::string_view dosPath, const char* place) {
  RecordFile f(dosPath, RecordFile::Mode::ReadOnly, place);
  Bytes bytes(static_cast<std::size_t>(f.Size()));
  bytes.resize(f.ReadSome(0, bytes.data(), bytes.size()));
  return bytes;
}

bool PathExists(std::string_view dosPath) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.folderUnread) RuntimeError(p.error, "PathExists");
  return p.error == 0 && p.exists;
}

std::uint64_t FileSize(std::string_view dosPath, const char* place) {
  std::string path = ExistingFile(dosPath, place);
  struct stat st {};
  if (Fs().Stat(path, st) != 0) ErrnoError(place);
  return static_cast<std::uint64_t>(st.st_size);
}

int GetFileStamp(std::string_view dosPath, std::uint32_t& stamp) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return p.error;
  if (!p.exists) return kFileNotFound;
  struct stat st {};
  if (Fs().Stat(p.linuxPath, st) != 0) return DosErrorFromErrno(errno);
  stamp = StampFromUnixTime(st.st_mtime);
  return 0;
}

int SetFileStamp(std::string_view dosPath, std::uint32_t stamp) {
  if (int fault = WriteFaultDue()) return fault;
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return p.error;
  if (!p.exists) return kFileNotFound;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = UnixTimeFromStamp(stamp);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (Fs().Utimens(p.linuxPath, times) != 0) return DosErrorFromErrno(errno);
  return 0;
}

}  // namespace dos
