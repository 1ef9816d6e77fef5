// Reading text files by the host's rules, in constant memory and without a
// copy per line: every text file the suite reads goes through this reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

// A line ends at CR LF, LF or a lone CR; Ctrl-Z ends the text; bytes pass
// unchanged. Line ends are found with memchr over a large buffer.
class TextReader {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // bufferSize is for tests of lines that straddle a refill.
  TextReader(std::string_view dosPath, const char* place, std::size_t bufferSize = kBufferSize);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True when no byte other than a Ctrl-Z remains.
  bool Eof();
  // The next line cut to capacity (the rest of the line is skipped); empty at
  // the end of the text. The view stays valid until the next call of the
  // reader.
  std::string_view NextLine(std::size_t capacity = 255);
  // The same, as a copy.
  std::string ReadLine(std::size_t capacity = 255) { return std::string(NextLine(capacity)); }
  void Close();

 private:
  bool Fill();
  void SkipPendingLf();

  const char* place_;
  int fd_ = -1;
  std::size_t size_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool ended_ = false;      // a Ctrl-Z or the end of the file was read
  bool pendingLf_ = false;  // a CR ended the buffer; an LF opening the next is its pair
  std::string carry_;       // a line that straddles a refill
};

}  // namespace dos
