// Starting outside programs and moving between the backup directories.
#include "hostlib/launcher.h"

#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/env.h"
#include "dos/error.h"
#include "dos/longnames.h"
#include "dos/process.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"

namespace host {
namespace {

std::string& StartDirText() {
  static std::string startDir;
  return startDir;
}

// A name that carries a drive or a directory is looked for only where it
// points: joining it to a PATH directory would name some other file.
bool HasDirectoryPart(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// DOS finds a plain file on a directory search too, so a file in the way is
// not replaced by a directory: entering it fails instead.
void MakeAndEnter(const std::string& dir, const char* place) {
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(dir, dos::kAttrDirectory, found) != 0) {
    const int made = dos::MakeDir(dir);
    // Another node's save may have made it since the search.
    if (made != 0 && dos::ChangeDir(dir) == 0) return;
    dos::Check(made, place);
  }
  dos::Check(dos::ChangeDir(dir), place);
}

void EnterUnder(const std::string& drivePath, std::string_view name, const char* place) {
  const std::string& from = drivePath.empty() ? StartDir() : drivePath;
  std::string root = " :\\GT_E_DIRS.ALL";
  if (from.empty()) {
    char current = dos::CurrentDrive();
    if (current == 0) dos::RuntimeError(dos::kInvalidDrive, place);
    root[0] = current;
  } else {
    root[0] = from[0];
  }
  // DOS cuts the root's name to GT_E_DIR.ALL; an earlier version of the
  // suite kept the long name, and the archives it made there belong here.
  dos::AdoptLongNamedDirs(root);
  MakeAndEnter(root, place);
  MakeAndEnter(root + "\\" + std::string(name), place);
}

}  // namespace

void StartLauncher() {
  LoadHostConfig();
  RecordStartDir();
}

void RecordStartDir() {
  StartDirText() = dos::CurrentDrive() == 0 ? std::string() : dos::CurrentDir();
}

const std::string& StartDir() { return StartDirText(); }

std::string FindProgram(std::string_view fileName) {
  dos::FolderListings listings;
  return FindProgram(fileName, listings);
}

std::string FindProgram(std::string_view fileName, dos::FolderListings& listings) {
  if (fileName.empty()) return {};
  std::string found = dos::FindProgramAt(fileName, listings);
  if (!found.empty() || HasDirectoryPart(fileName)) return found;
  for (const dos::PathDir& dir : dos::SplitPathList(dos::GetEnv("PATH"))) {
    found = dos::FindProgramIn(dir, fileName, listings);
    if (!found.empty()) return found;
  }
  return {};
}

void RunFromPath(std::string_view name, std::string_view arguments) {
  dos::WriteLn();
  std::string bare(name);
  dos::FolderListings listings;
  std::string exe = FindProgram(bare + ".exe", listings);
  std::string com = FindProgram(bare + ".com", listings);
  const std::string& chosen = com.empty() ? exe : com;
  if (chosen.empty()) {
    dos::WriteLn(bare + " not found , program halted ");
    ErrorBoxAndHalt(true, bare + " not found on dos path ");
  }
  dos::RunChild(chosen, arguments);
  dos::WriteLn();
}

void RunProgram(std::string_view fileName, std::string_view arguments) {
  std::string program = FindProgram(fileName);
  if (program.empty()) {
    dos::WriteLn(std::string(fileName) + " not found , program halted ");
    dos::Halt(2);
  }
  dos::RunChild(program, arguments);
}

void RunCommand(std::string_view commandLine) {
  std::string comspec = dos::GetEnv("COMSPEC");
  if (comspec.empty()) {
    dos::WriteLn(" COMSPEC  not found, program halted ");
    dos::Halt(2);
  }
  // A Linux path stands as it is; a DOS path is expanded as DOS would.
  if (comspec[0] != '/') {
    std::string full = dos::FullPath(comspec);
    if (!full.empty()) comspec = full;
  }
  RunProgram(comspec, "/C " + std::string(commandLine));
}

void EnterBackupDir(std::string_view name) { EnterUnder(Host().gtPath, name, "EnterBackupDir"); }

void EnterLanBackupDir(std::string_view name) {
  EnterUnder(Host().lanPath, name, "EnterLanBackupDir");
}

void ReturnToStartDir() {
  if (!StartDir().empty()) dos::Check(dos::ChangeDir(StartDir()), "ReturnToStartDir");
}

}  // namespace host
