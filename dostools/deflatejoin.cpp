#include "dostools/deflatejoin.h"

#include <zlib.h>

#include <memory>

namespace dostools {

std::size_t OpenEnded(std::uint8_t* data, std::size_t size) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
  // Only the block boundaries matter; the inflated bytes go nowhere.
  constexpr std::size_t kScratch = 1 << 16;
  const auto scratch = std::make_unique_for_overwrite<Bytef[]>(kScratch);
  z.next_in = data;
  z.avail_in = static_cast<uInt>(size);
  // Bit offsets; the first block's header is the stream's first bit.
  std::uint64_t lastHeader = 0;
  std::uint64_t end = ~std::uint64_t{0};
  for (;;) {
    z.next_out = scratch.get();
    z.avail_out = kScratch;
    const int rc = inflate(&z, Z_BLOCK);
    const std::uint64_t at =
        (size - z.avail_in) * std::uint64_t{8} - static_cast<unsigned>(z.data_type & 7);
    if (rc == Z_STREAM_END) break;
    const bool progress = z.avail_out < kScratch || rc == Z_OK;
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (z.avail_in == 0 && !progress)) {
      inflateEnd(&z);
      return 0;
    }
    // Stopped after a block: the next header starts here, or after the last
    // one the stream ends here (by the end of the stream its last byte's
    // free bits are dropped).
    if ((z.data_type & 128) != 0) ((z.data_type & 64) == 0 ? lastHeader : end) = at;
  }
  const bool whole = z.avail_in == 0 && end != ~std::uint64_t{0};
  inflateEnd(&z);
  if (!whole) return 0;
  data[lastHeader / 8] &= static_cast<std::uint8_t>(~(1u << (lastHeader % 8)));
  std::size_t n = static_cast<std::size_t>((end + 7) / 8);
  const unsigned used = static_cast<unsigned>(end % 8);
  if (used != 0) data[n - 1] &= static_cast<std::uint8_t>((1u << used) - 1);
  // The stored block's three header bits, all zero, fit in the last byte's
  // free bits or take a byte of their own; then its empty length.
  if (used == 0 || used > 5) data[n++] = 0;
  for (std::uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) data[n++] = b;
  return n;
}

}  // namespace dostools
