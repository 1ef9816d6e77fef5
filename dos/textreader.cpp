#include "dos/textreader.h"

#include <fcntl.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/linuxfs.h"

namespace dos {
namespace {

constexpr char kCtrlZ = 0x1A;

int OpenByPath(std::string_view dosPath, const char* place) {
  const ResolvedPath p = ResolvePath(dosPath);
  if (p.error) RuntimeError(p.error, place);
  if (!p.exists) RuntimeError(kFileNotFound, place);
  if (p.isDirectory) RuntimeError(kAccessDenied, place);
  const int fd = Fs().Open(p.linuxPath, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) RuntimeError(DosErrorFromErrno(errno), place);
  return fd;
}

}  // namespace

TextReader::TextReader(std::string_view dosPath, const char* place, std::size_t bufferSize)
    : place_(place), size_(std::max<std::size_t>(bufferSize, 1)) {
  fd_ = OpenByPath(dosPath, place);
  NewBuffer();
}

TextReader::TextReader(const SearchFolder& folder, std::string_view name, const char* place,
                       std::size_t bufferSize)
    : place_(place), size_(std::max<std::size_t>(bufferSize, 1)) {
  std::string opened;
  fd_ = OpenFoundFile(folder, name, false, opened);
  if (fd_ < 0) fd_ = OpenByPath(DosPathOf(folder, name), place);
  NewBuffer();
}

void TextReader::NewBuffer() {
  // Left as it comes: each fill clears the block after its text, and a
  // small file touches no more of the buffer than its pages.
  buf_.reset(new (kBufferAlign) char[size_ + kBlock]);
}

TextReader::~TextReader() { Close(); }

void TextReader::Close() {
  if (fd_ >= 0) Fs().Close(fd_);
  fd_ = -1;
}

// The next block of text; false at its end. Text past a Ctrl-Z never enters
// the buffer, so the line search need not look for it.
bool TextReader::Fill() {
  if (ended_) return false;
  if (fd_ < 0) RuntimeError(kFileNotOpen, place_);
  SaveKept();
  ssize_t got;
  do {
    got = Fs().Read(fd_, buf_.get(), size_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RuntimeError(kReadPastEnd, place_);
  pos_ = 0;
  synced_ = false;
  len_ = static_cast<std::size_t>(got);
  if (const void* z = std::memchr(buf_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
    ended_ = true;
  } else if (got == 0) {
    ended_ = true;
  }
  // The last block's search sees no line end past the text.
  std::memset(buf_.get() + len_, 0, kBlock);
  return len_ > 0;
}

// The kept view, when it shows the buffer or the carried line, moves to a
// copy of its own.
void TextReader::SaveKept() {
  if (kept_ == nullptr || kept_->empty()) return;
  const std::less<const char*> before;
  const auto within = [&](const char* begin, std::size_t size) {
    return !before(kept_->data(), begin) && before(kept_->data(), begin + size);
  };
  if (!within(buf_.get(), size_ + kBlock) && !within(carry_.data(), carry_.size())) return;
  keptCopy_.assign(*kept_);
  *kept_ = keptCopy_;
}

void TextReader::SkipPendingLf() {
  if (!pendingLf_) return;
  pendingLf_ = false;
  if (pos_ == len_ && !Fill()) return;
  if (buf_[pos_] == '\n') ++pos_;
  synced_ = false;
}

bool TextReader::Eof() {
  SkipPendingLf();
  return pos_ == len_ && !Fill();
}

std::string_view TextReader::NextLine(std::size_t capacity) {
  std::string_view line;
  if (!NextLine(line, capacity)) return {};
  return line;
}

bool TextReader::SlowNextLine(std::string_view& line, std::size_t capacity) {
  if (Eof()) return false;
  line = SlowLine(capacity);
  return true;
}

// A line that ends at the buffer's end or goes on past it, or that follows
// a CR at the buffer's end.
std::string_view TextReader::SlowLine(std::size_t capacity) {
  SkipPendingLf();
  synced_ = false;
  bool carried = false;
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      if (carried) return carry_;
      return {};
    }
    const char* start = buf_.get() + pos_;
    const std::size_t avail = len_ - pos_;
    const char* found = FindLineEnd(start, start + avail);
    const std::size_t text = static_cast<std::size_t>(found - start);
    const bool cr = text < avail && *found == '\r';

    if (text == avail) {
      // The line goes on in the next block: keep what fits of it.
      if (!carried) {
        SaveKept();
        carry_.clear();
      }
      carried = true;
      if (carry_.size() < capacity) carry_.append(start, std::min(text, capacity - carry_.size()));
      pos_ = len_;
      continue;
    }
    // Past the line end: CR LF is one end; a CR closing the block may be
    // paired with an LF opening the next.
    std::size_t next = text + 1;
    if (cr) {
      if (next < avail) {
        if (start[next] == '\n') ++next;
      } else {
        pendingLf_ = true;
      }
    }
    pos_ += next;
    if (!carried) return std::string_view(start, std::min(text, capacity));
    if (carry_.size() < capacity) carry_.append(start, std::min(text, capacity - carry_.size()));
    return carry_;
  }
}

namespace {

// The offsets of a 64-byte step's bits, those before to, appended to out.
[[gnu::always_inline]] inline std::size_t PutEnds(std::uint64_t bits, std::size_t p,
                                                  std::size_t from, std::size_t to,
                                                  std::uint16_t* out, std::size_t n) {
  if (to - p < 64) bits &= (std::uint64_t{1} << (to - p)) - 1;
  const std::size_t base = p - from;
  for (; bits != 0; bits &= bits - 1)
    out[n++] = static_cast<std::uint16_t>(base + static_cast<std::size_t>(__builtin_ctzll(bits)));
  return n;
}

// The ends among the CRs and LFs of a step: an LF right after a CR is not
// one. carry holds the CR of the step before.
inline std::uint64_t EndsOf(std::uint64_t cr, std::uint64_t lf, std::uint64_t& carry) {
  const std::uint64_t ends = cr | (lf & ~((cr << 1) | carry));
  carry = cr >> 63;
  return ends;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
// Asked of the processor once, when a reader is first made: the compiler's
// own check sets itself up at the start of every program with more cpuid
// calls, each a trap where a hypervisor runs the machine, which cost every
// start some 20 microseconds.
bool HasAvx2() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
      return false;
    // The system must save the vector registers the search uses.
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6u) != 6u) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
  }();
  return has;
}

__attribute__((target("avx2"))) std::size_t FindLineEndsAvx2(const char* buf, std::size_t from,
                                                            std::size_t to, std::uint16_t* out) {
  const __m256i crs = _mm256_set1_epi8('\r'), lfs = _mm256_set1_epi8('\n');
  std::size_t n = 0;
  std::uint64_t carry = 0;
  for (std::size_t p = from; p < to; p += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + p + 32));
    const std::uint64_t cr =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, crs)))} |
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, crs)))} << 32;
    const std::uint64_t lf =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lfs)))} |
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lfs)))} << 32;
    n = PutEnds(EndsOf(cr, lf, carry), p, from, to, out, n);
  }
  return n;
}
#else
bool HasAvx2() { return false; }

// Never called where there is no AVX2; the same, a byte a step.
std::size_t FindLineEndsAvx2(const char* buf, std::size_t from, std::size_t to, std::uint16_t* out) {
  std::size_t n = 0;
  std::uint64_t carry = 0;
  for (std::size_t p = from; p < to; p += 64) {
    std::uint64_t cr = 0, lf = 0;
    for (int i = 0; i < 64; ++i) {
      cr |= std::uint64_t{buf[p + i] == '\r'} << i;
      lf |= std::uint64_t{buf[p + i] == '\n'} << i;
    }
    n = PutEnds(EndsOf(cr, lf, carry), p, from, to, out, n);
  }
  return n;
}
#endif

}  // namespace dos
