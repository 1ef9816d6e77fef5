#include "dos/foundfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "dos/error.h"
#include "dos/linuxfs.h"

namespace dos {
namespace {

// The descriptor of the plain file the search listed, opened as mode asks,
// with its status; -1 for anything else. O_NOFOLLOW: a link put there after
// the search is never followed here, so it cannot lead off the drive.
int OpenListedFile(const SearchFolder& folder, std::string_view name, RecordFile::Mode mode,
                   struct stat& st) {
  if (folder.linuxDir.empty()) return -1;
  std::string path = folder.linuxDir;
  if (path.back() != '/') path += '/';
  path += name;
  const bool writing = mode == RecordFile::Mode::ReadWrite;
  LinuxFs& fs = Fs();
  const int fd =
      fs.Open(path, (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return -1;
  // DOS refuses to open a read-only file for writing, also where Linux (as
  // root) would not.
  if (fs.Fstat(fd, st) == 0 && S_ISREG(st.st_mode) && !(writing && (st.st_mode & 0222) == 0))
    return fd;
  fs.Close(fd);
  return -1;
}

}  // namespace

FoundFile::FoundFile(const SearchFolder& folder, std::string_view name, RecordFile::Mode mode,
                     const char* place)
    : place_(place) {
  struct stat st {};
  fd_ = OpenListedFile(folder, name, mode, st);
  if (fd_ >= 0) {
    size_ = static_cast<std::uint64_t>(st.st_size);
    return;
  }
  byPath_.emplace(DosPathOf(folder, name), mode, place);
}

FoundFile::~FoundFile() {
  if (fd_ >= 0) Fs().Close(fd_);
}

std::uint64_t FoundFile::Size() {
  if (byPath_) return byPath_->Size();
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  return size_;
}

std::size_t FoundFile::ReadSome(std::uint64_t offset, void* data, std::size_t size) {
  if (byPath_) return byPath_->ReadSome(offset, data, size);
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  LinuxFs& fs = Fs();
  // A file is mostly read once from its start: a seek only where the last
  // read did not end.
  if (!offsetKnown_ || offset != offset_) {
    offsetKnown_ = false;
    if (fs.Seek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) RuntimeError(kReadPastEnd, place_);
    offset_ = offset;
    offsetKnown_ = true;
  }
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = fs.Read(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      offsetKnown_ = false;
      RuntimeError(kReadPastEnd, place_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  offset_ += done;
  return done;
}

void FoundFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
  if (ReadSome(offset, data, size) != size) RuntimeError(kReadPastEnd, place_);
}

void FoundFile::Close() {
  if (byPath_) {
    byPath_->Close();
    return;
  }
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (Fs().Close(fd) != 0) RuntimeError(kWriteFailure, place_);
}

}  // namespace dos
