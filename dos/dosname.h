// DOS 8.3 names: how DOS's name parser takes one component of a path, and
// which Linux names a DOS directory could hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// A path component as DOS takes it on lookup and creation: the base cut to
// eight characters and the extension to three ("GT_E_DIRS.ALL" is
// "GT_E_DIR.ALL", "NAME." is "NAME"), spelling kept. Nothing when DOS
// refuses the name: a second point ("a.b.c"), no base, or a character DOS
// forbids in names. Wildcards pass; a search treats them, not a lookup.
std::optional<std::string> CutToDosName(std::string_view component);

// True when a Linux directory entry is a name DOS could hold, so that a DOS
// path reaches exactly it: base 1 to 8 characters, at most one point with an
// extension of 1 to 3, no character DOS forbids. Case does not matter.
bool IsDosName(std::string_view name);

}  // namespace dos
