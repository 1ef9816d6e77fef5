// The restore command. Live user files are replaced only from an archive
// that was unpacked whole and checked first; archives that hold other names
// than expected are not unpacked beside the other generations.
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
#include "dos/text.h"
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

// Where a user archive is unpacked and checked before anything live changes.
constexpr const char* kUnpackDir = "restore.tmp";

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
// ones.
void RestoreUserArchive(long n) {
  std::string archive = std::to_string(n) + ".ZIP";
  std::vector<ZipEntry> entries;
  std::map<std::string, std::uint64_t> files;
  if (ReadZipDirectory(archive, entries)) files = UserFilesIn(entries);
  if (files.empty()) {
    dos::WriteLn(" " + archive + " holds no whole user files, no restore done ");
    return;
  }
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(kUnpackDir, dos::kAttrDirectory, found) != 0)
    dos::Check(dos::MakeDir(kUnpackDir), "RestoreUserFiles");
  EmptyUnpackDir();
  dos::Check(dos::ChangeDir(kUnpackDir), "RestoreUserFiles");
  host::RunProgram("pkunzip.exe", "..\\" + archive);
  host::EnterLanBackupDir("logsave");
  if (UnpackedWhole(files))
    host::RunCommand("copy " + Unpacked("user.*") + " " + host::Host().lanPath + "*.*");
  else
    dos::WriteLn(" " + archive + " could not be unpacked whole, no restore done ");
  EmptyUnpackDir();
  dos::RemoveDir(kUnpackDir);  // an unpack directory left behind does no harm
}

}  // namespace

void RestoreLog(const LogKind& log) {
  if (!Confirm(log.restoreQuestion)) return;
  host::EnterBackupDir(log.archiveDir);
  std::string dir = LogDir(log);
  std::string work = log.workFile;
  dos::WriteLn(" the old files plus a copy of the current file will be in " + dir + work);
  if (host::FileExists(work)) host::RunCommand(" del " + work);
  if (host::FileExists(dir + log.name)) host::RunCommand(" copy " + dir + log.name + " " + work);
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
    host::RunCommand(log.mergeCommand);
    host::RunCommand(std::string(" del ") + log.name + " ");
  }
  host::RunCommand(" copy " + work + " " + dir + "*.*");
  host::RunCommand(" del " + work);
  host::ReturnToStartDir();
}

void RestoreUserFiles() {
  if (!Confirm(" do you realy want to restore the old user files ? ")) return;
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
  if (n > 0) {
    if (host::FileExists("user.*")) host::RunCommand(" del user.* ");
    if (host::FileExists(std::to_string(n) + ".zip"))
      RestoreUserArchive(n);
    else
      dos::WriteLn(" file not found, no restore done ");
  }
  host::ReturnToStartDir();
}

void RestoreConsolidation() {
  const std::string& gtPath = host::Host().gtPath;
  std::string backup = gtPath.substr(0, 1) + ":\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  if (!Confirm(" do you realy want to restore the old gconsol.ctl file ? ")) return;
  dos::Write(" what drive do you run mail on ? ");
  int drive = dos::ReadAnswerChar();
  // The answer goes into the interpreter's command line: only a drive
  // letter may stand there.
  if (!dos::IsLetter(static_cast<char>(drive))) {
    dos::WriteLn(" no files restored ");
    return;
  }
  std::string target = std::string(1, static_cast<char>(drive)) + ":\\mailout\\gconsol.ctl";
  if (!host::FileExists(backup)) return;
  host::RunCommand(" copy " + backup + " " + target);
}

void RestoreFiles() {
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
  if (choice >= 1 && choice <= 3)
    RestoreLog(Log(static_cast<int>(choice - 1)));
  else if (choice == 4)
    RestoreUserFiles();
  else if (choice == 5)
    RestoreConsolidation();
}

}  // namespace logsave
