// An ARC archive as pkarc reads it before it adds a file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/testing/fakes.h"
#include "dostools/tools.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  board.Write('C', "MAILOUT/B0001234.ARC",
              std::string_view(reinterpret_cast<const char*>(data), size));
  // The file to add stays the same, so only the archive's bytes vary.
  board.Write('C', "MAILOUT/AG012045.RRR", "report");
  dos::testing::FakeConsole console;
  fuzz::Guarded([] {
    // The exit code is ignored, because refusing a damaged archive is as good a result as adding
    // to it.
    dostools::RunPkarc({"C:\\MAILOUT\\B0001234.ARC", "C:\\MAILOUT\\AG012045.RRR"});
  });
  return 0;
}
