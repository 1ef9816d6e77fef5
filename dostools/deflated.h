// An entry's data deflated with libdeflate, faster than zlib and smaller:
// a file in one piece, or a large one in pieces joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct libdeflate_compressor;

namespace dostools {

// Files up to this size are read and deflated whole in memory; larger ones
// are deflated in pieces of this size, four at a time on as many cores, in
// under 20 MiB whatever their size (and faster than whole from a few
// pieces on).
inline constexpr std::size_t kDeflatePiece = 2u << 20;

// Where the deflated bytes go, as they are made.
using DeflatedSink = std::function<void(const std::uint8_t*, std::size_t)>;

struct Deflated {
  std::uint64_t packed = 0;
  std::uint32_t crc = 0;
};

class Deflater {
 public:
  // archive: the name a failure while streaming is reported at.
  explicit Deflater(std::string archive);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Deflates the file's first size bytes (at least one) into out. A
  // run-time error at the file's DOS path when it cannot be opened, or read
  // whole when it is deflated whole; a ToolError at the archive when a
  // piece of a larger file cannot be read or deflated.
  Deflated Deflate(const std::string& dosPath, std::uint64_t size, const DeflatedSink& out);

 private:
  std::string archive_;
  libdeflate_compressor* compressor_;
};

}  // namespace dostools
