// pkzip ARCHIVE FILE...: adds files to a zip archive by their bare upper-case
// names, deflated, with their DOS stamps. The new archive is written beside
// the old one under a hidden name and takes its place only when complete;
// the old archive's other entries are copied into it byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/linuxfs.h"
#include "dos/lock.h"
#include "dos/text.h"
#include "dostools/archivelock.h"
#include "dostools/common.h"
#include "dostools/deflated.h"
#include "dostools/sources.h"
#include "dostools/tools.h"
#include "dostools/ziparchive.h"
#include "dostools/zipstamp.h"
#include "dostools/zipwrite.h"

namespace dostools {
namespace {

namespace zip = formats::zip;

[[noreturn]] void FailErrno(const std::string& name) {
  Fail(DosMessage(dos::DosErrorFromErrno(errno)) + " - " + name);
}

// The new archive, written under a hidden name beside the old one: a file
// left by a stop half way must not match anybody's wildcards (the bags
// B0001*.* in \mailout, *.zip in the backup directories). The old archive
// stays untouched until the finished one is renamed over it.
class WorkFile {
 public:
  WorkFile(const std::string& archiveLinux, const std::string& archiveDos) : dos_(archiveDos) {
    struct stat st {};
    const bool exists = dos::Fs().Stat(archiveLinux, st) == 0;
    const mode_t mode = exists ? (st.st_mode & 07777) : dos::NewFileMode();
    std::string name = dos::TemporaryTemplate(archiveLinux);
    fd_ = dos::Fs().Mkstemp(name);
    if (fd_ < 0) FailErrno(dos_);
    path_ = name;
    if (dos::Fs().Fchmod(fd_, mode) != 0) FailErrno(dos_);
  }
  ~WorkFile() {
    if (fd_ >= 0) dos::Fs().Close(fd_);
    if (!path_.empty()) dos::Fs().Unlink(path_);
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  std::uint64_t Position() const { return written_ + buffer_.size(); }
  void Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (buffer_.size() + size > kBuffer) Flush();
    if (size >= kBuffer) {
      Put(p, size);
      written_ += size;
    } else {
      buffer_.insert(buffer_.end(), p, p + size);
    }
  }
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Writes bytes again at an offset already written.
  void Patch(std::uint64_t offset, const std::string& bytes) {
    if (offset >= written_) {
      std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset - written_));
      return;
    }
    Flush();
    Seek(offset);
    Put(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Seek(written_);
  }
  void Flush() {
    Put(buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
  }

  // The finished archive reaches the disk before its rename, and the rename
  // with its directory: after a power cut the board has the old archive or
  // the new one, never an empty file under the name. Without replace the
  // archive only takes a name still free: a run that found no archive must
  // not write over the one another run made meanwhile (false then).
  bool ReplaceArchive(const std::string& archiveLinux, bool replace) {
    Flush();
    const bool synced = dos::Fs().Fsync(fd_) == 0;
    const bool closed = dos::Fs().Close(fd_) == 0;
    fd_ = -1;
    if (!closed) Fail(WriteError());
    if (!synced) Fail("Insufficient disk space or write fault - " + dos_);
    if (!TakeName(archiveLinux, replace)) return false;
    path_.clear();
    const std::size_t slash = archiveLinux.find_last_of('/');
    const int dir =
        dos::Fs().Open(archiveLinux.substr(0, slash + 1), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0) FailErrno(dos_);
    const bool dirSynced = dos::Fs().Fsync(dir) == 0 || errno == EINVAL;
    dos::Fs().Close(dir);
    if (!dirSynced) Fail("Insufficient disk space or write fault - " + dos_);
    return true;
  }

 private:
  static constexpr std::size_t kBuffer = 64 * 1024;

  std::string WriteError() const {
    return std::string("Write error: ") + std::strerror(errno) + " - " + dos_;
  }
  void Put(const std::uint8_t* p, std::size_t size) {
    while (size > 0) {
      const ssize_t n = dos::Fs().Write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        Fail(WriteError());
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void Seek(std::uint64_t offset) {
    if (dos::Fs().Seek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
      Fail(std::string("Seek error: ") + std::strerror(errno) + " - " + dos_);
  }

  bool TakeName(const std::string& archiveLinux, bool replace) {
    if (!replace) {
      // A link fails on a taken name too, where the file system has no
      // rename that keeps one.
      if (dos::Fs().RenameNoReplace(path_, archiveLinux) == 0) return true;
      if (errno == EEXIST) return false;
      if (errno != EINVAL && errno != ENOSYS) FailErrno(dos_);
      if (dos::Fs().Link(path_, archiveLinux) == 0) {
        dos::Fs().Unlink(path_);
        return true;
      }
      if (errno == EEXIST) return false;
    }
    if (dos::Fs().Rename(path_, archiveLinux) != 0) FailErrno(dos_);
    return true;
  }

  std::string dos_;
  std::string path_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::vector<std::uint8_t> buffer_;
};

// What the new archive's directory gathers as the entries are written.
struct Written {
  std::vector<std::string> centralHeaders;
  bool zip64 = false;
};

// An old entry goes over as it was: its local header, data and data
// descriptor, and its central header pointed at the new place.
void CopyEntry(ZipArchive& old, const zip::Entry& e, WorkFile& work, Written& written,
               const std::string& archive) {
  zip::LocalRecord record;
  std::uint64_t descriptor = 0;
  zip::Fault fault = zip::ReadLocal(old, e, old.directory(), record);
  if (fault == zip::Fault::kNone)
    fault = zip::DescriptorLength(old, e, record, old.directory(), descriptor);
  if (fault != zip::Fault::kNone) Fail(FaultText(fault) + " - " + archive);
  const std::uint64_t offset = work.Position();
  std::uint64_t from = e.localOffset;
  const std::uint64_t end = record.dataAt + e.compressedSize + descriptor;
  std::vector<std::uint8_t> buf(64 * 1024);
  while (from < end) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), end - from));
    old.ReadAt(from, buf.data(), n);
    work.Write(buf.data(), n);
    from += n;
  }
  std::string header(e.length, '\0');
  old.ReadAt(e.at, reinterpret_cast<std::uint8_t*>(header.data()), header.size());
  if (!MoveCentralHeader(header, offset)) Fail("Zip archive inconsistent - " + archive);
  written.zip64 = written.zip64 || NeedsZip64(e.size, e.compressedSize, offset);
  written.centralHeaders.push_back(std::move(header));
}

// zlib's stream of no bytes, and the flag of its maximum level with which
// empty files have always been stored.
constexpr std::uint8_t kEmptyDeflated[] = {0x03, 0x00};
constexpr std::uint16_t kMaximumLevelFlag = 0x2;

void AddSource(const ArchiveSource& s, Deflater& deflater, WorkFile& work, Written& written,
               const std::string& archive) {
  struct stat st {};
  if (dos::Fs().Stat(s.file.linuxPath, st) != 0) Fail("File not found - " + s.file.dosPath);
  NewEntry e;
  e.name = s.entryName;
  // The length found here takes the file as it is now, even when the host
  // goes on appending to it while the archive is written.
  e.size = static_cast<std::uint64_t>(st.st_size);
  e.attributes = dos::kAttrArchive | (s.file.attr & dos::kAttrReadOnly);
  DosStampOfTime(TimeOfDosStamp(static_cast<std::uint16_t>(s.file.stamp & 0xFFFF),
                                static_cast<std::uint16_t>(s.file.stamp >> 16)),
                 e.time, e.date);
  const std::uint64_t offset = work.Position();
  if (e.size == 0) {
    e.flags = kMaximumLevelFlag;
    e.packed = sizeof kEmptyDeflated;
    work.Write(LocalHeaderOf(e));
    work.Write(kEmptyDeflated, sizeof kEmptyDeflated);
  } else {
    // Data deflated in pieces has no compressed size before it is written.
    e.forceZip64 = e.size > kMaxDeflateSize32;
    const std::string before = LocalHeaderOf(e);
    work.Write(before);
    const Deflated d = deflater.Deflate(
        s.file.dosPath, e.size, [&](const std::uint8_t* p, std::size_t n) { work.Write(p, n); });
    e.crc = d.crc;
    e.packed = d.packed;
    const std::string header = LocalHeaderOf(e);
    if (header.size() != before.size()) Fail("Internal error - " + archive);
    work.Patch(offset, header);
  }
  written.zip64 = written.zip64 || NeedsZip64(e.size, e.packed, offset);
  written.centralHeaders.push_back(CentralHeaderOf(e, offset));
}

// One attempt at the run; false when the archive was missing and another run
// made it meanwhile, so that this one has to add to that.
bool AddToArchive(const ArchiveRun& run, Deflater& deflater) {
  const std::string& archive = run.archive;
  // Held from reading the old archive to renaming the new one over it: a run
  // that waited goes on with the archive the other left. A missing archive
  // has nothing to hold; the first run to give it its name wins.
  const dos::FileLock lock(archive, archive.c_str(), dos::FileLock::IfMissing::Skip, kArchiveWait);
  const dos::ResolvedPath where = dos::ResolvePath(archive);
  if (where.error != 0) Fail(DosMessage(where.error) + " - " + archive);
  // An empty file counts as an empty archive, as pkarc has it.
  struct stat st {};
  const bool hasEntries =
      lock.held() && dos::Fs().Stat(where.linuxPath, st) == 0 && st.st_size > 0;
  // Through a link on the drive, the archive it names is replaced and the
  // link stays.
  const std::string target = dos::FileBehindLinks(where.linuxPath);
  WorkFile work(target, archive);
  Written written;
  std::string comment;
  if (hasEntries) {
    ZipArchive old(archive);
    // An entry of a name added now goes whatever its case; the new one is
    // added afresh, without the old one's extra fields.
    for (const zip::Entry& e : old.entries()) {
      const bool replaced = std::any_of(run.sources.begin(), run.sources.end(),
                                        [&](const ArchiveSource& s) {
                                          return dos::EqualNoCase(e.name, s.entryName);
                                        });
      if (!replaced) CopyEntry(old, e, work, written, archive);
    }
    comment.resize(old.directory().commentLength);
    if (!comment.empty())
      old.ReadAt(old.directory().endRecord + zip::eocd::kSize,
                 reinterpret_cast<std::uint8_t*>(comment.data()), comment.size());
  }
  for (const ArchiveSource& s : run.sources) AddSource(s, deflater, work, written, archive);
  const std::uint64_t directoryOffset = work.Position();
  for (const std::string& header : written.centralHeaders) work.Write(header);
  const std::uint64_t directorySize = work.Position() - directoryOffset;
  work.Write(EndRecordsOf(written.centralHeaders.size(), directoryOffset, directorySize,
                          written.zip64, comment));
  if (!work.ReplaceArchive(target, lock.held())) return false;
  SetStamp(archive, StampNow());
  return true;
}

int Pkzip(const std::vector<std::string>& args) {
  const ArchiveRun run = ParseArchiveRun("pkzip", args);
  // A killed pkzip leaves its work file (and one of an earlier version its
  // half-made archive beside it).
  dos::RemoveStaleTemporaries(run.archive);
  Deflater deflater(run.archive);
  // Each round that loses found no archive and then one made by another run;
  // the next round holds that one's lock.
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round)
    if (AddToArchive(run, deflater)) return 0;
  Fail("Access denied - " + run.archive);
}

}  // namespace

int RunPkzip(const std::vector<std::string>& args) {
  return GuardTool("pkzip", [&] { return Pkzip(args); });
}

}  // namespace dostools
