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
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"
#include "logsave/ziplist.h"

namespace logsave {
namespace {

constexpr std::uint8_t kNormalFiles = dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrArchive;

bool IsFile(const std::string& dosPath) {
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  return p.error == 0 && p.exists && !p.isDirectory;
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

void ArchiveLog(const LogKind& log) {
  std::string dir = LogDir(log);
  std::string logPath = dir + log.name;
  if (!host::FileExists(logPath)) {
    dos::WriteLn(dir + log.missingText);
    return;
  }
  if (!RotateArchives(log, logPath)) return;
  std::string first = ArchiveName(log, 1);
  if (host::FileExists(first)) {
    host::RunCommand(" del " + first);
    // The archiver would add to the old archive and the check below could
    // not tell the fresh entry from the old one.
    if (host::FileExists(first)) {
      KeepLog(logPath, first + " could not be deleted");
      return;
    }
  }
  host::RunProgram("pkzip.exe", " " + first + " " + dir + log.name + " ");
  std::vector<ZipEntry> entries;
  if (!IsFile(logPath) || !ReadZipDirectory(first, entries) ||
      !HoldsFile(entries, log.name, dos::FileSize(logPath, "SaveLog"))) {
    KeepLog(logPath, first + " does not hold it");
    return;
  }
  host::RunCommand(" del " + dir + log.name);
}

}  // namespace

bool SameContents(const std::string& dosPathA, const std::string& dosPathB) {
  if (!IsFile(dosPathA) || !IsFile(dosPathB)) return false;
  try {
    dos::RecordFile a(dosPathA, dos::RecordFile::Mode::ReadOnly, "SameContents");
    dos::RecordFile b(dosPathB, dos::RecordFile::Mode::ReadOnly, "SameContents");
    std::uint64_t size = a.Size();
    if (b.Size() != size) return false;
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

void SaveLog(const LogKind& log) {
  dos::DateTime today = dos::Now();
  if (!log.due(today)) {
    dos::WriteLn(log.notTodayLine);
    return;
  }
  host::EnterBackupDir(log.archiveDir);
  std::string first = ArchiveName(log, 1);
  std::vector<dos::DirEntry> found;
  bool ranToday = false;
  if (dos::FindFiles(first, kNormalFiles, found) == 0) {
    std::uint32_t stamp = 0;
    dos::Check(dos::GetFileStamp(first, stamp), "SaveLog");
    ranToday = SameDay(dos::UnpackStamp(stamp), today);
  }
  if (ranToday)
    dos::WriteLn(log.alreadyRunLine);
  else
    ArchiveLog(log);
  host::ReturnToStartDir();
}

void SaveUserFiles() {
  dos::DateTime today = dos::Now();
  host::EnterLanBackupDir("logsave");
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
  if (rotate && host::FileExists("1.zip") && SameContents("1.zip", "2.zip"))
    host::RunCommand(" del 1.zip ");
  host::RunProgram("pkzip.exe", " 1.zip " + host::Host().lanPath + "user.* ");
  if (today.day == 9 || today.day == 18 || today.day == 27)
    host::RunCommand(" copy 1.zip " + std::to_string(today.day) + ".ZIP");
  host::ReturnToStartDir();
}

void SaveFiles() {
  for (int i = 0; i < kLogKinds; ++i) SaveLog(Log(i));
  SaveUserFiles();
}

}  // namespace logsave
