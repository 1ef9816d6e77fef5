// Reading a Linux directory's entries for the layer. A read that fails (too
// many open files, an I/O error, no permission) is its DOS code, never an
// empty directory: the caller stops rather than take it for "no such name".
#pragma once

#include <functional>
#include <string>

#include "dos/linuxfs.h"

namespace dos {

// Calls each with every entry but "." and ".." (its name and the type the
// directory tells, so that a plain file or directory needs no stat); 0, or
// the DOS code of the failed read (3 for a directory that is gone, 4 for too
// many open files, 5 for anything else: no permission, an I/O error).
// Entries seen before a failure have been passed on.
int ForEachEntry(const std::string& linuxDir, const std::function<void(const FolderEntry&)>& each);

// The DOS code of a failed opendir or readdir.
int DirectoryReadError(int err);

}  // namespace dos
