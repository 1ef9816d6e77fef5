/*
 * Carries the programs' text to standard output and their answers back from standard input,
 * through a replaceable console. The standard console gathers output in a buffer and writes it out
 * at 64 KB, on Flush and before it reads a line or a key, so a prompt is visible while the program
 * waits. The reading functions at the end work on whichever console is active and record the end
 * of input in one shared flag, which StopIfInputEnded turns into a run-time error.
 */
#include "dos/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/error.h"
#include "dos/keyboard.h"

namespace dos {
namespace {

class StandardConsole : public Console {
 public:
  void Write(std::string_view bytes) override {
    out_.append(bytes);
    if (out_.size() >= 65536) Flush();
  }
  void Flush() override {
    std::size_t done = 0;
    while (done < out_.size()) {
      ssize_t n = ::write(1, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a closed console loses the text, as on DOS
      done += static_cast<std::size_t>(n);
    }
    // Cleared after a failed write too, so that lost text is not tried again and the buffer cannot
    // grow without end.
    out_.clear();
  }
  bool ReadLine(std::string& line) override {
    Flush();
    line.clear();
    // The end is remembered, because a terminal could deliver more input after reporting it once.
    if (ended_) return false;
    bool any = false;
    for (;;) {
      if (pos_ == len_ && !Fill()) {
        ended_ = true;
        break;
      }
      char c = static_cast<char>(buf_[pos_++]);
      any = true;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      // Keep memory bounded for a huge line; callers cut far shorter.
      if (line.size() < 65536) line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line without LF still counts: "abc" then the end returns true, and the next call
    // returns false.
    return any;
  }
  bool KeyWaiting() override {
    Flush();
    return KeyboardKeyWaiting();
  }
  int ReadKey() override {
    Flush();
    return KeyboardReadKey();
  }

 private:
  // Overwrites the buffer from its start, so it may run only when every byte has been used (pos_
  // == len_).
  bool Fill() {
    for (;;) {
      ssize_t n = ::read(0, buf_, sizeof buf_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
  }
  std::string out_;
  unsigned char buf_[4096];
  std::size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
};

StandardConsole standardConsole;
Console* activeConsole = &standardConsole;
bool inputEnded = false;

}  // namespace

Console& TheConsole() { return *activeConsole; }
void SetConsole(Console* console) {
  activeConsole = console ? console : &standardConsole;
  inputEnded = false;
}

void Write(std::string_view text) { TheConsole().Write(text); }
void WriteLn(std::string_view text) {
  TheConsole().Write(text);
  TheConsole().Write("\n");
}
void FlushConsole() { TheConsole().Flush(); }

// Goes straight to descriptor 2, so an installed fake does not receive the line. The flush comes
// first to keep both streams in order on a shared terminal.
void WriteErrorLine(std::string_view program, std::string_view text) {
  FlushConsole();
  const std::string line = std::string(program) + ": " + std::string(text) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed standard error loses the line
    done += static_cast<std::size_t>(n);
  }
}

std::string ReadLn(std::size_t capacity) {
  std::string line;
  if (!TheConsole().ReadLine(line)) {
    inputEnded = true;
    return {};
  }
  // What exceeds capacity is dropped, not kept for the next read.
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

bool InputEnded() { return inputEnded; }

void StopIfInputEnded(const char* place) {
  if (inputEnded) RuntimeError(kReadPastEnd, place);
}

int ReadAnswerChar() {
  std::string line;
  if (!TheConsole().ReadLine(line)) {
    inputEnded = true;
    return 26;
  }
  if (line.empty()) return 13;
  // The cast gives bytes above 127 as 128 to 255 rather than as negative numbers.
  return static_cast<unsigned char>(line[0]);
}

long ReadWholeNumber(const char* place) {
  std::string line;
  if (!TheConsole().ReadLine(line)) {
    inputEnded = true;
    RuntimeError(kReadPastEnd, place);
  }
  std::size_t i = 0, n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n && blank(line[i])) ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::size_t digits = i;
  long long value = 0;
  while (i < n && line[i] >= '0' && line[i] <= '9') {
    value = value * 10 + (line[i] - '0');
    // Checked after each digit, so value cannot overflow however long the line is. The limit
    // applies before the sign, which makes -2147483647 the lowest number accepted.
    if (value > 2147483647LL) RuntimeError(kInvalidNumber, place);
    ++i;
  }
  if (i == digits) RuntimeError(kInvalidNumber, place);
  while (i < n && blank(line[i])) ++i;
  if (i != n) RuntimeError(kInvalidNumber, place);
  return static_cast<long>(negative ? -value : value);
}

bool ReadYes() {
  // An empty line (13) and the end of input (26) both count as no.
  int c = ReadAnswerChar();
  return c == 'y' || c == 'Y';
}

}  // namespace dos
