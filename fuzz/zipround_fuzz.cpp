// Files in, pkzip, pkunzip, files out: the same names with the same bytes,
// and the log restore's directory reader lists each with its size and
// checksum. Each part of the input is one file: its first byte gives the
// name's length (1 to 8, and an extension of up to 3), the next bytes the
// name's characters, the rest the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/testing/fakes.h"
#include "dostools/tools.h"
#include "fuzz/support.h"
#include "hostlib/ziplist.h"

namespace {

constexpr std::string_view kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";

// The file a part gives: its DOS name, or none when the part is too short
// or names a device.
bool FileOfPart(const std::string& part, std::string& name, std::string& bytes) {
  if (part.empty()) return false;
  const auto lengths = static_cast<unsigned char>(part[0]);
  const std::size_t base = 1 + lengths % 8, ext = (lengths / 8) % 4;
  if (part.size() < 1 + base + ext) return false;
  name.clear();
  for (std::size_t i = 0; i < base + ext; ++i) {
    if (i == base) name += '.';
    name += kNameChars[static_cast<unsigned char>(part[1 + i]) % kNameChars.size()];
  }
  bytes = part.substr(1 + base + ext);
  // DOS's devices are no files, with any extension.
  const std::string device = name.substr(0, base);
  for (std::string_view d :
       {"CON", "NUL", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
    if (device == d) return false;
  return true;
}

std::map<std::string, std::string> FilesIn(const fuzz::Board& board, const char* rel) {
  std::map<std::string, std::string> files;
  for (const std::string& name : board.List('C', rel))
    files[name] = board.Read('C', std::string(rel) + "/" + name);
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.MakeDir('C', "IN");
  board.MakeDir('C', "OUT");
  std::map<std::string, std::string> in;
  for (const std::string& part : fuzz::SplitInput(data, size, 6)) {
    std::string name, bytes;
    if (!FileOfPart(part, name, bytes) || in.count(name) != 0) continue;
    in[name] = bytes;
    board.Write('C', "IN/" + name, bytes);
  }
  if (in.empty()) return 0;
  dos::testing::FakeConsole console;
  int zipped = -1, unzipped = -1;
  fuzz::Guarded([&] { zipped = dostools::RunPkzip({"C:\\T.ZIP", "C:\\IN\\*.*"}); });
  if (zipped != 0) std::abort();

  std::vector<host::ZipEntry> entries;
  if (!host::ReadZipDirectory("C:\\T.ZIP", entries) || entries.size() != in.size()) std::abort();
  for (const host::ZipEntry& e : entries) {
    const auto found = in.find(e.name);
    if (found == in.end()) std::abort();
    const std::string& bytes = found->second;
    if (!host::HoldsFile(entries, e.name, bytes.size(),
                         host::ZipCrc(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size())))
      std::abort();
  }

  fuzz::Guarded([&] { unzipped = dostools::RunPkunzip({"C:\\T.ZIP", "C:\\OUT"}); });
  if (unzipped != 0 || FilesIn(board, "OUT") != in) std::abort();
  return 0;
}
