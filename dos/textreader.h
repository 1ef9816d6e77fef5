// Reading text files by the host's rules, in constant memory and without a
// copy per line: every text file the suite reads goes through this reader.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

struct SearchFolder;  // dirsearch.h

// The first CR or LF in [p, end), or end, with two memchr calls.
inline const char* FindLineEndByMemchr(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  if (lf != nullptr) end = static_cast<const char*>(lf);
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
  return cr != nullptr ? static_cast<const char*>(cr) : end;
}

// The same in one pass, sixteen bytes a step where SSE2 is there: the two
// memchr calls a line cost a gtnet.log scan a tenth of its time.
inline const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return end;
#else
  return FindLineEndByMemchr(p, end);
#endif
}

// The CRs and LFs of the 64 bytes at p, bit i for byte i.
inline std::uint64_t LineEndBits(const char* p) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(hits)) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i)
    if (p[i] == '\r' || p[i] == '\n') bits |= std::uint64_t{1} << i;
#endif
  return bits;
}

// The line ends in [from, to) of text whose line starts at from, into out
// as offsets from from, in order; their count. The LF of a CR LF is no end
// of its own, save where its CR lies before from. Reads buf up to to + 63;
// out holds to - from entries, at most 65536. Uses AVX2: only where
// HasAvx2().
std::size_t FindLineEndsAvx2(const char* buf, std::size_t from, std::size_t to, std::uint16_t* out);
bool HasAvx2();

// A line ends at CR LF, LF or a lone CR; Ctrl-Z ends the text; bytes pass
// unchanged. The file is read in large blocks; a line is handed out as a
// view into the block, copied only when it straddles two blocks.
class TextReader {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // bufferSize: the size of a read; small ones test lines that straddle a refill.
  TextReader(std::string_view dosPath, const char* place, std::size_t bufferSize = kBufferSize);
  // A file a directory search has just found, opened as RecordFile's
  // constructor of a found name opens it (files.h): by the folder listed,
  // following no link, with no DOS path resolved again; anything else there
  // now by its DOS path.
  TextReader(const SearchFolder& folder, std::string_view name, const char* place,
             std::size_t bufferSize = kBufferSize);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True when no byte other than a Ctrl-Z remains.
  bool Eof();
  // The next line cut to capacity (the rest of the line is skipped); empty at
  // the end of the text. The view stays valid until the next call of the
  // reader.
  std::string_view NextLine(std::size_t capacity = 255);
  // The same for a loop over every line: false, and no line, at the end of
  // the text.
  bool NextLine(std::string_view& line, std::size_t capacity = 255) {
    return QuickLine(line, capacity) || SlowNextLine(line, capacity);
  }
  // Every line left, cut to capacity, to visit(line) in turn: NextLine for
  // a scan of a whole file, with the search held in registers meanwhile.
  // The view is valid during the call.
  template <class Visit>
  void ForEachLine(std::size_t capacity, Visit&& visit);
  // The same, as a copy.
  std::string ReadLine(std::size_t capacity = 255) { return std::string(NextLine(capacity)); }
  // Keeps the caller's view valid past later calls, for as long as the
  // reader lives: the reader copies what it shows before reusing its
  // buffer. A scan that remembers its last line of interest then copies
  // it once a block, not once a line.
  void Keep(std::string_view& view) { kept_ = &view; }
  void Close();
  // ForEachLine as on a processor without AVX2, for tests of that search.
  void SearchWithoutAvx2() { avx2_ = false; }

 private:
  // Nearly every line ends inside the buffer, away from its last byte. The
  // ends are found 64 bytes at a time, a bit each, and handed out from the
  // bits: a search per line would stop and start again at every line.
  bool QuickLine(std::string_view& line, std::size_t capacity) {
    if (pendingLf_ || pos_ == len_) return false;
    if (!synced_) SyncEnds();
    std::size_t found;
    if (!NextEnd(buf_.get(), len_, pos_, block_, ends_, found)) {
      synced_ = block_ < len_;
      return false;
    }
    const char* start = buf_.get() + pos_;
    const std::size_t text = found - pos_;
    pos_ = PassEnd(buf_.get(), found, block_, ends_);
    line = std::string_view(start, std::min(text, capacity));
    return true;
  }
  // The first line end at or after pos, from the block masks that block and
  // ends carry from call to call; false when it lies at the last byte of
  // the text or past it.
  [[gnu::always_inline]] static bool NextEnd(const char* buf, std::size_t len, std::size_t pos,
                                             std::size_t& block, std::uint64_t& ends,
                                             std::size_t& found) {
    while (__builtin_expect(ends == 0, 0)) {
      block += kBlock;
      if (block >= len) return false;
      // An LF paired with a CR that closed the block before lies behind pos.
      ends = LineEndBits(buf + block) & (~std::uint64_t{0} << (pos > block ? pos - block : 0));
    }
    found = block + static_cast<std::size_t>(__builtin_ctzll(ends));
    return found + 1 < len;
  }
  // The start of the line after the end at found; ends loses the bits
  // behind it.
  static std::size_t PassEnd(const char* buf, std::size_t found, std::size_t block,
                             std::uint64_t& ends) {
    const std::size_t next = found + (buf[found] == '\r' && buf[found + 1] == '\n' ? 2 : 1);
    const std::size_t behind = next - block;
    ends = behind >= kBlock ? 0 : ends & (~std::uint64_t{0} << behind);
    return next;
  }
  void SyncEnds() {
    block_ = pos_ - pos_ % kBlock;
    ends_ = LineEndBits(buf_.get() + block_) & (~std::uint64_t{0} << (pos_ - block_));
    synced_ = true;
  }
  template <class Visit>
  void VisitBufferedLines(std::size_t capacity, Visit& visit);
  template <class Visit>
  void VisitLinesByBlock(std::size_t capacity, Visit& visit);
  void NewBuffer();
  bool SlowNextLine(std::string_view& line, std::size_t capacity);
  std::string_view SlowLine(std::size_t capacity);
  bool Fill();
  void SkipPendingLf();
  void SaveKept();

  static constexpr std::size_t kBlock = 64;

  const char* place_;
  int fd_ = -1;
  std::size_t size_;
  // On a page boundary: here the kernel copies a read into a buffer that
  // begins a few bytes into a page four times slower, and a large one from
  // the heap begins 16 bytes in.
  static constexpr std::align_val_t kBufferAlign{4096};
  struct AlignedDelete {
    void operator()(char* p) const { ::operator delete[](p, kBufferAlign); }
  };
  std::unique_ptr<char[], AlignedDelete> buf_;  // size_ bytes of text, then a block of NULs
  std::size_t pos_ = 0, len_ = 0;
  // The line ends at and after pos_ in the block at block_; valid while
  // synced_, which every other move of pos_ clears.
  std::size_t block_ = 0;
  std::uint64_t ends_ = 0;
  bool synced_ = false;
  bool ended_ = false;      // a Ctrl-Z or the end of the file was read
  bool pendingLf_ = false;  // a CR ended the buffer; an LF opening the next is its pair
  std::string carry_;       // a line that straddles a refill
  std::string_view* kept_ = nullptr;
  std::string keptCopy_;
  bool avx2_ = HasAvx2();
};

// The lines that end inside the buffer, away from its last byte. Their ends
// are found a window at a time, then handed out: a search that stopped for
// each visit lost more at every 64-byte block than AVX2 gains.
template <class Visit>
void TextReader::VisitBufferedLines(std::size_t capacity, Visit& visit) {
  static constexpr std::size_t kWindow = 4096;
  const char* const buf = buf_.get();
  // An end at the last byte may pair with an LF of the next fill.
  const std::size_t last = len_ - 1;
  std::size_t next = pos_;
  std::uint16_t ends[kWindow];
  for (std::size_t from = pos_; from < last; from += kWindow) {
    const std::size_t to = std::min(from + kWindow, last);
    const std::size_t count = FindLineEndsAvx2(buf, from, to, ends);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t end = from + ends[i];
      // The LF of a CR that closed the window before.
      if (end < next) continue;
      visit(std::string_view(buf + next, std::min(end - next, capacity)));
      next = end + (buf[end] == '\r' && buf[end + 1] == '\n' ? 2 : 1);
    }
  }
  pos_ = next;
  synced_ = false;
}

// The same by the block masks, for a processor without AVX2.
template <class Visit>
void TextReader::VisitLinesByBlock(std::size_t capacity, Visit& visit) {
  if (!synced_) SyncEnds();
  const char* const buf = buf_.get();
  const std::size_t len = len_;
  std::size_t pos = pos_, block = block_, found;
  std::uint64_t ends = ends_;
  while (NextEnd(buf, len, pos, block, ends, found)) {
    const char* start = buf + pos;
    const std::size_t text = found - pos;
    pos = PassEnd(buf, found, block, ends);
    visit(std::string_view(start, std::min(text, capacity)));
  }
  pos_ = pos;
  block_ = block;
  ends_ = ends;
  synced_ = block < len;
}

template <class Visit>
void TextReader::ForEachLine(std::size_t capacity, Visit&& visit) {
  std::string_view line;
  for (;;) {
    if (!pendingLf_ && pos_ != len_) {
      if (avx2_)
        VisitBufferedLines(capacity, visit);
      else
        VisitLinesByBlock(capacity, visit);
    }
    if (!SlowNextLine(line, capacity)) return;
    visit(line);
  }
}

}  // namespace dos
