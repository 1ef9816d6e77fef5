// A zip archive as pkunzip extracts it and as the log restore reads its
// directory before anything live is replaced, both through the one
// directory reader. Where both take the archive and every entry has a plain
// DOS name of its own, each was written out whole: a silent early stop of
// the unpacker shows as a file missing or cut.
#include <cctype>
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

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A name any unpacker writes as it is: 1 to 8 letters or digits, and an
// extension of 1 to 3 of them.
bool PlainName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  // DOS's devices are no files, with any extension.
  const std::string device = Upper(base);
  for (std::string_view d :
       {"CON", "NUL", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
    if (device == d) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "GT_E_DIR.ALL/GTLOG/1.ZIP",
              std::string_view(reinterpret_cast<const char*>(data), size));
  board.MakeDir('C', "GT_E_DIR.ALL/GTLOG/OUT");
  dos::testing::FakeConsole console;
  std::vector<host::ZipEntry> entries;
  bool listed = false;
  fuzz::Guarded([&] {
    listed = host::ReadZipDirectory("C:\\GT_E_DIR.ALL\\GTLOG\\1.ZIP", entries);
    if (listed) host::HoldsFile(entries, "GT.LOG", 10);
  });
  int code = -1;
  fuzz::Guarded([&] {
    code = dostools::RunPkunzip({"C:\\GT_E_DIR.ALL\\GTLOG\\1.ZIP", "C:\\GT_E_DIR.ALL\\GTLOG\\OUT"});
  });
  if (!listed || code != 0) return 0;

  // Only where every entry has a plain name of its own: a longer name cut to
  // 8.3, or a name with a folder, may land on another entry's file.
  std::map<std::string, int> seen;
  for (const host::ZipEntry& e : entries)
    if (!PlainName(e.name) || ++seen[Upper(e.name)] > 1 || e.size > 1 << 20) return 0;
  std::map<std::string, std::string> written;
  for (const std::string& name : board.List('C', "GT_E_DIR.ALL/GTLOG/OUT")) written[Upper(name)] = name;
  for (const host::ZipEntry& e : entries) {
    const auto found = written.find(Upper(e.name));
    if (found == written.end()) std::abort();  // listed, not extracted, exit 0
    const std::string bytes = board.Read('C', "GT_E_DIR.ALL/GTLOG/OUT/" + found->second);
    if (bytes.size() != e.size ||
        host::ZipCrc(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != e.crc)
      std::abort();
  }
  return 0;
}
