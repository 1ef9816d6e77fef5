#include "dostools/deflated.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "dos/files.h"
#include "dostools/common.h"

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

}  // namespace

Deflater::Deflater() : compressor_(libdeflate_alloc_compressor(kLevel)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

zip_source_t* Deflater::Source(const std::string& dosPath, std::uint64_t size) {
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
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_function_create(Serve, d.get(), &ze);
  if (src == nullptr) {
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    zip_error_fini(&d->error);
    Fail(text + " - " + dosPath);
  }
  zip_error_fini(&ze);
  d.release();  // the source frees it
  return src;
}

}  // namespace dostools
