// An entry's data deflated in one piece with libdeflate, handed to libzip
// as data already compressed: faster than zlib, and smaller.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

struct libdeflate_compressor;

namespace dostools {

// Files up to this size (a busy hub's gtnet.log of some months) are read and
// deflated whole in memory; larger ones are deflated in pieces of 4 MiB, four
// at a time on as many cores, in about 40 MiB at most whatever their size.
inline constexpr std::uint64_t kWholeDeflateLimit = 48ull << 20;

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
