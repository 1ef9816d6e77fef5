#include "dos/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace dos {
namespace {

// The keyboard and the four serial ports.
constexpr int kSlots = 5;

struct Saved {
  int fd = -1;
  termios mode{};
};

// Read by the signal handler: written only with the signals blocked.
Saved saved[kSlots];
volatile sig_atomic_t count = 0;
bool handlersInstalled = false;

void RestoreAll() {
  for (int i = 0; i < count; ++i) ::tcsetattr(saved[i].fd, TCSANOW, &saved[i].mode);
}

void OnSignal(int sig) {
  RestoreAll();
  // SA_RESETHAND put the default action back: the signal ends the program
  // as soon as this handler returns.
  ::raise(sig);
}

void InstallHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  std::atexit(RestoreTerminals);
  // Ctrl-\ and a closed output pipe end a program as well.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A signal the caller of the program chose to ignore (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = OnSignal;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
}

class BlockSignals {
 public:
  BlockSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGPIPE);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

bool RestoreAtEnd(int fd, const termios& mode) {
  BlockSignals block;
  for (int i = 0; i < count; ++i)
    if (saved[i].fd == fd) return true;
  if (count >= kSlots) return false;
  saved[count].fd = fd;
  saved[count].mode = mode;
  count = count + 1;
  InstallHandlers();
  return true;
}

void ForgetTerminal(int fd) {
  BlockSignals block;
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (saved[i].fd != fd) saved[kept++] = saved[i];
  count = kept;
}

void RestoreTerminals() {
  BlockSignals block;
  RestoreAll();
  count = 0;
}

}  // namespace dos
