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

int ScanCodeOfTilde(int param) {
  switch (param) {
    case 1: case 7: return 71;   // Home
    case 2: return 82;           // Ins
    case 3: return 83;           // Del
    case 4: case 8: return 79;   // End
    case 5: return 73;           // PgUp
    case 6: return 81;           // PgDn
    case 11: case 12: case 13: case 14: case 15: return 59 + (param - 11);  // F1..F5
    case 17: case 18: case 19: case 20: case 21: return 64 + (param - 17);  // F6..F10
    case 23: return 133;         // F11
    case 24: return 134;         // F12
    default: return 0;
  }
}

int ScanCodeOfFinal(int final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': case 'Q': case 'R': case 'S': return 59 + (final - 'P');  // F1..F4
    case 'Z': return 15;  // Shift-Tab
    default: return 0;
  }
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
    if (c >= 0x40 && c <= 0x7E) return c == '~' ? ScanCodeOfTilde(param) : ScanCodeOfFinal(c);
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
