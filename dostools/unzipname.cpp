/*
 * Reduces an entry's name to the bare DOS name it may be extracted under, and makes names
 * printable. The target starts out as Refused, so each early return without a kind refuses the
 * entry.
 */
#include "dostools/unzipname.h"

#include <optional>

#include "dos/dosname.h"
#include "dos/text.h"

namespace dostools {

EntryTarget TargetOfEntry(std::string_view entryName) {
  EntryTarget t;
  if (!entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\')) {
    t.kind = EntryTarget::Kind::Directory;
    return t;
  }
  // The colon counts as a separator too: both "C:\DIR\A.TXT" and "C:A.TXT" give "A.TXT".
  const std::size_t cut = entryName.find_last_of("/\\:");
  const std::string_view bare =
      cut == std::string_view::npos ? entryName : entryName.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return t;
  // A wildcard passes the cut (a search takes it) but names no one file.
  if (bare.find_first_of("*?") != std::string_view::npos) return t;
  const std::optional<std::string> name = dos::CutToDosName(bare);
  if (!name) return t;
  t.kind = EntryTarget::Kind::File;
  t.name = *name;
  t.dosName = dos::Upper(*name);
  return t;
}

std::string PrintableName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      // Flipping bit 6 turns 0x1B into "[" and 0x7F into "?"; bytes from 0x80 up pass unchanged.
      out += static_cast<char>(b ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace dostools
