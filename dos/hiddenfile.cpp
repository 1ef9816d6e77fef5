/*
 * Keeps small records under hidden names in a DOS directory: reads, writes or removes one. Each
 * operation first builds its Linux path in one helper, which checks the name and resolves the
 * directory. A write then runs in a fixed order: open, write, fsync of the file, close, fsync of
 * the directory; a failure after the open unlinks the file.
 */
#include "dos/hiddenfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/files.h"
#include "dos/linuxfs.h"

namespace dos {
namespace {

constexpr std::string_view kHiddenPrefix = ".~";

// Only dosDir is resolved as a DOS path; the name is appended as it stands. The length test
// refuses a bare ".~", and the separator test keeps the file inside the directory.
std::string HiddenPath(std::string_view dosDir, std::string_view name, const char* place) {
  if (name.size() <= kHiddenPrefix.size() ||
      name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix ||
      name.find_first_of("/\\") != std::string_view::npos)
    RuntimeError(kRangeError, place);
  const ResolvedPath p = ResolvePath(dosDir);
  if (p.error) RuntimeError(p.error, place);
  if (!p.exists || !p.isDirectory) RuntimeError(kPathNotFound, place);
  std::string path = p.linuxPath;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

// A new name is sure to outlast a crash only once its directory is forced too. For "/d/a/.~x" that
// is "/d/a/".
bool SyncDirectory(const std::string& path) {
  const std::string dir = path.substr(0, path.find_last_of('/') + 1);
  const int fd = Fs().Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = Fs().Fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
  Fs().Close(fd);
  if (ok) NoteDirectoryForced(path);
  return ok;
}

}  // namespace

std::optional<Bytes> ReadHiddenFile(std::string_view dosDir, std::string_view name,
                                    std::size_t maxSize, const char* place) {
  const std::string path = HiddenPath(dosDir, name, place);
  // Never through a link: the record is the layer's own, in this directory.
  const int fd = Fs().Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    RuntimeError(DosErrorFromErrno(errno), place);
  }
  Bytes bytes(maxSize);
  std::size_t got = 0;
  // A read may return less than asked, so this repeats until end of file or maxSize; a longer file
  // is cut there without an error.
  while (got < maxSize) {
    const ssize_t n = Fs().Read(fd, bytes.data() + got, maxSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fs().Close(fd);
      RuntimeError(kReadPastEnd, place);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  Fs().Close(fd);
  bytes.resize(got);
  return bytes;
}

void WriteHiddenFile(std::string_view dosDir, std::string_view name, const Bytes& bytes,
                     const char* place) {
  const std::string path = HiddenPath(dosDir, name, place);
  // Asked before the open, whose O_TRUNC would already have emptied an existing record.
  if (int fault = WriteFaultDue()) RuntimeError(fault, place);
  NoteFileWrite(path);
  const int fd =
      Fs().Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                NewFileMode());
  if (fd < 0) RuntimeError(DosErrorFromErrno(errno), place);
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = Fs().Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure; otherwise the loop would never end.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && Fs().Fsync(fd) == 0;
  if (ok) NoteFileForced(path);
  // Close comes first in the condition so that the descriptor is closed even after an earlier
  // failure.
  ok = Fs().Close(fd) == 0 && ok;
  ok = ok && SyncDirectory(path);
  if (!ok) {
    Fs().Unlink(path);
    RuntimeError(kWriteFailure, place);
  }
}

void RemoveHiddenFile(std::string_view dosDir, std::string_view name, const char* place) {
  const std::string path = HiddenPath(dosDir, name, place);
  if (int fault = WriteFaultDue()) RuntimeError(fault, place);
  if (Fs().Unlink(path) != 0 && errno != ENOENT) RuntimeError(DosErrorFromErrno(errno), place);
}

}  // namespace dos
