// What a Linux path names, for reports on the drive map and the devices.
#pragma once

#include <string>

namespace dos {

class FolderListings;  // dirsearch.h

enum class LinuxKind { Missing, Directory, File, Device, Other };

LinuxKind KindOf(const std::string& linuxPath);

// The process's working directory; empty when it cannot be had.
std::string WorkingDirectory();

// The directory of the running program's own file ("/usr/bin").
std::string OwnProgramDirectory();

// What a shell runs for a command name: the first executable regular file
// of that name in the Linux list PATH (":" between directories); empty when
// none, or when PATH is a DOS list, which no shell reads.
std::string FindOnShellPath(const std::string& name);
// The same after a search that listed PATH's folders into listings: a
// folder held there answers from its entries (no name, no file; a plain
// file needs no stat), any other is asked as above.
std::string FindOnShellPath(const std::string& name, const FolderListings& listings);

// True when both paths name one existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace dos
