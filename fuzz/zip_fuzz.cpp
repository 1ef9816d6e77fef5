// A zip archive as pkunzip extracts it and as the log restore reads its
// directory before anything live is replaced.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/testing/fakes.h"
#include "dostools/tools.h"
#include "fuzz/support.h"
#include "hostlib/ziplist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "GT_E_DIR.ALL/GTLOG/1.ZIP",
              std::string_view(reinterpret_cast<const char*>(data), size));
  board.MakeDir('C', "GT_E_DIR.ALL/GTLOG/OUT");
  dos::testing::FakeConsole console;
  fuzz::Guarded([] {
    std::vector<host::ZipEntry> entries;
    if (host::ReadZipDirectory("C:\\GT_E_DIR.ALL\\GTLOG\\1.ZIP", entries))
      host::HoldsFile(entries, "GT.LOG", 10);
  });
  fuzz::Guarded([] {
    dostools::RunPkunzip({"C:\\GT_E_DIR.ALL\\GTLOG\\1.ZIP", "C:\\GT_E_DIR.ALL\\GTLOG\\OUT"});
  });
  return 0;
}
