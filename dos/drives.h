// DOS paths on the drive map (DOS_DRIVE_A..Z): drives, per-drive current
// directories, case-insensitive name resolution, and directory operations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

struct FolderListing;  // dirsearch.h
class FolderListings;  // dirsearch.h

// The Linux directory of a drive letter, when the drive exists.
std::optional<std::string> DriveRoot(char letter);
// The current drive letter (upper case), or 0 when the working directory lies
// on no drive.
char CurrentDrive();
// The Linux directory the drive map names for a letter, whether it exists
// or not (C: is "/" when no DOS_DRIVE_x is set).
std::optional<std::string> MappedDriveDir(char letter);
// The last time in this run that a path was on no drive (a drive not
// mapped, a mapped directory that is missing, the working directory on no
// drive): one line naming the DOS path, the Linux path tried and the drive
// map. Empty when none was.
std::string DriveFault();
// Re-reads the drive map and the working directory (tests change them).
void ResetDrives();

struct ResolvedPath {
  int error = 0;          // 0, or the DOS error code (3 path, 15 drive)
  char drive = 0;         // upper-case drive letter
  std::string linuxPath;  // the Linux path of the entry (may not exist)
  std::string dosPath;    // the full DOS path, upper case: C:\GT\GT.CNF
  bool exists = false;
  bool isDirectory = false;
  bool readOnly = false;  // no write permission: DOS's read-only attribute
  // A symbolic link on the way resolves outside the drive's directory: the
  // path is refused (error 5) unless DOS_WIDE_LINKS=1.
  bool leavesDrive = false;
  // A directory on the way could not be read (error holds its DOS code):
  // whether the name is there is not known.
  bool folderUnread = false;
};

// Resolves a DOS path. Each component is taken as its 8.3 cut, as DOS takes
// it; a name DOS refuses (a second point) is 2 at the end, 3 on the way.
// Every directory on the way must exist (else 3); the last component may be
// missing and then keeps the spelling given, cut to 8.3. Symbolic links are
// followed while what they name lies in the drive's directory; one that
// leads outside it is 5, as a file server with "wide links" off refuses it,
// unless DOS_WIDE_LINKS=1 (the sysop's choice) lets every link be followed.
ResolvedPath ResolvePath(std::string_view dosPath);
// The same, for a caller resolving several names in one folder in a row (a
// program looked for as NAME.EXE, then as NAME): a folder the listing holds
// is not read again to match a name in another case. A name made after the
// listing is seen by the next listing, as by a resolution made just before.
ResolvedPath ResolvePath(std::string_view dosPath, FolderListing& listing);
// The same for searches that go from folder to folder and back: each folder
// on the way is read at most once into listings.
ResolvedPath ResolvePath(std::string_view dosPath, FolderListings& listings);

// The file a Linux path names once the links at its end are followed (the
// path itself when it is no link): a rewrite replaces that file and keeps
// the link.
std::string FileBehindLinks(const std::string& linuxPath);
// True when linuxEntry, an entry of the resolved directory dir, is a link
// that leads off dir's drive and DOS_WIDE_LINKS does not allow it.
bool LinkLeavesDrive(const ResolvedPath& dir, const std::string& linuxEntry);

// The full DOS path of a path, upper case, as DOS expands it ("C:\GT").
// Empty when the drive is invalid.
std::string FullPath(std::string_view dosPath);
// The current directory of a drive (0 = current drive) as "C:\GT".
std::string CurrentDir(char drive = 0);

// These return 0 or a DOS error code.
int ChangeDir(std::string_view dosPath);  // also changes the drive when it holds one
int ChangeDrive(char letter);
int MakeDir(std::string_view dosPath);
int RemoveDir(std::string_view dosPath);
int DeleteFile(std::string_view dosPath);
int RenameFile(std::string_view from, std::string_view to);

// Splits "C:\GT\GT.CNF" into its directory part "C:\GT\" and name "GT.CNF".
std::string DirectoryPart(std::string_view dosPath);
std::string NamePart(std::string_view dosPath);

}  // namespace dos
