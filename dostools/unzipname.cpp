/*
 * Keeps what follows the last slash, backslash or colon of an entry name, so "C:\a\..\b.txt"
 * becomes the file "b.txt", and sorts out directories and unusable names.
 */
#include "dostools/unzipname.h"

namespace dostools {

EntryTarget TargetOfEntry(std::string_view entryName) {
  EntryTarget t;
  if (!entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\')) {
    t.kind = EntryTarget::Kind::Directory;
    return t;
  }
  const std::size_t cut = entryName.find_last_of("/\\:");
  const std::string_view bare =
      cut == std::string_view::npos ? entryName : entryName.substr(cut + 1);
  // t still has its default kind, Refused.
  if (bare.empty() || bare == "." || bare == "..") return t;
  t.kind = EntryTarget::Kind::File;
  t.name = std::string(bare);
  return t;
}

}  // namespace dostools
