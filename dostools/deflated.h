// An entry's data deflated in one piece with libdeflate, handed to libzip
// as data already compressed: faster than zlib, and smaller.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct libdeflate_compressor;

namespace dostools {

// Files up to this size are read and deflated whole in memory; larger ones
// are deflated in pieces of this size, four at a time on as many cores, in
// under 20 MiB whatever their size (and faster than whole from a few
// pieces on).
inline constexpr std::size_t kDeflatePiece = 2u << 20;

class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // A libzip source of the file's first size bytes (at least one),
  // deflated; a run-time error at the file's DOS path when it cannot be
  // opened, or read whole when it is deflated whole.
  zip_source_t* Source(const std::string& dosPath, std::uint64_t size);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace dostools
