// Child programs: the search path and running a program without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

class FolderListings;  // dirsearch.h

// One directory of the PATH value: a DOS path, or a Linux directory used as
// it stands (an entry beginning with "/").
struct PathDir {
  std::string text;
  bool isLinux = false;
};
// A value holding ";" or "\" is a DOS list (";" between DOS paths); any other
// value is a Linux list (":" between directories). Empty entries are dropped.
std::vector<PathDir> SplitPathList(std::string_view value);

// Looks for a program file in one directory: an entry of that name
// (case-insensitive), else an executable regular file named without its
// extension. Returns the Linux path, or empty. A directory that cannot be
// read is a run-time error at FindProgram (a Linux PATH entry that is no
// directory only holds nothing).
std::string FindProgramIn(const PathDir& dir, std::string_view fileName);
// The same for a run of searches (several programs looked for in turn):
// each folder is listed at most once into listings for all of them, so a
// name made in another case after its folder was listed is seen by the
// next run only.
std::string FindProgramIn(const PathDir& dir, std::string_view fileName,
                          FolderListings& listings);

// The Linux path of a DOS path or file name for running (same fallback to
// the bare name); empty when not found.
std::string FindProgramAt(std::string_view dosPath);
std::string FindProgramAt(std::string_view dosPath, FolderListings& listings);

// The command tail split at blanks and tabs; empty words dropped, quotes not
// special.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// Flushes the console, runs the program with the tail as its arguments in the
// current directory with the environment, and waits. Returns its exit code,
// or -1 when it could not be started.
int RunChild(const std::string& linuxProgram, std::string_view commandTail);

}  // namespace dos
