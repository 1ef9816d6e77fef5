// Starting outside programs (archivers, the command interpreter) along the
// search path, and the backup directories that logsave works in.
// A child's exit code is never examined: callers go on when it has ended.
#pragma once

#include <string>
#include <string_view>

namespace dos {
class FolderListings;  // dos/dirsearch.h
}  // namespace dos

namespace host {

// The launcher's start-up: LoadHostConfig (which may halt), then records
// StartDir.
void StartLauncher();
// Records the current drive and directory as StartDir (part of the start-up;
// tests call it alone).
void RecordStartDir();
// The full path of the directory current at start ("C:\GT"); empty before
// the start-up or when the working directory lies on no drive.
const std::string& StartDir();

// The program search: the file name as given (relative to the current
// directory, or at its full path), then each PATH directory in order.
// Returns the Linux path of the program, or empty when none was found.
std::string FindProgram(std::string_view fileName);
// The same for a run of searches (each tool a check names, a name's .com
// and .exe): each folder is listed at most once into listings for all of
// them.
std::string FindProgram(std::string_view fileName, dos::FolderListings& listings);

// Runs name.com, else name.exe, found along the search path. Neither found:
// the not-found line and ErrorBoxAndHalt (exit code 1).
void RunFromPath(std::string_view name, std::string_view arguments);
// Runs the program file found along the search path with the argument text
// as its command tail. Not found: the not-found line, exit code 2.
void RunProgram(std::string_view fileName, std::string_view arguments);
// Runs COMSPEC with "/C " + the command line. COMSPEC unset or naming
// nothing: a halt with exit code 2.
void RunCommand(std::string_view commandLine);

// Makes (when missing) and enters X:\GT_E_DIRS.ALL\name on the drive of
// GtPath, or of LanPath; a failure is a run-time error. DOS cuts the root
// to GT_E_DIR.ALL; a folder left under the long name is moved into it first.
void EnterBackupDir(std::string_view name);
void EnterLanBackupDir(std::string_view name);
// Back to StartDir's drive and directory; a failure is a run-time error.
void ReturnToStartDir();

}  // namespace host
