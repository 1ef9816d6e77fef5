#include "dos/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "dos/terminal.h"

namespace dos {
namespace {

// How long the rest of an escape sequence may take to follow its ESC; a
// terminal sends the sequence in one piece, a lone ESC is the Esc key.
constexpr int kSequenceGapMs = 25;
// An escape sequence longer than this is not one a keyboard sends.
constexpr std::size_t kMaxSequence = 16;

struct Keyboard {
  bool started = false;
  bool terminal = false;
  termios original{};
  bool ended = false;
  std::deque<unsigned char> ahead;  // bytes read but not yet taken as keys
  int second = -1;                  // the pending second code of an extended key
};

Keyboard kb;

void Start() {
  if (kb.started) return;
  kb.started = true;
  termios mode{};
  if (::tcgetattr(0, &mode) != 0) return;  // a pipe or a file
  kb.terminal = true;
  kb.original = mode;
  if (!RestoreAtEnd(0, mode)) return;
  // Keys come one at a time and unseen; Ctrl-C still interrupts.
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(0, TCSANOW, &mode);
}

// Reads one more byte into ahead, waiting up to timeoutMs (-1: no limit).
// False when none came in that time or the input has ended.
bool Fill(int timeoutMs) {
  while (!kb.ended) {
    pollfd p{0, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      kb.ended = true;
      break;
    }
    if (r == 0) return false;
    if (p.revents & POLLNVAL) {
      kb.ended = true;
      break;
    }
    // One byte at a time: what follows the key stays for the next program.
    unsigned char c = 0;
    ssize_t n = ::read(0, &c, 1);
    if (n == 1) {
      kb.ahead.push_back(c);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (timeoutMs >= 0) return false;
      continue;
    }
    kb.ended = true;  // end of file, a hung-up terminal, a read error
  }
  return false;
}

int Take() {
  int c = kb.ahead.front();
  kb.ahead.pop_front();
  return c;
}

// The next byte of a sequence, or -1 when none follows promptly.
int NextInSequence() {
  if (kb.ahead.empty() && !Fill(kSequenceGapMs)) return -1;
  return Take();
}

// PC scan codes of the keys that terminals send as escape sequences.
struct KeyCode {
  int code;  // the number before "~", or the final byte
  int scan;
};
constexpr KeyCode kTildeKeys[] = {
    {1, 71},  {7, 71},  {2, 82},  {3, 83},  {4, 79},   {8, 79},   {5, 73},
    {6, 81},  {11, 59}, {12, 60}, {13, 61}, {14, 62},  {15, 63},  {17, 64},
    {18, 65}, {19, 66}, {20, 67}, {21, 68}, {23, 133}, {24, 134},
};  // Home Ins Del End PgUp PgDn, F1..F12
constexpr KeyCode kFinalKeys[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'H', 71}, {'F', 79},
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62}, {'Z', 15},
};  // arrows, Home, End, F1..F4, Shift-Tab

template <std::size_t N>
int ScanCode(const KeyCode (&table)[N], int code) {
  for (const KeyCode& k : table)
    if (k.code == code) return k.scan;
  return 0;
}

// The rest of a sequence after ESC and its introducer; returns the second code.
int ReadSequence(int introducer) {
  int param = 0;
  bool firstParam = true;
  for (std::size_t i = 0; i < kMaxSequence; ++i) {
    int c = NextInSequence();
    if (c < 0) return 0;
    // The Linux console sends F1..F5 as ESC [ [ A .. ESC [ [ E.
    if (introducer == '[' && i == 0 && c == '[') {
      int f = NextInSequence();
      return f >= 'A' && f <= 'E' ? 59 + (f - 'A') : 0;
    }
    if (c >= '0' && c <= '9') {
      if (firstParam && param < 1000) param = param * 10 + (c - '0');
      continue;
    }
    if (c >= 0x20 && c <= 0x3F) {  // further parameters, intermediates
      if (c == ';') firstParam = false;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E)
      return c == '~' ? ScanCode(kTildeKeys, param) : ScanCode(kFinalKeys, c);
    return 0;  // not part of a sequence: dropped with it
  }
  return 0;
}

}  // namespace

bool KeyboardKeyWaiting() {
  Start();
  if (kb.second >= 0 || !kb.ahead.empty()) return true;
  if (kb.ended) {
    // Nothing will come: still a short pause, so a wait loop keeps no core busy.
    ::poll(nullptr, 0, 1);
    return false;
  }
  return Fill(1);
}

int KeyboardReadKey() {
  Start();
  if (kb.second >= 0) {
    int c = kb.second;
    kb.second = -1;
    return c;
  }
  if (kb.ahead.empty() && !Fill(-1)) return 26;
  int c = Take();
  if (c == 0) {
    kb.second = 3;  // a NUL is the PC's Ctrl-@: 0, then 3
    return 0;
  }
  if (c != 27) return c;
  if (kb.ahead.empty() && !Fill(kSequenceGapMs)) return 27;
  int introducer = kb.ahead.front();
  if (introducer != '[' && introducer != 'O') return 27;
  Take();
  kb.second = ReadSequence(introducer);
  return 0;
}

void ResetKeyboard() {
  if (kb.terminal) {
    ::tcsetattr(0, TCSANOW, &kb.original);
    ForgetTerminal(0);
  }
  kb = Keyboard{};
}

}  // namespace dos
