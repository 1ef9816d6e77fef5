/*
 * Turns one entry's packed data back into its original bytes, reading and handing on at most 64
 * KiB at a time so that memory use does not grow with the entry. Stored data goes to the callback
 * as read; deflated data passes through inflate first.
 */
#include "dostools/unpacked.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "dostools/common.h"

namespace dostools {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

class Inflater {
 public:
  Inflater() {
    // Negative window bits select raw deflate, which is how zip stores it: no zlib header or
    // checksum.
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z_); }
  // zlib's state points back at its z_stream, so a copy would not work.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
};

}  // namespace

void UnpackEntry(formats::zip::ByteSource& bytes, std::uint64_t dataAt, std::uint64_t packedSize,
                 std::uint16_t method, const std::string& name,
                 const std::function<void(const std::uint8_t*, std::size_t)>& take) {
  const auto in = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
  std::uint64_t at = dataAt;
  std::uint64_t left = packedSize;
  // Overwrites the one input buffer, so it may run only once the previous piece is used up.
  auto next = [&]() {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, left));
    bytes.ReadAt(at, in.get(), n);
    at += n;
    left -= n;
    return n;
  };
  if (method == formats::zip::kMethodStored) {
    while (left > 0) {
      const std::size_t n = next();
      take(in.get(), n);
    }
    return;
  }
  const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
  Inflater inflater;
  z_stream& z = inflater.z();
  for (;;) {
    if (z.avail_in == 0 && left > 0) {
      z.avail_in = static_cast<uInt>(next());
      z.next_in = in.get();
    }
    // The output buffer is reused each turn, so take must be done with the bytes when it returns.
    z.next_out = out.get();
    z.avail_out = kPiece;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = kPiece - z.avail_out;
    if (made > 0) take(out.get(), made);
    if (rc == Z_STREAM_END) return;
    // No input is left and inflate cannot go on: the stream was cut short. Without this exit the
    // loop would never end.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) return;
    if (rc != Z_OK && rc != Z_BUF_ERROR) Fail(std::string("Zlib error: ") + zError(rc) + " - " + name);
  }
}

}  // namespace dostools
