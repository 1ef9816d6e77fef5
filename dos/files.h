// Files through DOS paths: text reading by the host's rules, CR LF text
// writing, record and binary files, appends, whole-file rewrites, stamps.
// Every failure is a run-time error at the place the caller names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dos/bytes.h"
#include "dos/dirsearch.h"
#include "dos/textreader.h"

namespace dos {

// The mkstemp template of the temporary file beside a Linux target:
// ".~NAME.~XXXXXX". No search of the layer lists it, and an emulator that
// shows it under an 8.3 alias (DOSBox: "~NAME~1.~AB") gives it a base and
// an extension that both begin with "~", so no pattern of the host or of a
// batch file (F*.E*, *.MES, user.*, *.zip) matches it while it exists.
std::string TemporaryTemplate(const std::string& linuxTarget);

class FileLock;

// A whole-file rewrite: written to a temporary file beside the target and
// renamed over it by Commit; without Commit (an error, a stop) the old file
// stays as it was and the temporary file is removed.
class FileRewrite {
 public:
  FileRewrite(std::string_view dosPath, const char* place);
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
  // Writes the text and CR LF.
  void WriteLine(std::string_view text = {});
  // The DOS stamp the file takes with it: set before the rename, so the new
  // file never shows under its name with another stamp.
  void SetStamp(std::uint32_t stamp) {
    stamp_ = stamp;
    stamped_ = true;
  }
  void Commit();
  // Commit for a file held locked for a longer change: the new file is
  // locked before it takes the name, so no other program gets in between.
  void Commit(FileLock& held);

 private:
  // Hands what the buffer holds to the file; false when a write failed.
  bool Flush();

  const char* place_;
  std::string target_, temp_;
  int fd_ = -1;
  std::string buffer_;  // written bytes not yet handed to the file
  std::uint32_t stamp_ = 0;
  bool stamped_ = false;
};

// Removes the hidden temporaries that killed rewrites of this file left
// behind (older than a minute, so a rewrite under way elsewhere keeps its
// own). Every rewrite does this first; programs call it at start for files
// they may never reach.
void RemoveStaleTemporaries(std::string_view dosPath);

// A text file opened for appending in place (message texts); created when
// missing. The first Ctrl-Z in its last 128 bytes goes, as on DOS. Writes
// are not buffered, so a cut back leaves nothing pending.
class AppendFile {
 public:
  AppendFile(std::string_view dosPath, const char* place);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void WriteLine(std::string_view text = {});
  std::uint64_t Size();
  // Cuts the file back to size, for an append that must not stand; false
  // when that failed.
  bool CutBack(std::uint64_t size) noexcept;
  // Forces what was written to the disk.
  void Sync();
  // Flushes and closes; write failures show here at the latest.
  void Close();

 private:
  const char* place_;
  std::string path_;
  int fd_ = -1;
};

// The mode a new file takes: all may read and write it but what the umask
// takes away, as open(2) gives it.
mode_t NewFileMode();

// An existing file opened for reading and writing (deny-none: nothing is
// locked), or for reading only, with positioned access.
class RecordFile {
 public:
  enum class Mode { ReadOnly, ReadWrite };
  RecordFile(std::string_view dosPath, Mode mode, const char* place);
  // A file a directory search has just found, opened by the folder the
  // search listed and the Linux name it returned: no DOS path is resolved
  // again, which costs a walk of stats per file in a folder of many
  // thousands. Only the plain file the search listed is opened so, with an
  // open that follows no link; anything else there now (a link, which may
  // lead off the drive, a file gone or put in its place, a directory, a
  // read-only file to be written) is opened by its DOS path, which answers
  // for it.
  RecordFile(const SearchFolder& folder, std::string_view name, Mode mode, const char* place);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  std::uint64_t Size();
  // The size as the open saw it where the open asked (a file a search
  // found), else Size(): for a reader that takes a small file whole at once
  // and need not ask again.
  std::uint64_t SizeAtOpen() { return sizeAtOpen_ ? *sizeAtOpen_ : Size(); }
  // Reads exactly size bytes at offset; run-time error 100 past the end.
  void ReadAt(std::uint64_t offset, void* data, std::size_t size);
  // Reads up to size bytes at offset; returns how many were read.
  std::size_t ReadSome(std::uint64_t offset, void* data, std::size_t size);
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Cuts the file back to size and forces it to the disk, for records that
  // must not stand; false when that failed.
  bool CutBack(std::uint64_t size) noexcept;
  // Forces what was written to the disk.
  void Sync();
  void Close();

 private:
  void OpenByPath(std::string_view dosPath, Mode mode);
  // Forgets what was read ahead, and where the file's offset stands.
  void Forget();

  const char* place_;
  std::string path_;
  int fd_ = -1;
  // Bytes read ahead from cacheAt_, as a stream's buffer holds them: the
  // records of a file are mostly read in order, a few bytes at a time.
  std::string cache_;
  std::uint64_t cacheAt_ = 0;
  std::int64_t offset_ = -1;  // the descriptor's offset, -1 when not known
  std::optional<std::uint64_t> sizeAtOpen_;
};

// Whole small files. ReadFileBytes is for files of bounded size only.
Bytes ReadFileBytes(std::string_view dosPath, const char* place);

// True when the DOS path names an existing regular file or directory.
bool PathExists(std::string_view dosPath);
// File size, or a run-time error at place.
std::uint64_t FileSize(std::string_view dosPath, const char* place);

// The DOS stamp the programs see (year shifted) and setting it; 0 or a DOS code.
int GetFileStamp(std::string_view dosPath, std::uint32_t& stamp);
int SetFileStamp(std::string_view dosPath, std::uint32_t stamp);

}  // namespace dos
