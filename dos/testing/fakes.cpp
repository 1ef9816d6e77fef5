/*
 * Builds a temporary tree of drive folders on the real file system, and calls each file operation
 * of the layer once with arguments that name nothing. The constructor makes a unique root, points
 * a DOS_DRIVE_x variable at each folder and enters the first; the helpers then reach files through
 * Path. Environment and working directory belong to the whole process, so the lives of two such
 * objects must not overlap.
 */
#include "dos/testing/fakes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "dos/drives.h"
#include "dos/linuxfs.h"

namespace dos::testing {

// Results are ignored and errno is left changed; only the fact of each call matters.
void CheckFileCallsOnce() {
  LinuxFs& fs = Fs();
  const std::string none;  // an empty path names nothing, -1 a closed file
  struct stat st {};
  char byte = 0;
  std::string text;
  std::vector<std::string> names;
  std::vector<FolderEntry> entries;
  fs.Open(none, O_RDONLY, 0);
  fs.Read(-1, &byte, 1);
  fs.Write(-1, &byte, 1);
  fs.Seek(-1, 0, SEEK_SET);
  fs.Close(-1);
  fs.Dup(-1);
  fs.Fsync(-1);
  fs.Ftruncate(-1, 0);
  fs.Fstat(-1, st);
  fs.Futimens(-1, nullptr);
  fs.Fchmod(-1, 0);
  fs.SetLock(-1, F_UNLCK);
  fs.Stat(none, st);
  fs.Lstat(none, st);
  fs.Utimens(none, nullptr);
  fs.Truncate(none, 0);
  fs.Mkstemp(text);
  fs.Rename(none, none);
  fs.RenameNoReplace(none, none);
  fs.Link(none, none);
  fs.Unlink(none);
  fs.Mkdir(none, 0);
  fs.Rmdir(none);
  fs.ReadDir(none, names);
  fs.ReadDir(none, entries);
  fs.RealPath(none);
  fs.ReadLink(none, text);
  fs.Access(none, F_OK);
  fs.Chmod(none, 0);
  fs.Chdir(none);
  fs.GetCwd();
}

ScratchDrives::ScratchDrives(const std::string& letters) : letters_(letters) {
  std::string base = std::filesystem::temp_directory_path().string() + "/dosdrv.XXXXXX";
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = base;
  char buf[4096];
  if (getcwd(buf, sizeof buf) != nullptr) oldCwd_ = buf;
  // Mappings inherited from the caller's environment go first, so only the letters given are
  // mapped.
  for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
  for (char c : letters_) {
    std::filesystem::create_directories(Path(c));
    setenv((std::string("DOS_DRIVE_") + c).c_str(), Path(c).c_str(), 1);
  }
  if (chdir(Path(letters_.empty() ? 'C' : letters_[0]).c_str()) != 0)
    throw std::runtime_error("chdir");
  ResetDrives();
}

ScratchDrives::~ScratchDrives() {
  // The tree is left before it is deleted; a failure is passed over, since a destructor must not
  // throw.
  if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
  }
  for (char c : letters_) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  ResetDrives();
}

std::string ScratchDrives::Path(char drive, const std::string& rel) const {
  // Drive 'C' with "GT/gt.cnf" gives root_ + "/drive_c/GT/gt.cnf"; only the drive letter is
  // lowered.
  std::string p = root_ + "/drive_" + static_cast<char>(std::tolower(drive));
  if (!rel.empty()) p += "/" + rel;
  return p;
}

void ScratchDrives::Write(char drive, const std::string& rel, const std::string& bytes) const {
  std::filesystem::path p(Path(drive, rel));
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDrives::Read(char drive, const std::string& rel) const {
  // A file that cannot be opened reads as an empty string, so Exists must tell it from an empty
  // file.
  std::ifstream in(Path(drive, rel), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchDrives::Exists(char drive, const std::string& rel) const {
  return std::filesystem::exists(Path(drive, rel));
}

void ScratchDrives::MakeDir(char drive, const std::string& rel) const {
  std::filesystem::create_directories(Path(drive, rel));
}

}  // namespace dos::testing
