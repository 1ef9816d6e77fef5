#include "fuzz/support.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "dos/drives.h"
#include "dos/env.h"
#include "dos/error.h"
#include "dos/linuxfs.h"
#include "dos/textreader.h"
#include "dos/testing/memoryfs.h"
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

// Where the board in memory stands: no path of the real disk is taken.
constexpr const char* kMemoryRoot = "/fuzzboard";

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// What the fuzzer's and the sanitizers' own runs still read: the scratch
// folder and their options.
bool KeptVariable(std::string_view name) {
  const auto endsWith = [name](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  return name == "TMPDIR" || endsWith("_OPTIONS") || endsWith("SYMBOLIZER_PATH");
}

// The board's environment is its own: the host reads every variable of the
// block for each configuration it loads, so an inherited one costs each
// input time, and one the layer reads (a fault to inject, a date, a port)
// would make a run depend on the shell it was started from.
void KeepOwnEnvironment() {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const std::string& entry : dos::EnvironmentBlock()) {
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos && KeptVariable(std::string_view(entry).substr(0, eq)))
      kept.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  clearenv();
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
  // The zone without TZ, named: glibc's mktime then no longer looks at the
  // zone file's status on the disk each call (an eighth of zipround's time).
  setenv("TZ", ":/etc/localtime", 1);
}

// Every input takes and gives back the same large blocks (a text reader's
// buffer, a run's tables): handed back to the system each time, they cost a
// fuzz target an eighth of its time in system calls and fresh pages. Under
// the sanitizers their own allocator ignores this.
void KeepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace

Board::Board(bool inMemory) {
  KeepFreedMemory();
  if (inMemory) {
    memory_ = std::make_unique<dos::testing::MemoryFs>();
    root_ = kMemoryRoot;
    MakeDrives();
    if (LayerReadsTextHere()) return;
    // A text reader that still opens by Linux path would find none of the
    // board's files: the board goes to the disk rather than test nothing.
    memory_.reset();
  }
  std::string base = std::filesystem::temp_directory_path().string() + "/suitefuzz.XXXXXX";
  if (mkdtemp(base.data()) == nullptr) Fail("mkdtemp");
  root_ = base;
  RootForCleanup() = root_;
  std::atexit(RemoveBoard);
  MakeDrives();
}

void Board::MakeDrives() const {
  KeepOwnEnvironment();
  for (char c : {'C', 'D'}) {
    if (!MakeDirs(Path(c))) Fail("mkdir " + Path(c));
    setenv((std::string("DOS_DRIVE_") + c).c_str(), Path(c).c_str(), 1);
  }
  if (!MakeDirs(root_ + "/nobin")) Fail("mkdir " + root_ + "/nobin");
  setenv("PATH", (root_ + "/nobin").c_str(), 1);
  setenv("GTPATH", "C:\\GT", 1);
}

bool Board::LayerReadsTextHere() const {
  Write('C', "probe.txt", "probe\r\n");
  dos::ResetDrives();
  bool read = false;
  Guarded([&read] {
    dos::TextReader text("C:\\PROBE.TXT", "Board");
    read = text.ReadLine() == "probe";
  });
  dos::Fs().Unlink(Path('C', "probe.txt"));
  dos::ResetDrives();
  return read;
}

Board::~Board() = default;

Board& Board::Get() {
  static Board board(/*inMemory=*/true);
  return board;
}

Board& Board::OnDisk() {
  static Board board(/*inMemory=*/false);
  return board;
}

void Board::Reset() {
  // A message left open by a stop is closed before its file goes.
  Guarded([] { host::EndMessage(); });
  if (memory_) {
    memory_->Clear();
    for (const char* dir : {"/drive_c", "/drive_d", "/nobin"}) memory_->MakeDirs(root_ + dir);
  } else {
    for (char c : {'C', 'D'})
      for (const auto& entry : std::filesystem::directory_iterator(Path(c)))
        std::filesystem::remove_all(entry.path());
  }
  if (dos::Fs().Chdir(Path('C')) != 0) Fail("chdir");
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

bool Board::MakeDirs(const std::string& path) const {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (dos::Fs().Mkdir(dir, 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// A name the input gives that cannot be made is no file of the board, as
// a stream that cannot be opened writes nothing.
void Board::Write(char drive, std::string_view rel, std::string_view bytes) const {
  const std::string path = Path(drive, rel);
  const std::string dir = path.substr(0, path.rfind('/'));
  // In memory, one walk makes what is missing.
  if (memory_) {
    memory_->MakeDirs(dir);
  } else if (!MakeDirs(dir)) {
    return;
  }
  dos::LinuxFs& fs = dos::Fs();
  const int fd = fs.Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (!bytes.empty()) fs.Write(fd, bytes.data(), bytes.size());
  fs.Close(fd);
}

std::string Board::Read(char drive, std::string_view rel) const {
  dos::LinuxFs& fs = dos::Fs();
  const int fd = fs.Open(Path(drive, rel), O_RDONLY | O_CLOEXEC, 0);
  std::string bytes;
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = fs.Read(fd, buf, sizeof buf)) > 0;)
    bytes.append(buf, static_cast<std::size_t>(n));
  fs.Close(fd);
  return bytes;
}

std::vector<std::string> Board::List(char drive, std::string_view rel) const {
  std::vector<std::string> names;
  if (dos::Fs().ReadDir(Path(drive, rel), names) != 0) names.clear();
  return names;
}

void Board::MakeDir(char drive, std::string_view rel) const {
  if (!MakeDirs(Path(drive, rel))) Fail("mkdir " + Path(drive, rel));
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
