// Where an archive entry may be extracted: by its bare name only, so that
// no entry can reach outside the target directory, and only under a name
// DOS can hold.
#pragma once

#include <string>
#include <string_view>

namespace dostools {

struct EntryTarget {
  enum class Kind { File, Directory, Refused };
  Kind kind = Kind::Refused;
  std::string name;     // the bare name cut to 8.3, spelling kept, for a file
  std::string dosName;  // that name in upper case: entries that share it land on one file
};

// Strips every directory part ("\" and "/") and a drive ("X:"); a name that
// ends in a separator is a directory entry; an empty, "." or ".." name is
// refused, and so is one DOS cannot hold (a second point, a blank, a
// control byte, a wildcard or another character DOS forbids).
EntryTarget TargetOfEntry(std::string_view entryName);

// The name with its control bytes in caret form ("^[" for ESC), fit for a
// console line.
std::string PrintableName(std::string_view name);

}  // namespace dostools
