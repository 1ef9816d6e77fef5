#include "dostools/deflated.h"

#include <libdeflate.h>

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "dos/files.h"
#include "dostools/common.h"
#include "dostools/deflatejoin.h"

namespace dostools {
namespace {

// libdeflate's level 6 deflates logs smaller than zlib's 9 in less time
// than zlib's 6 (its level 5 comes out larger than zlib's 6 on some logs).
constexpr int kLevel = 6;

// Above one piece: pieces of the file deflated side by side, a few at a
// time, and written out as they are made, joined into one stream. Memory
// stays at kWorkers times a piece in and a piece out whatever the file's
// size.
constexpr std::size_t kPiece = kDeflatePiece;
constexpr unsigned kWorkers = 4;

struct Piece {
  std::unique_ptr<std::uint8_t[]> in;
  std::unique_ptr<std::uint8_t[]> out;
  std::size_t capacity = 0;
  std::size_t inSize = 0;
  std::size_t outSize = 0;
  std::uint32_t crc = 0;
  libdeflate_compressor* compressor = nullptr;

  // Deflates in into out; outSize 0 when that failed.
  void Deflate(bool last) {
    crc = static_cast<std::uint32_t>(libdeflate_crc32(0, in.get(), inSize));
    outSize = libdeflate_deflate_compress(compressor, in.get(), inSize, out.get(),
                                          capacity - kOpenEndedRoom);
    if (outSize != 0 && !last) outSize = OpenEnded(out.get(), outSize);
  }
};

class Pieces {
 public:
  Pieces() {
    const unsigned workers = std::max(1u, std::min(kWorkers, std::thread::hardware_concurrency()));
    pieces_.resize(workers);
    for (Piece& p : pieces_) {
      p.compressor = libdeflate_alloc_compressor(kLevel);
      if (p.compressor == nullptr) throw std::bad_alloc();
      p.capacity = libdeflate_deflate_compress_bound(p.compressor, kPiece) + kOpenEndedRoom;
      p.in = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
      p.out = std::make_unique_for_overwrite<std::uint8_t[]>(p.capacity);
    }
  }
  ~Pieces() {
    for (Piece& p : pieces_) libdeflate_free_compressor(p.compressor);
  }
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  // Reads, deflates and writes out the file round by round.
  Deflated Stream(dos::RecordFile& file, std::uint64_t size, const std::string& archive,
                  const DeflatedSink& out) {
    Deflated d;
    for (std::uint64_t read = 0; read < size;) {
      std::size_t filled = 0;
      while (filled < pieces_.size() && read < size) {
        Piece& p = pieces_[filled++];
        p.inSize = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - read));
        try {
          file.ReadAt(read, p.in.get(), p.inSize);
        } catch (const std::exception&) {
          Fail("Read error: Input/output error - " + archive);
        }
        read += p.inSize;
      }
      const bool lastRound = read == size;
      std::vector<std::thread> workers;
      for (std::size_t i = 1; i < filled; ++i)
        workers.emplace_back([this, i, filled, lastRound] {
          pieces_[i].Deflate(lastRound && i + 1 == filled);
        });
      pieces_[0].Deflate(lastRound && filled == 1);
      for (std::thread& t : workers) t.join();
      for (std::size_t i = 0; i < filled; ++i) {
        const Piece& p = pieces_[i];
        if (p.outSize == 0) Fail("Malloc failure - " + archive);
        d.crc = static_cast<std::uint32_t>(crc32_combine(d.crc, p.crc, static_cast<z_off_t>(p.inSize)));
        d.packed += p.outSize;
        out(p.out.get(), p.outSize);
      }
    }
    return d;
  }

 private:
  std::vector<Piece> pieces_;
};

}  // namespace

Deflater::Deflater(std::string archive)
    : archive_(std::move(archive)), compressor_(libdeflate_alloc_compressor(kLevel)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

Deflated Deflater::Deflate(const std::string& dosPath, std::uint64_t size, const DeflatedSink& out) {
  // The length found before takes the file as it was then, even when the
  // host goes on appending to it.
  dos::RecordFile file(dosPath, dos::RecordFile::Mode::ReadOnly, dosPath.c_str());
  if (size > kPiece) {
    Pieces pieces;
    return pieces.Stream(file, size, archive_, out);
  }
  const std::size_t length = static_cast<std::size_t>(size);
  const auto in = std::make_unique_for_overwrite<std::uint8_t[]>(length);
  file.ReadAt(0, in.get(), length);
  file.Close();
  Deflated d;
  d.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, in.get(), length));
  // Sized for the worst case but left unfilled: only the pages written are
  // ever taken from the system.
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, length);
  const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  d.packed = libdeflate_deflate_compress(compressor_, in.get(), length, bytes.get(), bound);
  if (d.packed == 0) Fail("Insufficient memory - " + dosPath);
  out(bytes.get(), static_cast<std::size_t>(d.packed));
  return d;
}

}  // namespace dostools
