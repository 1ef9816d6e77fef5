// Directory search (find first / find next) with DOS wildcards and attribute
// masks; matches come in ascending order of their upper-cased names.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dos/linuxfs.h"

namespace dos {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeId = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrAnyFile = 0x3F;

struct DirEntry {
  std::string name;  // as on disk
  std::uint8_t attr = 0;
  std::uint32_t size = 0;   // bytes, cut to 32 bits
  std::uint32_t stamp = 0;  // DOS packed stamp (year shifted)
};

// The DOS wildcard rule on one name: base and extension split at the last ".".
bool WildcardMatch(std::string_view pattern, std::string_view name);

// What a search must tell of each entry. Names tells only the name and the
// directory bit (size, stamp and the read-only bit may be left 0), and so
// needs no stat of a plain file or directory: a hub's inbound directory
// holds thousands.
enum class FindDetail { Full, Names };

// All entries matching the pattern (drive and directories allowed, wildcards
// in the last component only) that the mask admits. Returns 0 with at least
// one entry, 2/3/15/18 when there is none (18: nothing matched), or 4/5 when
// a folder on the way could not be read.
int FindFiles(std::string_view pattern, std::uint8_t attrMask, std::vector<DirEntry>& found,
              FindDetail detail = FindDetail::Full);

// Where a search looked: enough to open what it found (RecordFile's
// constructor of a found name, files.h) and to show its DOS path without resolving each name again,
// as a hub's inbound folder holds many thousands.
struct SearchFolder {
  std::string dosDir;      // the pattern's directory part as given: "", "C:\MAILIN\"
  std::string fullDosDir;  // the folder as FullPath gives it: "C:\MAILIN"
  std::string linuxDir;    // the Linux folder listed; empty when none was
};

// One listing of a folder, kept by a caller that searches it for several
// patterns in a row, so that a hub's inbound folder is read once rather
// than once a pattern. A file made after the listing is seen by the next
// run, as by a search made just before it was made.
struct FolderListing {
  bool listed = false;
  std::string linuxDir;
  std::vector<FolderEntry> entries;
  int code = 0;  // of the listing: 0, or the DOS code of its failed read
};

// Lists linuxDir into listing, unless it holds that folder already.
void ListFolder(const std::string& linuxDir, FolderListing& listing);

// Listings of several folders, kept by a caller whose searches go from one
// folder to another and back (each program of a check looked for in the
// current folder, then along PATH), so that each is read once for all of
// them. Held for that one run of searches only, as a FolderListing is.
class FolderListings {
 public:
  // The listing that holds linuxDir, or a new one to list it into; it stays
  // where it is while more are added.
  FolderListing& For(const std::string& linuxDir);
  // The listing of linuxDir when one is held, else nullptr.
  const FolderListing* Held(const std::string& linuxDir) const;
  // True when linuxDir is held read whole and shows name as a plain file
  // (no link): what a stat would tell of it, with no stat.
  bool ShowsFile(const std::string& linuxDir, std::string_view name) const;

 private:
  std::deque<FolderListing> held_;
};

// The same search, also telling the folder it listed; with a listing, a
// wildcard search of the folder it holds takes the names from it (and a
// search of another folder lists that one into it).
int FindFiles(std::string_view pattern, std::uint8_t attrMask, std::vector<DirEntry>& found,
              FindDetail detail, SearchFolder& folder, FolderListing* listing = nullptr);

// A name the search found, after the pattern's directory part as given
// ("C:\mailin\zq000001.rrr" for "C:\mailin\ZQ*.RRR"), and as FullPath
// gives that path ("C:\MAILIN\ZQ000001.RRR").
std::string DosPathOf(const SearchFolder& folder, std::string_view name);
std::string FullPathOf(const SearchFolder& folder, std::string_view name);

// Opens a plain file a search has just found by the folder it listed and
// the Linux name it returned, following no link, for reading (or writing);
// -1 when anything else is there now (a link, which may lead off the drive,
// a file gone or put in its place, a directory, a read-only file to be
// written): the caller opens that by its DOS path, which answers for it.
// linuxPath is set to the path opened, when one is, and size (when given)
// to the file's size as the open saw it.
int OpenFoundFile(const SearchFolder& folder, std::string_view name, bool writing,
                  std::string& linuxPath, std::uint64_t* size = nullptr);

// For a caller that takes a failed search for "nothing there": a folder that
// could not be read says nothing of what it holds, so any code but 0 and
// those of "none" (2, 3, 15, 18) ends the program as run-time error code at
// place. Returns code.
int CheckSearch(int code, std::string_view place);

}  // namespace dos
