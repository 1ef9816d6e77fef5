// pkzip ARCHIVE FILE...: adds files to a zip archive by their bare upper-case
// names, deflated, with their DOS stamps. The new archive is written beside
// the old one under a hidden name and takes its place only when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "dos/text.h"
#include "dostools/archivelock.h"
#include "dostools/common.h"
#include "dostools/deflated.h"
#include "dostools/sources.h"
#include "dostools/tools.h"
#include "dostools/zipnameflag.h"
#include "dostools/zipopen.h"

namespace dostools {
namespace {

[[noreturn]] void FailErrno(const std::string& name) {
  Fail(DosMessage(dos::DosErrorFromErrno(errno)) + " - " + name);
}

// What libzip works on: a hidden name beside the archive. libzip writes its
// half-made archive under the name it opened plus a random ending, and a
// file left by a stop half way must not match anybody's wildcards (the bags
// B0001*.* in \mailout, *.zip in the backup directories). The old archive is
// linked to the hidden name, or copied where the drive has no links; it
// stays untouched until the finished archive is renamed over it.
class WorkFile {
 public:
  WorkFile(const std::string& archiveLinux, const std::string& archiveDos, bool hasEntries)
      : dos_(archiveDos) {
    struct stat st {};
    const bool exists = ::stat(archiveLinux.c_str(), &st) == 0;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
    for (int attempt = 0; path_.empty(); ++attempt) {
      std::string name = dos::TemporaryTemplate(archiveLinux);
      const int fd = ::mkstemp(name.data());
      if (fd < 0) FailErrno(dos_);
      if (!hasEntries) {
        const bool ok = ::fchmod(fd, mode) == 0;
        ::close(fd);
        if (!ok) {
          ::unlink(name.c_str());
          FailErrno(dos_);
        }
        path_ = name;
        return;
      }
      ::close(fd);
      ::unlink(name.c_str());
      if (::link(archiveLinux.c_str(), name.c_str()) == 0) {
        path_ = name;
      } else if (errno != EEXIST || attempt > 100) {
        CopyFrom(archiveLinux, name, mode);
      }
    }
  }
  ~WorkFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  const std::string& path() const { return path_; }
  // The finished archive reaches the disk before its rename, and the rename
  // with its directory: after a power cut the board has the old archive or
  // the new one, never an empty file under the name. Without replace the
  // archive only takes a name still free: a run that found no archive must
  // not write over the one another run made meanwhile (false then).
  bool ReplaceArchive(const std::string& archiveLinux, bool replace) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailErrno(dos_);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) Fail("Insufficient disk space or write fault - " + dos_);
    if (!TakeName(archiveLinux, replace)) return false;
    path_.clear();
    const std::size_t slash = archiveLinux.find_last_of('/');
    const int dir =
        ::open(archiveLinux.substr(0, slash + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) FailErrno(dos_);
    const bool dirSynced = ::fsync(dir) == 0 || errno == EINVAL;
    ::close(dir);
    if (!dirSynced) Fail("Insufficient disk space or write fault - " + dos_);
    return true;
  }

 private:
  bool TakeName(const std::string& archiveLinux, bool replace) {
    if (!replace) {
      const char* name = archiveLinux.c_str();
      if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, name, RENAME_NOREPLACE) == 0) return true;
      if (errno == EEXIST) return false;
      if (errno != EINVAL && errno != ENOSYS) FailErrno(dos_);
      // A file system without that rename: a link also fails on a taken name.
      if (::link(path_.c_str(), name) == 0) {
        ::unlink(path_.c_str());
        return true;
      }
      if (errno == EEXIST) return false;
    }
    if (::rename(path_.c_str(), archiveLinux.c_str()) != 0) FailErrno(dos_);
    return true;
  }

  void CopyFrom(const std::string& from, const std::string& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) FailErrno(dos_);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0) {
      ::close(in);
      FailErrno(dos_);
    }
    std::vector<char> buf(64 * 1024);
    bool ok = true;
    for (;;) {
      const ssize_t got = ::read(in, buf.data(), buf.size());
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      if (::write(out, buf.data(), static_cast<std::size_t>(got)) != got) {
        ok = false;
        break;
      }
    }
    ok = ::fchmod(out, mode) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
      ::unlink(to.c_str());
      Fail("Insufficient disk space or write fault - " + dos_);
    }
    path_ = to;
  }

  std::string dos_;
  std::string path_;
};

// Drops every entry whose name equals name but for case. The new entry is
// added afresh: a replaced one would keep the old entry's extra fields, whose
// time stamp unzip prefers to ours.
void DropEntries(zip_t* za, const std::string& name) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* existing = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (existing != nullptr && dos::EqualNoCase(existing, name))
      zip_delete(za, static_cast<zip_uint64_t>(i));
  }
}

void AddSource(zip_t* za, const ArchiveSource& s, Deflater& deflater) {
  struct stat st {};
  if (::stat(s.file.linuxPath.c_str(), &st) != 0) Fail("File not found - " + s.file.dosPath);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // The length found here takes the file as it is now, even when the host
  // goes on appending to it while the archive is written.
  const bool deflated = size > 0;
  zip_source_t* src = nullptr;
  if (deflated) {
    src = deflater.Source(s.file.dosPath, size);
  } else {
    zip_error_t ze;
    zip_error_init(&ze);
    src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (src == nullptr) {
      std::string text = zip_error_strerror(&ze);
      zip_error_fini(&ze);
      Fail(text + " - " + s.file.dosPath);
    }
    zip_error_fini(&ze);
  }

  DropEntries(za, s.entryName);
  // libzip refuses a code page name that happens to be valid UTF-8; taken as
  // guessed, it keeps its bytes and gets a flag that is cleared afterwards.
  const zip_int64_t index = zip_file_add(za, s.entryName.c_str(), src, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(src);
    Fail(std::string(zip_strerror(za)) + " - " + s.file.dosPath);
  }
  const zip_uint64_t at = static_cast<zip_uint64_t>(index);
  const std::uint8_t attr = dos::kAttrArchive | (s.file.attr & dos::kAttrReadOnly);
  // Data deflated already keeps its method; libzip would inflate and
  // deflate it again if told to deflate.
  if ((!deflated && zip_set_file_compression(za, at, ZIP_CM_DEFLATE, 0) != 0) ||
      zip_file_set_dostime(za, at, static_cast<zip_uint16_t>(s.file.stamp & 0xFFFF),
                           static_cast<zip_uint16_t>(s.file.stamp >> 16), 0) != 0 ||
      zip_file_set_external_attributes(za, at, 0, ZIP_OPSYS_DOS, attr) != 0)
    Fail(std::string(zip_strerror(za)) + " - " + s.entryName);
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
      lock.held() && ::stat(where.linuxPath.c_str(), &st) == 0 && st.st_size > 0;
  // Through a link on the drive, the archive it names is replaced and the
  // link stays.
  const std::string target = dos::FileBehindLinks(where.linuxPath);
  WorkFile work(target, archive, hasEntries);
  int code = 0;
  zip_t* za =
      zip_open(work.path().c_str(), hasEntries ? ZIP_CREATE : ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (za == nullptr) Fail(ZipErrorText(code) + " - " + archive);
  OpenZip open(za);
  for (const ArchiveSource& s : run.sources) AddSource(za, s, deflater);
  if (zip_close(za) != 0) Fail(std::string(zip_strerror(za)) + " - " + archive);
  open.Closed();
  std::set<std::string> beyondAscii;
  for (const ArchiveSource& s : run.sources)
    if (std::any_of(s.entryName.begin(), s.entryName.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      beyondAscii.insert(s.entryName);
  if (!beyondAscii.empty() && !ClearUtf8Flags(work.path(), beyondAscii))
    Fail("Insufficient disk space or write fault - " + archive);
  if (!work.ReplaceArchive(target, lock.held())) return false;
  SetStamp(archive, StampNow());
  return true;
}

int Pkzip(const std::vector<std::string>& args) {
  const ArchiveRun run = ParseArchiveRun("pkzip", args);
  // A killed pkzip leaves its work file and libzip's half-made archive.
  dos::RemoveStaleTemporaries(run.archive);
  Deflater deflater;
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
