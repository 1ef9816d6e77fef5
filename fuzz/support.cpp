/*
 * Gives the targets the folder tree and environment they run in, and cuts their input into parts.
 * The first Board::Get makes a temporary folder with a directory for each of two drives and points
 * the process environment at it. Reset empties those drives and clears state the libraries hold,
 * so a target calls it before it writes files or sets the host's path. Guarded ends a body at a
 * dos::RunError and lets other exceptions through.
 */
#include "fuzz/support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dos/drives.h"
#include "dos/error.h"
#include "hostlib/consolidation.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"

namespace fuzz {

// The loop stops one part short of n, which leaves the tail uncut: with n = 2, an input with two
// separators gives a second part that still holds the last one.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t n) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (parts.size() + 1 < n) {
    const std::size_t cut = in.find(kSeparator, pos);
    if (cut == std::string_view::npos) break;
    parts.emplace_back(in.substr(pos, cut - pos));
    pos = cut + kSeparator.size();
  }
  parts.emplace_back(in.substr(std::min(pos, in.size())));
  // Callers read up to parts[n - 1] without looking at the size, so the vector is filled up to n.
  parts.resize(n);
  return parts;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before it takes the next
      // word.
      word.clear();
      if (words.size() == 40) return words;
    } else {
      word += c;
    }
  }
  if (!word.empty() && words.size() < 40) words.push_back(std::move(word));
  return words;
}

namespace {

// An atexit function takes no arguments, so the path reaches RemoveBoard through this static. The
// constructor uses it before it registers RemoveBoard; exit work runs in reverse order, so the
// string still exists when it is read.
std::string& RootForCleanup() {
  static std::string root;
  return root;
}

void RemoveBoard() {
  std::error_code ec;
  if (!RootForCleanup().empty()) std::filesystem::remove_all(RootForCleanup(), ec);
}

}  // namespace

Board::Board() {
  std::string base = std::filesystem::temp_directory_path().string() + "/suitefuzz.XXXXXX";
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = base;
  RootForCleanup() = root_;
  std::atexit(RemoveBoard);
  // Drive variables inherited from the caller are dropped first, which leaves C: and D: as the
  // only ones set.
  for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOS_DRIVE_") + c).c_str());
  for (char c : {'C', 'D'}) {
    std::filesystem::create_directories(Path(c));
    setenv((std::string("DOS_DRIVE_") + c).c_str(), Path(c).c_str(), 1);
  }
  std::filesystem::create_directories(root_ + "/nobin");
  setenv("PATH", (root_ + "/nobin").c_str(), 1);
  unsetenv("COMSPEC");
  unsetenv("DOS_YEAR_SHIFT");
  setenv("GTPATH", "C:\\GT", 1);
}

Board& Board::Get() {
  static Board board;
  return board;
}

void Board::Reset() {
  // A message left open by a stop is closed before its file goes.
  Guarded([] { host::EndMessage(); });
  // The process moves to the drive's root first, so it does not stand in a folder that the loop
  // below deletes.
  if (chdir(Path('C').c_str()) != 0) throw std::runtime_error("chdir");
  for (char c : {'C', 'D'})
    for (const auto& entry : std::filesystem::directory_iterator(Path(c)))
      std::filesystem::remove_all(entry.path());
  MakeDir('C', "GT");
  MakeDir('C', "mailin");
  dos::ResetDrives();
  host::ResetHostConfig();
}

// The drive must be an upper-case letter: 'C' gives drive_c. The rest is joined as it stands, with
// forward slashes.
std::string Board::Path(char drive, std::string_view rel) const {
  std::string p = root_ + "/drive_" + static_cast<char>(drive - 'A' + 'a');
  if (!rel.empty()) p += "/" + std::string(rel);
  return p;
}

void Board::Write(char drive, std::string_view rel, std::string_view bytes) const {
  const std::filesystem::path p(Path(drive, rel));
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Board::Read(char drive, std::string_view rel) const {
  std::ifstream in(Path(drive, rel), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Board::MakeDir(char drive, std::string_view rel) const {
  std::filesystem::create_directories(Path(drive, rel));
}

void WriteStandardHost(const Board& board) {
  board.Write('C', "GT/gt.cnf",
              "SM=C:\\GT\\MSGS\r\nDD=C:\\GT\\FILES\r\nLO=C:\\GT\r\nMP=C:\\GT\\MSGS\r\n"
              "CM=1\r\nBB=C:\\GT\r\nLN=0\r\nLR=C:\\GT\r\n");
  board.Write('C', "GT/sysop.bbs", "The Lantern Room\r\nRiverside, USA\r\nRobin Quill\r\n");
  board.Write('C', "GT/schedule.bbs", "NET=12\r\nNODE=45\r\n");
  board.Write('C', "GT/gtmdir.bbs",
              "0 Net Mail ~C:\\GT\\NETMAIL\\ net mail between boards\r\n"
              "1 Local Mail C:\\GT\\MSGS\\ sysop and local mail\r\n");
  board.MakeDir('C', "GT/FILES");
  for (const char* area : {"GT/MSGS", "GT/NETMAIL"}) {
    std::string record(128, '\0');
    record[1] = 1;  // message number 1
    board.Write('C', std::string(area) + "/message.ctl", record);
    board.Write('C', std::string(area) + "/GTMSGS/00001.MES", "\x18SOM0\r\n  \r\nhello\r\n");
  }
}

void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const dos::RunError&) {
  }
}

}  // namespace fuzz
