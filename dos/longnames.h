// Folders that an older layer, which kept long names, made under a long
// spelling that DOS cuts to another name (GT_E_DIRS.ALL is GT_E_DIR.ALL).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The Linux paths of the folders beside dosDir whose long names DOS cuts to
// dosDir's name, in name order. None can be reached by a DOS path. Here and
// below, a folder that cannot be read is a run-time error.
std::vector<std::string> LongNamedDirs(std::string_view dosDir);

// Moves those folders into dosDir, so that what they hold is reached by DOS
// paths again: a folder is renamed to dosDir's name when dosDir is missing,
// and otherwise merged into it entry by entry (folders in both are merged in
// turn). An entry that would replace one of dosDir's stays where it is, and
// so does its folder: nothing is overwritten. Returns how many long-named
// folders are left.
std::size_t AdoptLongNamedDirs(std::string_view dosDir);

}  // namespace dos
