// The save command. A log is emptied only once its fresh archive is known to
// hold it whole: the archiver's and the interpreter's results are not
// reported, so what they left on disk is looked at instead.
#include "logsave/save.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "dos/bytes.h"
#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"
#include "hostlib/ziplist.h"

namespace logsave {

using host::BareName;
using host::HoldsFile;
using host::ReadZipDirectory;
using host::ZipEntry;

namespace {

constexpr std::uint8_t kNormalFiles = dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrArchive;

bool IsFile(const std::string& dosPath) {
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  return p.error == 0 && p.exists && !p.isDirectory;
}

bool ArchiveHolds(const std::string& archive, const std::string& logPath, const char* name) {
  std::vector<ZipEntry> entries;
  return IsFile(logPath) && ReadZipDirectory(archive, entries) &&
         HoldsFile(entries, name, dos::FileSize(logPath, "SaveLog"));
}

void KeepLog(const std::string& logPath, const std::string& reason) {
  dos::WriteLn(" " + logPath + " kept, not emptied: " + reason + " ");
}

// The generation the rotation fills: the first one missing, else the first
// one that the next generation holds already (left by a rotation that
// stopped half way). Pushing the oldest out instead would cost an archived
// log on every repeat of a failed run.
int FreeGeneration(int generations, const std::function<std::string(int)>& name) {
  for (int g = 1; g <= generations; ++g)
    if (!host::FileExists(name(g))) return g;
  for (int g = 1; g < generations; ++g)
    if (SameContents(name(g), name(g + 1))) return g;
  return generations;
}

// Generation k-1 becomes generation k, from the oldest down, so ten remain.
// A copy that did not arrive whole stops the rotation: going on would
// overwrite the only copy of an older log.
bool RotateArchives(const LogKind& log, const std::string& logPath) {
  int free = FreeGeneration(kGenerations, [&](int g) { return ArchiveName(log, g); });
  for (int k = free; k >= 2; --k) {
    std::string older = ArchiveName(log, k - 1), newer = ArchiveName(log, k);
    if (!host::FileExists(older)) continue;
    host::RunCommand(" copy " + older + " " + newer);
    if (!SameContents(older, newer)) {
      KeepLog(logPath, "copy " + older + " " + newer + " failed");
      return false;
    }
  }
  return true;
}

// False when the log stays where it is, with its line.
bool ArchiveLog(const LogKind& log) {
  std::string dir = LogDir(log);
  std::string logPath = dir + log.name;
  if (!host::FileExists(logPath)) {
    dos::WriteLn(dir + log.missingText);
    return true;
  }
  if (!RotateArchives(log, logPath)) return false;
  std::string first = ArchiveName(log, 1);
  if (host::FileExists(first)) {
    host::RunCommand(" del " + first);
    // The archiver would add to the old archive and the check below could
    // not tell the fresh entry from the old one.
    if (host::FileExists(first)) {
      KeepLog(logPath, first + " could not be deleted");
      return false;
    }
  }
  host::RunProgram("pkzip.exe", " " + first + " " + dir + log.name + " ");
  if (!ArchiveHolds(first, logPath, log.name)) {
    KeepLog(logPath, first + " does not hold it");
    return false;
  }
  host::RunCommand(" del " + dir + log.name);
  // A read-only log is archived but cannot be emptied: the next save would
  // archive its old lines again.
  if (host::FileExists(logPath)) {
    KeepLog(logPath, "del " + dir + log.name + " failed");
    return false;
  }
  return true;
}

// A user archive that should be there and is not (or not whole).
void UserArchiveNotMade(const std::string& name, const std::string& reason) {
  dos::WriteLn(" " + name + " not made: " + reason + " ");
}

// True when the archive holds every file of the pattern whole; with no
// such file there is nothing it should hold.
bool ArchiveHoldsAll(const std::string& archive, const std::string& dir,
                     const std::string& pattern) {
  std::vector<dos::DirEntry> files;
  if (dos::CheckSearch(dos::FindFiles(dir + pattern, kNormalFiles, files), "SaveUserFiles") != 0 ||
      files.empty())
    return true;
  std::vector<ZipEntry> entries;
  if (!ReadZipDirectory(archive, entries)) return false;
  for (const dos::DirEntry& f : files)
    if (!HoldsFile(entries, f.name, f.size)) return false;
  return true;
}

}  // namespace

namespace {

// True when the file at whole begins with every byte of part (and, when
// exact, holds nothing more).
bool BeginsWithFile(const std::string& whole, const std::string& part, bool exact) {
  if (!IsFile(whole) || !IsFile(part)) return false;
  try {
    dos::RecordFile a(whole, dos::RecordFile::Mode::ReadOnly, "SameContents");
    dos::RecordFile b(part, dos::RecordFile::Mode::ReadOnly, "SameContents");
    std::uint64_t size = b.Size();
    if (exact ? a.Size() != size : a.Size() < size) return false;
    constexpr std::size_t kPiece = 65536;
    dos::Bytes x(kPiece), y(kPiece);
    for (std::uint64_t at = 0; at < size; at += kPiece) {
      std::size_t n = size - at < kPiece ? static_cast<std::size_t>(size - at) : kPiece;
      a.ReadAt(at, x.data(), n);
      b.ReadAt(at, y.data(), n);
      if (!std::equal(x.begin(), x.begin() + static_cast<long>(n), y.begin())) return false;
    }
  } catch (const dos::RunError&) {
    return false;  // unreadable: not a copy to rely on
  }
  return true;
}

}  // namespace

bool SameContents(const std::string& dosPathA, const std::string& dosPathB) {
  return BeginsWithFile(dosPathA, dosPathB, /*exact=*/true);
}

bool StartsWithContents(const std::string& dosPath, const std::string& prefixPath) {
  return BeginsWithFile(dosPath, prefixPath, /*exact=*/false);
}

bool SaveLog(const LogKind& log) {
  dos::DateTime today = dos::Now();
  if (!log.due(today)) {
    dos::WriteLn(log.notTodayLine);
    return true;
  }
  host::EnterBackupDir(log.archiveDir);
  // From the already-run test to the log's deletion the job is one change
  // of the archive directory: a second save waits, then sees it done.
  dos::DirectoryLock lock(dos::CurrentDir(), "SaveLog", kArchiveDirWait);
  bool saved = true;
  std::string first = ArchiveName(log, 1);
  std::vector<dos::DirEntry> found;
  bool ranToday = false;
  if (dos::CheckSearch(dos::FindFiles(first, kNormalFiles, found), "SaveLog") == 0) {
    std::uint32_t stamp = 0;
    dos::Check(dos::GetFileStamp(first, stamp), "SaveLog");
    ranToday = SameDay(dos::UnpackStamp(stamp), today);
  }
  if (ranToday)
    dos::WriteLn(log.alreadyRunLine);
  else
    saved = ArchiveLog(log);
  lock.Release();
  host::ReturnToStartDir();
  return saved;
}

bool SaveUserFiles() {
  dos::DateTime today = dos::Now();
  host::EnterLanBackupDir("logsave");
  dos::DirectoryLock lock(dos::CurrentDir(), "SaveUserFiles", kArchiveDirWait);
  int free = FreeGeneration(3, [](int g) { return std::to_string(g) + ".zip"; });
  // A generation moves on only once its copy arrived whole; otherwise the
  // newest archive is freshened in place and the older ones stay.
  bool rotate = true;
  if (free >= 3 && host::FileExists("2.zip")) {
    host::RunCommand(" copy 2.zip  3.zip ");
    rotate = SameContents("2.zip", "3.zip");
    if (!rotate) dos::WriteLn(" copy 2.zip 3.zip failed, user archives not rotated ");
  }
  if (rotate && free >= 2 && host::FileExists("1.zip")) {
    host::RunCommand(" copy 1.zip  2.zip ");
    rotate = SameContents("1.zip", "2.zip");
    if (!rotate) dos::WriteLn(" copy 1.zip 2.zip failed, user archives not rotated ");
  }
  bool saved = rotate;
  if (rotate && host::FileExists("1.zip") && SameContents("1.zip", "2.zip"))
    host::RunCommand(" del 1.zip ");
  const std::string lanPath = host::Host().lanPath;
  host::RunProgram("pkzip.exe", " 1.zip " + lanPath + "user.* ");
  if (!ArchiveHoldsAll("1.zip", lanPath, "user.*")) {
    UserArchiveNotMade("1.zip", "it does not hold " + lanPath + "user.*");
    saved = false;
  }
  if (today.day == 9 || today.day == 18 || today.day == 27) {
    const std::string copy = std::to_string(today.day) + ".ZIP";
    host::RunCommand(" copy 1.zip " + copy);
    if (!SameContents("1.zip", copy)) {
      UserArchiveNotMade(copy, "copy 1.zip " + copy + " failed");
      saved = false;
    }
  }
  lock.Release();
  host::ReturnToStartDir();
  return saved;
}

bool SaveFiles() {
  bool saved = true;
  for (int i = 0; i < kLogKinds; ++i) saved = SaveLog(Log(i)) && saved;
  return SaveUserFiles() && saved;
}

}  // namespace logsave
