// Where an archive entry may be extracted: by its bare name only, so that
// no entry can reach outside the target directory.
#pragma once

#include <string>
#include <string_view>

namespace dostools {

struct EntryTarget {
  enum class Kind { File, Directory, Refused };
  Kind kind = Kind::Refused;
  std::string name;  // the bare name, for a file
};

// Strips every directory part ("\" and "/") and a drive ("X:"); a name that
// ends in a separator is a directory entry; an empty, "." or ".." name is
// refused.
EntryTarget TargetOfEntry(std::string_view entryName);

}  // namespace dostools
