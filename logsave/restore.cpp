// The restore command. Live user files are replaced only from an archive
// that was unpacked whole and checked first; archives that hold other names
// than expected are not unpacked beside the other generations. The children's
// results are not reported, so what they left on disk is looked at: a step
// that did not arrive says what was not restored. Each job holds the lock
// that the save (or bagtrim) holds over what it reads and writes.
#include "logsave/restore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "dos/text.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"
#include "hostlib/ziplist.h"
#include "logsave/save.h"

namespace logsave {

using host::BareName;
using host::HoldsFile;
using host::ReadZipDirectory;
using host::ZipEntry;

namespace {

// Where a user archive is unpacked and checked before anything live changes.
constexpr const char* kUnpackDir = "restore.tmp";

// What a restore could not put in place, and the step that did not arrive.
void NotRestored(const std::string& what, const std::string& step) {
  dos::WriteLn(" " + what + " not restored: " + step + " failed ");
}

bool Confirm(const char* question) {
  dos::Write(question);
  if (dos::ReadYes()) return true;
  dos::WriteLn(" no files restored ");
  return false;
}

// The archive holds nothing but the one log (any case; a directory part is
// dropped on unpacking, so it is ignored here too).
bool HoldsOnlyLog(const std::vector<ZipEntry>& entries, const char* logName) {
  if (entries.empty()) return false;
  for (const ZipEntry& e : entries)
    if (!dos::EqualNoCase(BareName(e.name), logName)) return false;
  return true;
}

// The bytes of a file up to its first Ctrl-Z, as the interpreter's joining
// copy takes them; 0 for a file that is not there.
std::uint64_t TextLength(const std::string& dosPath) {
  if (!host::FileExists(dosPath)) return 0;
  dos::RecordFile file(dosPath, dos::RecordFile::Mode::ReadOnly, "RestoreLog");
  constexpr std::size_t kPiece = 65536;
  dos::Bytes piece(kPiece);
  std::uint64_t at = 0;
  for (;;) {
    std::size_t n = file.ReadSome(at, piece.data(), kPiece);
    for (std::size_t i = 0; i < n; ++i)
      if (piece[i] == 0x1A) return at + i;
    at += n;
    if (n < kPiece) return at;
  }
}

// The extracted log is one the archive holds, whole.
bool UnpackedLog(const std::vector<ZipEntry>& entries, const char* logName) {
  if (!host::FileExists(logName)) return false;
  const std::uint64_t size = dos::FileSize(logName, "RestoreLog");
  for (const ZipEntry& e : entries)
    if (e.size == size) return true;
  return false;
}

// The copy of the live log begins with all it held before the copy: the
// host may go on writing to it meanwhile.
bool CopiedLive(const std::string& live, std::uint64_t sizeBefore, const std::string& copy) {
  if (!host::FileExists(copy) || dos::FileSize(copy, "RestoreLog") < sizeBefore) return false;
  return StartsWithContents(live, copy);
}

// The user files of an archive by the name they unpack to, with their sizes;
// a later entry of the same name replaces an earlier one, as on unpacking.
std::map<std::string, std::uint64_t> UserFilesIn(const std::vector<ZipEntry>& entries) {
  std::map<std::string, std::uint64_t> files;
  for (const ZipEntry& e : entries) {
    std::string name = BareName(e.name);
    if (dos::WildcardMatch("USER.*", dos::Upper(name))) files[dos::Upper(name)] = e.size;
  }
  return files;
}

// Names below the unpack directory, as seen from the archive directory.
std::string Unpacked(const std::string& name) { return std::string(kUnpackDir) + "\\" + name; }

bool UnpackedWhole(const std::map<std::string, std::uint64_t>& files) {
  for (const auto& [name, size] : files) {
    dos::ResolvedPath p = dos::ResolvePath(Unpacked(name));
    if (p.error || !p.exists || p.isDirectory ||
        dos::FileSize(Unpacked(name), "RestoreUserFiles") != size)
      return false;
  }
  return true;
}

// Commands run from the archive directory, never from inside the unpack
// directory, where an archive's files could stand in for a program.
void EmptyUnpackDir() {
  if (host::FileExists(Unpacked("*.*"))) host::RunCommand(" del " + Unpacked("*.*") + " ");
}

// Unpacks archive n into the unpack directory, checks every user file
// against the archive's directory, and only then copies them over the live
// ones; false when the unpacking or a copy did not arrive.
bool RestoreUserArchive(long n) {
  std::string archive = std::to_string(n) + ".ZIP";
  std::vector<ZipEntry> entries;
  std::map<std::string, std::uint64_t> files;
  if (ReadZipDirectory(archive, entries)) files = UserFilesIn(entries);
  if (files.empty()) {
    dos::WriteLn(" " + archive + " holds no whole user files, no restore done ");
    return true;
  }
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(kUnpackDir, dos::kAttrDirectory, found) != 0)
    dos::Check(dos::MakeDir(kUnpackDir), "RestoreUserFiles");
  EmptyUnpackDir();
  dos::Check(dos::ChangeDir(kUnpackDir), "RestoreUserFiles");
  host::RunProgram("pkunzip.exe", "..\\" + archive);
  host::EnterLanBackupDir("logsave");
  bool restored = UnpackedWhole(files);
  if (restored) {
    const std::string& lanPath = host::Host().lanPath;
    const std::string copy = "copy " + Unpacked("user.*") + " " + lanPath + "*.*";
    host::RunCommand(copy);
    for (const auto& [name, size] : files)
      if (!SameContents(Unpacked(name), lanPath + name)) {
        NotRestored(lanPath + name, copy);
        restored = false;
      }
  } else {
    dos::WriteLn(" " + archive + " could not be unpacked whole, no restore done ");
  }
  EmptyUnpackDir();
  dos::RemoveDir(kUnpackDir);  // an unpack directory left behind does no harm
  return restored;
}

// The backup is copied here rather than by the interpreter: the new file
// takes the name while the old one is still locked, so a program waiting for
// the lock (bagtrim's save) finds the restored file, never the one it
// replaced. A read-only file is left alone, as DOS's copy leaves it.
bool CopyBackupOver(const std::string& backup, const std::string& target) {
  constexpr const char* kPlace = "RestoreConsolidation";
  const std::string step = "copy " + backup + " " + target;
  const dos::ResolvedPath p = dos::ResolvePath(target);
  if (p.error != 0 || p.isDirectory || p.readOnly) {
    NotRestored(target, step);
    return false;
  }
  dos::FileLock lock(target, kPlace);
  try {
    dos::RecordFile from(backup, dos::RecordFile::Mode::ReadOnly, kPlace);
    std::uint32_t stamp = 0;
    dos::Check(dos::GetFileStamp(backup, stamp), kPlace);
    dos::FileRewrite to(target, kPlace);
    to.SetStamp(stamp);
    constexpr std::size_t kPiece = 65536;
    dos::Bytes piece(kPiece);
    for (std::uint64_t at = 0;;) {
      const std::size_t n = from.ReadSome(at, piece.data(), kPiece);
      to.Write(piece.data(), n);
      at += n;
      if (n < kPiece) break;
    }
    from.Close();
    to.Commit(lock);
  } catch (const dos::RunError& e) {
    if (e.isHalt()) throw;
    NotRestored(target, step);
    return false;
  }
  return true;
}

}  // namespace

bool RestoreLog(const LogKind& log) {
  if (!Confirm(log.restoreQuestion)) return true;
  host::EnterBackupDir(log.archiveDir);
  // A save rotating the generations under the merge would give one twice.
  dos::DirectoryLock lock(dos::CurrentDir(), "RestoreLog", kArchiveDirWait);
  std::string dir = LogDir(log);
  std::string work = log.workFile;
  std::string live = dir + log.name;
  dos::WriteLn(" the old files plus a copy of the current file will be in " + dir + work);
  if (host::FileExists(work)) host::RunCommand(" del " + work);
  // A work file that stays would come before the logs in the merge.
  if (host::FileExists(work)) {
    NotRestored(dir + work, "del " + work);
    lock.Release();
    host::ReturnToStartDir();
    return false;
  }
  bool whole = true;
  if (host::FileExists(live)) {
    const std::uint64_t before = dos::FileSize(live, "RestoreLog");
    host::RunCommand(" copy " + live + " " + work);
    if (!CopiedLive(live, before, work)) {
      NotRestored(live, "copy " + live + " " + work);
      whole = false;
    }
  }
  for (int g = 1; g <= kGenerations; ++g) {
    std::string archive = ArchiveName(log, g);
    if (!host::FileExists(archive)) continue;
    std::vector<ZipEntry> entries;
    if (!ReadZipDirectory(archive, entries) || !HoldsOnlyLog(entries, log.name)) {
      dos::WriteLn(" " + archive + " is damaged or holds other files than " + log.name +
                   ", skipped ");
      continue;
    }
    host::RunProgram("pkunzip.exe", " " + archive);
    if (!UnpackedLog(entries, log.name)) {
      NotRestored(archive, "pkunzip " + archive);
      whole = false;
    } else {
      const std::uint64_t joined = TextLength(work) + TextLength(log.name);
      host::RunCommand(log.mergeCommand);
      if (!host::FileExists(work) || dos::FileSize(work, "RestoreLog") != joined) {
        NotRestored(archive, "copy " + work + " + " + log.name + " " + work);
        whole = false;
      }
    }
    host::RunCommand(std::string(" del ") + log.name + " ");
  }
  const bool merged = host::FileExists(work);
  host::RunCommand(" copy " + work + " " + dir + "*.*");
  if (merged && !SameContents(work, dir + work)) {
    NotRestored(dir + work, "copy " + work + " " + dir + "*.*");
    whole = false;
  }
  host::RunCommand(" del " + work);
  lock.Release();
  host::ReturnToStartDir();
  return whole;
}

bool RestoreUserFiles() {
  if (!Confirm(" do you realy want to restore the old user files ? ")) return true;
  host::EnterLanBackupDir("logsave");
  dos::WriteLn(" file        description ");
  dos::WriteLn(" ----      ------------------------------");
  dos::WriteLn("  1         most recient copy ");
  dos::WriteLn("  2         next most recient copy ");
  dos::WriteLn("  3         older copy than 1 and 2 ");
  dos::WriteLn("  9         copy from the 9th of the month ");
  dos::WriteLn(" 18         copy from the 18th of the month ");
  dos::WriteLn(" 27         copy from the 27th of the month ");
  dos::WriteLn();
  dos::WriteLn(" note: all the above copies *may* not be present ");
  host::RunCommand("dir *.zip");
  dos::WriteLn();
  dos::Write(" which copy number do you want to use for the restore (0 to exit ) ? ");
  long n = dos::ReadWholeNumber("RestoreUserFiles");
  bool restored = true;
  if (n > 0) {
    // Taken once the sysop has answered: a restore left at its question must
    // not keep the night's save out. The save's rotation would change the
    // archives under the unpacking.
    dos::DirectoryLock lock(dos::CurrentDir(), "RestoreUserFiles", kArchiveDirWait);
    if (host::FileExists("user.*")) host::RunCommand(" del user.* ");
    if (host::FileExists(std::to_string(n) + ".zip"))
      restored = RestoreUserArchive(n);
    else
      dos::WriteLn(" file not found, no restore done ");
  }
  host::ReturnToStartDir();
  return restored;
}

bool RestoreConsolidation() {
  const std::string& gtPath = host::Host().gtPath;
  std::string backup = gtPath.substr(0, 1) + ":\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  if (!Confirm(" do you realy want to restore the old gconsol.ctl file ? ")) return true;
  dos::Write(" what drive do you run mail on ? ");
  int drive = dos::ReadAnswerChar();
  // The answer becomes part of a path: only a drive letter may stand there.
  if (!dos::IsLetter(static_cast<char>(drive))) {
    dos::WriteLn(" no files restored ");
    return true;
  }
  std::string target = std::string(1, static_cast<char>(drive)) + ":\\mailout\\gconsol.ctl";
  if (!host::FileExists(backup)) return true;
  return CopyBackupOver(backup, target);
}

bool RestoreFiles() {
  dos::WriteLn();
  dos::WriteLn(" 0 = exit and do nothing ");
  dos::WriteLn(" 1 = restore gt log files ");
  dos::WriteLn(" 2 = restore net log files ");
  dos::WriteLn(" 3 = restore gbag log files ");
  dos::WriteLn(" 4 = restore user control files ");
  dos::WriteLn(" 5 = restore gconsole.ctl file ");
  dos::WriteLn();
  dos::Write(" choice ?");
  long choice = dos::ReadWholeNumber("RestoreFiles");
  if (choice >= 1 && choice <= 3) return RestoreLog(Log(static_cast<int>(choice - 1)));
  if (choice == 4) return RestoreUserFiles();
  if (choice == 5) return RestoreConsolidation();
  return true;
}

}  // namespace logsave
