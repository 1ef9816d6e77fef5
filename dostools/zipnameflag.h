// libzip marks every new entry whose name happens to be valid UTF-8 with
// the UTF-8 flag (bit 11), and refuses such a name as code page text. A
// DOS name is code page text whatever its bytes, so pkzip clears the flag
// of the entries it added once the archive is written.
#pragma once

#include <set>
#include <string>

namespace dostools {

// Clears bit 11 in the central and local headers of the entries of the
// finished archive whose names are among names. False when the archive's
// directory could not be read or a header does not match.
bool ClearUtf8Flags(const std::string& linuxPath, const std::set<std::string>& names);

}  // namespace dostools
