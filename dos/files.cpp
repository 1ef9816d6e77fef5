#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/folder.h"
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

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void WriteBytes(std::FILE* file, const void* data, std::size_t size, const char* place) {
  if (file == nullptr) RuntimeError(kFileNotOpen, place);
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file) != size) RuntimeError(kWriteFailure, place);
}

// The DOS run time appends to a text file in place of the first Ctrl-Z in
// its last 128-byte block: lines written after that mark would be lost to
// every reader, which stops there.
void CutAtTrailingCtrlZ(const std::string& path, const char* place) {
  constexpr off_t kBlock = 128;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return;  // a new file; opening it for appending reports a fault
  off_t cut = -1;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t start = st.st_size > kBlock ? st.st_size - kBlock : 0;
    unsigned char block[kBlock];
    if (fseeko(f, start, SEEK_SET) == 0) {
      const std::size_t n = std::fread(block, 1, sizeof block, f);
      for (std::size_t i = 0; i < n && cut < 0; ++i)
        if (block[i] == kCtrlZ) cut = start + static_cast<off_t>(i);
    }
  }
  std::fclose(f);
  if (cut >= 0 && ::truncate(path.c_str(), cut) != 0) ErrnoError(place);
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
  return ForEachEntry(dir, [&](const dirent& e) {
    if (!IsTemporaryOf(e.d_name, name)) return;
    const std::string path = dir + e.d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (now - st.st_mtime > kStaleAfterSeconds) ::unlink(path.c_str());
  });
}

// A rename reaches the disk only with its directory; after a power cut the
// old name could otherwise come back, or the new one point at nothing.
bool SyncDirectoryOf(const std::string& linuxPath) {
  std::size_t slash = linuxPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : linuxPath.substr(0, slash + 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
  ::close(fd);
  if (ok) NoteDirectoryForced(linuxPath);
  return ok;
}

}  // namespace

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

FileRewrite::FileRewrite(std::string_view dosPath, const char* place) : place_(place) {
  // Through a link, the file it names is replaced, beside itself, and the
  // link stays.
  target_ = FileBehindLinks(NewFile(dosPath, place));
  if (int unread = RemoveStaleTemporariesOf(target_)) RuntimeError(unread, place);
  std::string pattern = TemporaryTemplate(target_);
  int fd = mkstemp(pattern.data());
  if (fd < 0) ErrnoError(place);
  temp_ = pattern;
  NoteFileCreated(temp_);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    errno = err;
    ErrnoError(place);
  }
}

FileRewrite::~FileRewrite() {
  if (file_ != nullptr) {
    std::fclose(file_);
    ::unlink(temp_.c_str());
  }
}

void FileRewrite::Write(const void* data, std::size_t size) {
  WriteBytes(file_, data, size, place_);
}

void FileRewrite::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n", 2);
}

void FileRewrite::Commit(FileLock& held) {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  // The old file stays locked until the new one has the name: a waiter that
  // won the old one before the rename would take it for the file named.
  FileLock next;
  if (held.held() && !next.Adopt(fileno(file_))) RuntimeError(kAccessDenied, place_);
  Commit();
  std::swap(held.fd_, next.fd_);
}

void FileRewrite::Commit() {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  if (int fault = WriteFaultDue(/*cutDeferrable=*/true)) RuntimeError(fault, place_);
  bool ok = std::fflush(file_) == 0;
  if (stamped_) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = UnixTimeFromStamp(stamp_);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ok = ok && futimens(fileno(file_), times) == 0;
  }
  ok = ok && fsync(fileno(file_)) == 0;
  if (ok) NoteFileForced(temp_);
  struct stat st {};
  mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  ok = fchmod(fileno(file_), mode) == 0 && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) {
    ::unlink(temp_.c_str());
    RuntimeError(kWriteFailure, place_);
  }
  NoteRename(temp_, target_, /*restoreSource=*/false);
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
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
  file_ = std::fopen(path_.c_str(), "ab");
  if (file_ == nullptr) ErrnoError(place);
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

AppendFile::~AppendFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void AppendFile::Write(const void* data, std::size_t size) {
  NoteFileWrite(path_);
  WriteBytes(file_, data, size, place_);
}

void AppendFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n", 2);
}

std::uint64_t AppendFile::Size() {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) ErrnoError(place_);
  return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::CutBack(std::uint64_t size) noexcept {
  if (file_ == nullptr) return false;
  NoteFileWrite(path_);
  return ftruncate(fileno(file_), static_cast<off_t>(size)) == 0;
}

void AppendFile::Sync() {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) RuntimeError(kWriteFailure, place_);
  NoteFileForced(path_);
}

void AppendFile::Close() {
  if (file_ == nullptr) return;
  if (int fault = WriteFaultDue()) RuntimeError(fault, place_);
  bool ok = std::fflush(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) RuntimeError(kWriteFailure, place_);
}

// ---- RecordFile

RecordFile::RecordFile(std::string_view dosPath, Mode mode, const char* place) : place_(place) {
  path_ = ExistingFile(dosPath, place, mode == Mode::ReadWrite);
  file_ = std::fopen(path_.c_str(), mode == Mode::ReadOnly ? "rb" : "r+b");
  if (file_ == nullptr) ErrnoError(place);
}

RecordFile::~RecordFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::uint64_t RecordFile::Size() {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) ErrnoError(place_);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t RecordFile::ReadSome(std::uint64_t offset, void* data, std::size_t size) {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) RuntimeError(kReadPastEnd, place_);
  std::size_t n = std::fread(data, 1, size, file_);
  if (n < size && std::ferror(file_)) RuntimeError(kReadPastEnd, place_);
  return n;
}

void RecordFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
  if (ReadSome(offset, data, size) != size) RuntimeError(kReadPastEnd, place_);
}

void RecordFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  if (int fault = WriteFaultDue()) RuntimeError(fault, place_);
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) RuntimeError(kWriteFailure, place_);
  NoteFileWrite(path_);
  if (std::fwrite(data, 1, size, file_) != size || std::fflush(file_) != 0)
    RuntimeError(kWriteFailure, place_);
}

bool RecordFile::CutBack(std::uint64_t size) noexcept {
  if (file_ == nullptr) return false;
  // Bytes a failed write left in the buffer would come back at the close.
  __fpurge(file_);
  NoteFileWrite(path_);
  if (ftruncate(fileno(file_), static_cast<off_t>(size)) != 0 || fsync(fileno(file_)) != 0)
    return false;
  NoteFileForced(path_);
  return true;
}

void RecordFile::Sync() {
  if (file_ == nullptr) RuntimeError(kFileNotOpen, place_);
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) RuntimeError(kWriteFailure, place_);
  NoteFileForced(path_);
}

void RecordFile::Close() {
  if (file_ == nullptr) return;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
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
  if (stat(path.c_str(), &st) != 0) ErrnoError(place);
  return static_cast<std::uint64_t>(st.st_size);
}

int GetFileStamp(std::string_view dosPath, std::uint32_t& stamp) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) return p.error;
  if (!p.exists) return kFileNotFound;
  struct stat st {};
  if (stat(p.linuxPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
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
  if (utimensat(AT_FDCWD, p.linuxPath.c_str(), times, 0) != 0) return DosErrorFromErrno(errno);
  return 0;
}

}  // namespace dos
