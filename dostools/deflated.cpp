#include "dostools/deflated.h"

#include <libdeflate.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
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

struct DeflatedData {
  // Sized for the worst case but left unfilled: only the pages written
  // are ever taken from the system.
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t packed = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint64_t pos = 0;
  zip_error_t error{};
};

zip_int64_t Serve(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  DeflatedData& d = *static_cast<DeflatedData*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      d.pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t n = std::min<std::uint64_t>(len, d.packed - d.pos);
      if (n > 0) std::memcpy(data, d.bytes.get() + d.pos, static_cast<std::size_t>(n));
      d.pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Already deflated: libzip copies the bytes and takes size and CRC
      // from here.
      zip_stat_t* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = d.size;
      st->comp_size = d.packed;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = d.crc;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d.error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&d.error);
      delete &d;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Above one piece: pieces of the file deflated side by side, a few at a
// time, and handed to libzip as they are made, joined into one stream.
// Memory stays at kWorkers times a piece in and a piece out whatever the
// file's size.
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

struct StreamedData {
  StreamedData(const std::string& dosPath, std::uint64_t length)
      : file(dosPath, dos::RecordFile::Mode::ReadOnly, dosPath.c_str()), size(length) {}
  ~StreamedData() {
    for (Piece& p : pieces) libdeflate_free_compressor(p.compressor);
  }
  StreamedData(const StreamedData&) = delete;
  StreamedData& operator=(const StreamedData&) = delete;

  dos::RecordFile file;
  std::uint64_t size;
  std::vector<Piece> pieces;
  std::uint64_t read = 0;  // of the file, into pieces
  std::size_t filled = 0;  // pieces of this round
  std::size_t serving = 0;
  std::size_t pos = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed = 0;
  bool finished = false;
  zip_error_t error{};

  void Start() {
    read = 0;
    filled = serving = pos = 0;
    crc = 0;
    packed = 0;
    finished = false;
  }

  // Reads and deflates the next round of pieces; false on a fault.
  bool NextRound() {
    filled = serving = pos = 0;
    while (filled < pieces.size() && read < size) {
      Piece& p = pieces[filled++];
      p.inSize = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - read));
      try {
        file.ReadAt(read, p.in.get(), p.inSize);
      } catch (const std::exception&) {
        zip_error_set(&error, ZIP_ER_READ, EIO);
        return false;
      }
      read += p.inSize;
    }
    const bool lastRound = read == size;
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < filled; ++i)
      workers.emplace_back([this, i, lastRound] { pieces[i].Deflate(lastRound && i + 1 == filled); });
    pieces[0].Deflate(lastRound && filled == 1);
    for (std::thread& t : workers) t.join();
    for (std::size_t i = 0; i < filled; ++i) {
      const Piece& p = pieces[i];
      if (p.outSize == 0) {
        zip_error_set(&error, ZIP_ER_MEMORY, 0);
        return false;
      }
      crc = static_cast<std::uint32_t>(crc32_combine(crc, p.crc, static_cast<z_off_t>(p.inSize)));
      packed += p.outSize;
    }
    return true;
  }

  zip_int64_t Read(std::uint8_t* data, std::uint64_t len) {
    std::uint64_t done = 0;
    while (done < len && !finished) {
      if (serving == filled) {
        if (read == size) {
          finished = true;
          break;
        }
        if (!NextRound()) return -1;
        continue;
      }
      const Piece& p = pieces[serving];
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len - done, p.outSize - pos));
      std::memcpy(data + done, p.out.get() + pos, n);
      done += n;
      pos += n;
      if (pos == p.outSize) {
        ++serving;
        pos = 0;
      }
    }
    return static_cast<zip_int64_t>(done);
  }
};

zip_int64_t ServeStream(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  StreamedData& d = *static_cast<StreamedData*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      d.Start();
      return 0;
    case ZIP_SOURCE_READ:
      return d.Read(static_cast<std::uint8_t*>(data), len);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Deflated already; size and CRC of the whole are known once it has
      // all been read.
      zip_stat_t* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
      st->size = d.size;
      st->comp_method = ZIP_CM_DEFLATE;
      if (d.finished) {
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
        st->comp_size = d.packed;
        st->crc = d.crc;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d.error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&d.error);
      delete &d;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source_t* MakeSource(zip_source_callback serve, void* state, const std::string& dosPath) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_function_create(serve, state, &ze);
  if (src == nullptr) {
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    Fail(text + " - " + dosPath);
  }
  zip_error_fini(&ze);
  return src;
}

zip_source_t* StreamSource(const std::string& dosPath, std::uint64_t size) {
  auto d = std::make_unique<StreamedData>(dosPath, size);
  zip_error_init(&d->error);
  const unsigned workers =
      std::max(1u, std::min(kWorkers, std::thread::hardware_concurrency()));
  d->pieces.resize(workers);
  for (Piece& p : d->pieces) {
    p.compressor = libdeflate_alloc_compressor(kLevel);
    if (p.compressor == nullptr) throw std::bad_alloc();
    p.capacity = libdeflate_deflate_compress_bound(p.compressor, kPiece) + kOpenEndedRoom;
    p.in = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    p.out = std::make_unique_for_overwrite<std::uint8_t[]>(p.capacity);
  }
  zip_source_t* src = MakeSource(ServeStream, d.get(), dosPath);
  d.release();  // the source frees it
  return src;
}

}  // namespace

Deflater::Deflater() : compressor_(libdeflate_alloc_compressor(kLevel)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

zip_source_t* Deflater::Source(const std::string& dosPath, std::uint64_t size) {
  if (size > kPiece) return StreamSource(dosPath, size);
  auto d = std::make_unique<DeflatedData>();
  zip_error_init(&d->error);
  {
    // The length found before takes the file as it was then, even when the
    // host goes on appending to it.
    const std::size_t length = static_cast<std::size_t>(size);
    const auto in = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    dos::RecordFile file(dosPath, dos::RecordFile::Mode::ReadOnly, dosPath.c_str());
    file.ReadAt(0, in.get(), length);
    file.Close();
    d->size = size;
    d->crc = static_cast<std::uint32_t>(libdeflate_crc32(0, in.get(), length));
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, length);
    d->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    d->packed = libdeflate_deflate_compress(compressor_, in.get(), length, d->bytes.get(), bound);
    if (d->packed == 0) Fail("Insufficient memory - " + dosPath);
  }
  zip_source_t* src = MakeSource(Serve, d.get(), dosPath);
  d.release();  // the source frees it
  return src;
}

}  // namespace dostools
