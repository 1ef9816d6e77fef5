// Pieces deflated apart and joined read back as one stream.
#include "dostools/deflatejoin.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace dostools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw deflate output carries no zlib header. kOpenEndedRoom is added to the buffer but kept from
// the compressor, whose own bound is enough for the whole result.
Bytes Deflated(const Bytes& in, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, in.size()) + kOpenEndedRoom);
  const std::size_t n =
      libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size() - kOpenEndedRoom);
  libdeflate_free_compressor(c);
  out.resize(n);
  return out;
}

// What a strict inflater makes of the bytes, and whether it found the end
// of the stream exactly at their end.
bool Inflated(const Bytes& stream, Bytes& out) {
  // Zeroed allocator fields make zlib use its own malloc and free.
  z_stream z{};
  // Negative window bits ask for raw deflate, which is what Deflated writes.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  Bytes in = stream;
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(in.size());
  std::uint8_t buf[4096];
  int rc = Z_OK;
  // A stream that is cut short cannot loop for ever: with no input left and no progress, inflate
  // returns Z_BUF_ERROR, which ends the loop.
  while (rc == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  }
  // Bytes left over mean that the stream ended early, as it would if a piece before the last still
  // carried its final mark.
  const bool ok = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

// The same seed gives the same bytes. Whole lines are added until there are enough, then cut to
// size, so Text(1, 9) is just "1".
Bytes Text(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b;
  while (b.size() < size) {
    const std::string line = "12/16/09 10:" + std::to_string(random() % 60) + " connect " +
                             std::to_string(random() % 1000) + "/045\r\n";
    b.insert(b.end(), line.begin(), line.end());
  }
  b.resize(size);
  return b;
}

Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

TEST(OpenEnded, JoinedPiecesInflateToTheWhole) {
  struct Case {
    const char* what;
    std::vector<Bytes> pieces;
    int level;
  } cases[] = {
      {"TextPieces", {Text(300000, 1), Text(200000, 2), Text(77777, 3)}, 6},
      // Stored blocks end on a byte boundary; the noise gets them.
      {"NoisePieces", {Noise(100000, 4), Noise(65536, 5), Noise(10, 6)}, 6},
      {"Mixed", {Text(5000, 7), Noise(70000, 8), Text(1, 9), Noise(1, 10)}, 1},
      {"TinyAndEmpty", {Bytes{'a'}, Bytes{}, Bytes{'b', 'b'}, Bytes{}}, 12},
      {"OnePiece", {Text(1000, 11)}, 6},
  };
  for (const Case& c : cases) {
    Bytes joined, whole;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      Bytes d = Deflated(c.pieces[i], c.level);
      // The last piece keeps its end, so the joined stream has just one.
      if (i + 1 < c.pieces.size()) {
        const std::size_t n = d.size();
        // OpenEnded works in place and may write past n, so the room must be there before the
        // call. The second resize cuts to the length it returns; 0 means refused.
        d.resize(n + kOpenEndedRoom);
        d.resize(OpenEnded(d.data(), n));
        ASSERT_FALSE(d.empty()) << c.what << " piece " << i;
      }
      joined.insert(joined.end(), d.begin(), d.end());
      whole.insert(whole.end(), c.pieces[i].begin(), c.pieces[i].end());
    }
    Bytes out;
    EXPECT_TRUE(Inflated(joined, out)) << c.what;
    EXPECT_TRUE(out == whole) << c.what;
  }
}

TEST(OpenEnded, RefusesWhatIsNotOneWholeStream) {
  const Bytes d = Deflated(Text(50000, 12), 6);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"Cut", Bytes(d.begin(), d.end() - 3)},
      {"TrailingBytes", [&] { Bytes b = d; b.push_back(0x55); return b; }()},
      {"NotDeflate", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (Case& c : cases) {
    // n is taken before the room is added, so the spare bytes do not count as part of the stream.
    const std::size_t n = c.bytes.size();
    c.bytes.resize(n + kOpenEndedRoom);
    EXPECT_EQ(OpenEnded(c.bytes.data(), n), 0u) << c.what;
  }
}

}  // namespace
}  // namespace dostools
