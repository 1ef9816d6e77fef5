// What every fuzz target shares: the input split into files, a scratch
// board on real drives reused for every input, and the run-time stops taken
// as the normal end of a damaged input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos::testing {
class MemoryFs;
}

namespace fuzz {

// Parts of one input: a file each, or a file and the console answers.
inline constexpr std::string_view kSeparator = "\n--8<--\n";

// The input cut at each separator into at most n parts; the last part keeps
// any further separators, missing parts are empty.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t n);

// Command-line words: the input split at blanks, tabs and line ends, at most
// 40 words.
std::vector<std::string> SplitWords(std::string_view text);

// The scratch board of this process: drives C: and D: and an empty folder
// that PATH names, all in memory (a file system the layer's file calls go
// to), or, for a test that hands the board's files to an outside program
// (Info-ZIP's unzip), in one folder under TMPDIR, made on first use and
// removed at exit. The environment holds the board's variables only (TMPDIR
// and the sanitizers' options kept): GTPATH is C:\GT and COMSPEC is unset,
// so no child program can start. A process uses one board only.
class Board {
 public:
  // The board in memory; on the disk while the layer's text reader does
  // not read a file in memory.
  static Board& Get();
  // The board on the real disk, for outside programs to read.
  static Board& OnDisk();
  // Empties both drives, makes C:\GT and C:\mailin, and starts the layer
  // and the host library afresh: working directory at C:\, drives re-read,
  // HostConfig and any open message text reset. Targets that use the
  // consolidation table start it themselves (it is large to fill).
  void Reset();
  std::string Path(char drive, std::string_view rel = {}) const;
  void Write(char drive, std::string_view rel, std::string_view bytes) const;
  void MakeDir(char drive, std::string_view rel) const;
  // A file's bytes; empty when it is missing.
  std::string Read(char drive, std::string_view rel) const;
  // The names in a folder, in no set order; none when it is missing.
  std::vector<std::string> List(char drive, std::string_view rel) const;
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

 private:
  explicit Board(bool inMemory);
  // The drives, PATH's empty folder and the environment naming them.
  void MakeDrives() const;
  // True when the layer's text reader finds a file of this board.
  bool LayerReadsTextHere() const;
  // mkdir -p through the layer's file calls; false when a part could not
  // be made.
  bool MakeDirs(const std::string& path) const;
  std::string root_;
  std::unique_ptr<dos::testing::MemoryFs> memory_;
};

// The sample board's host files on C:\GT\ (gt.cnf, sysop.bbs,
// schedule.bbs, gtmdir.bbs), with a sysop and a net mail area of one
// message each.
void WriteStandardHost(const Board& board);

// Runs body; a run-time error or halt of the layer is a normal outcome.
void Guarded(const std::function<void()>& body);

}  // namespace fuzz
