// A small record of the suite's own beside the files of a DOS directory (a
// rollback journal): hidden and outside every DOS pattern, as the lock file
// of a directory and the rewrites' temporaries are. Written whole and forced
// to the disk with its directory, so that it stands before the change it
// guards begins.
#pragma once

#include <optional>
#include <string_view>

#include "dos/bytes.h"

namespace dos {

// name begins with ".~" and holds no separator; anything else is run-time
// error 201. A directory that does not exist is 3.

// The bytes of the file (at most maxSize of them); nothing when it is missing.
std::optional<Bytes> ReadHiddenFile(std::string_view dosDir, std::string_view name,
                                    std::size_t maxSize, const char* place);
// Creates or replaces the file with the bytes and forces it and its
// directory to the disk. A failure removes what was written.
void WriteHiddenFile(std::string_view dosDir, std::string_view name, const Bytes& bytes,
                     const char* place);
// Removes the file; a missing one is no failure.
void RemoveHiddenFile(std::string_view dosDir, std::string_view name, const char* place);

}  // namespace dos
