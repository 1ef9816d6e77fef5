/*
 * Starts the built onekey as a child process whose serial port is a pseudo-terminal, and plays the
 * caller on the master side. The constructor prepares the line, the environment and the local
 * keyboard before it forks; after that, bytes move only while Pump runs, so the Await methods and
 * Finish call it in a loop. Pump gathers what arrives in caller, out and err, which tests can read
 * at any time. Finish collects the exit status and sets pid_ to -1, which keeps the destructor
 * from killing a process already reaped.
 */
#include "caller_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace onekey_e2e {
namespace {

// The steady clock keeps deadlines right even if the system time is set.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeRaw(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  cfmakeraw(&mode);
  // CLOCAL starts cleared because AwaitLineOpened takes its appearance as the sign that the
  // program has set its own mode.
  mode.c_cflag &= static_cast<tcflag_t>(~CLOCAL);
  tcsetattr(fd, TCSANOW, &mode);
}

void Fail(const std::string& what) { throw std::runtime_error("caller session: " + what); }

}  // namespace

CallerSession::CallerSession(e2e::BoardTree& tree, const SessionOptions& options)
    : flood_(options.callerFloods) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) Fail("openpty");
  lineName = name;
  // Raw before the program opens it, so bytes typed early are not echoed.
  MakeRaw(slave_);
  // Without O_NONBLOCK, a flood write to a full line would block Pump.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The child must not inherit the master: with a copy open there, closing ours in HangUp would
  // not hang up the line.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (!options.callerEarly.empty() &&
      write(master_, options.callerEarly.data(), options.callerEarly.size()) !=
          static_cast<ssize_t>(options.callerEarly.size()))
    Fail("early bytes");
  if (options.stopLineOutput && tcflow(slave_, TCOOFF) != 0) Fail("tcflow");

  std::map<std::string, std::string> env = tree.Environment();
  env["PATH"] = e2e::BinDir() + ":/usr/bin:/bin";
  env["TZ"] = "UTC";
  env["DOS_COM1"] = lineName;
  if (!options.fakeTime.empty()) {
    env["LD_PRELOAD"] = e2e::FakeTimeLibrary();
    // The "@" makes libfaketime start at the given time and let the clock run on from there, so
    // time-outs still pass.
    env["FAKETIME"] = "@" + options.fakeTime;
    env["NO_FAKE_STAT"] = "1";
    env["FAKETIME_DONT_RESET"] = "1";
    // AddressSanitizer stops a program when another library is loaded ahead of its runtime, as
    // LD_PRELOAD does here; this turns that check off.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  }
  // Applied after everything above, so a test can replace or remove even PATH or DOS_COM1.
  for (const auto& [k, v] : options.env) {
    if (v.empty()) {
      env.erase(k);
    } else {
      env[k] = v;
    }
  }
  std::vector<std::string> envStore;
  for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
  // The pointers lead into envStore's strings, so they are taken once it is complete; a later
  // push_back could move the strings. execve needs the null at the end.
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = e2e::BinDir() + "/onekey";
  std::vector<std::string> argStore{"onekey"};
  argStore.insert(argStore.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string cwd = tree.Drive('C');

  int inFd = -1;
  if (options.local == Local::Terminal) {
    if (openpty(&localMaster_, &localSlave_, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    fcntl(localMaster_, F_SETFD, FD_CLOEXEC);
    fcntl(localSlave_, F_SETFD, FD_CLOEXEC);
    inFd = localSlave_;
  } else if (options.local == Local::Pipe) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) Fail("pipe");
    inFd = p[0];
    localPipe_ = p[1];
  } else {
    inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");

  startedAt_ = Seconds();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Copies made by dup2 do not carry close-on-exec, so of the descriptors opened here the
    // program gets just these three.
    dup2(inFd, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // 126 tells a failed chdir and 127 a failed execve in the exit code.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The terminal's slave side stays open, since LocalModeFlags reads the mode through it.
  if (options.local != Local::Terminal) close(inFd);
  // While a write end stayed open here, the output pipes would never show their end and Finish
  // would wait for it forever.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (localPipe_ >= 0) {
    if (!options.localInput.empty() &&
        write(localPipe_, options.localInput.data(), options.localInput.size()) < 0)
      Fail("local input");
    close(localPipe_);
    localPipe_ = -1;
  }
}

CallerSession::~CallerSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, localMaster_, localSlave_, localPipe_, outFd_, errFd_})
    if (fd >= 0) close(fd);
}

// Makes at least one pass, so Pump(0) still picks up what has already arrived.
void CallerSession::Pump(int ms) {
  double until = Seconds() + ms / 1000.0;
  char buf[4096];
  do {
    if (flood_ && master_ >= 0) {
      std::string z(64, 'z');
      // The result is ignored on purpose: when the line is full, these bytes are simply lost and
      // the next pass tries again.
      [[maybe_unused]] ssize_t w = write(master_, z.data(), z.size());
    }
    pollfd fds[3];
    int n = 0, mi = -1, oi = -1, ei = -1;
    if (master_ >= 0) fds[mi = n++] = {master_, POLLIN, 0};
    if (outFd_ >= 0) fds[oi = n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[ei = n++] = {errFd_, POLLIN, 0};
    int left = static_cast<int>((until - Seconds()) * 1000);
    if (n == 0) {
      if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
      return;
    }
    // A flooding caller waits at most 1 ms per pass, so that the writes keep coming.
    if (poll(fds, static_cast<nfds_t>(n), left < 0 ? 0 : (flood_ ? 1 : left)) < 0 && errno != EINTR)
      Fail("poll");
    auto drain = [&](int idx, int& fd, std::string& into, bool keepOpen) {
      if (idx < 0 || !fds[idx].revents) return;
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<std::size_t>(got));
      } else if (!keepOpen && (got == 0 || (errno != EINTR && errno != EAGAIN))) {
        close(fd);
        fd = -1;
      }
    };
    drain(mi, master_, caller, true);
    drain(oi, outFd_, out, false);
    drain(ei, errFd_, err, false);
  } while (Seconds() < until);
}

bool CallerSession::AwaitCaller(const std::string& text, int timeoutMs) {
  double until = Seconds() + timeoutMs / 1000.0;
  // Searches everything received since the start, so text that came earlier counts at once.
  while (caller.find(text) == std::string::npos) {
    if (Seconds() > until) return false;
    Pump(10);
  }
  return true;
}

bool CallerSession::AwaitLineOpened(int timeoutMs) {
  double until = Seconds() + timeoutMs / 1000.0;
  for (;;) {
    // The program's mode keeps the line up whatever the modem lines do.
    termios mode{};
    if (tcgetattr(slave_, &mode) == 0 && (mode.c_cflag & CLOCAL)) return true;
    if (Seconds() > until) return false;
    Pump(5);
  }
}

bool CallerSession::AwaitKeyWait(int timeoutMs) {
  double until = Seconds() + timeoutMs / 1000.0;
  while (LocalModeFlags() != 0) {
    if (Seconds() > until) return false;
    Pump(2);
  }
  return true;
}

void CallerSession::CallerTypes(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail("caller write");
}

void CallerSession::HangUp() {
  // Collects what the program has already sent, which would be lost with the master.
  Pump(0);
  close(master_);
  master_ = -1;
  flood_ = false;
}

void CallerSession::LocalTypes(const std::string& bytes) {
  if (write(localMaster_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail("local write");
}

void CallerSession::Signal(int sig) { kill(pid_, sig); }

unsigned CallerSession::LocalModeFlags() const {
  termios mode{};
  // All bits set can't be mistaken for key mode, so AwaitKeyWait runs into its time limit when
  // there is no local terminal.
  if (tcgetattr(localSlave_, &mode) != 0) return ~0u;
  return mode.c_lflag & (ICANON | ECHO);
}

SessionResult CallerSession::Finish(int timeoutMs) {
  SessionResult result;
  double until = Seconds() + timeoutMs / 1000.0;
  int status = 0;
  rusage usage{};
  for (;;) {
    // Pumping goes on while the program runs, because it could block on a full output pipe and
    // never end.
    Pump(20);
    pid_t w = wait4(pid_, &status, WNOHANG, &usage);
    if (w == pid_) break;
    if (Seconds() > until) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
      pid_ = -1;
      result.wallSeconds = Seconds() - startedAt_;
      return result;
    }
  }
  pid_ = -1;
  // Taken before the rest of the output is drained, so the draining does not count as run time.
  result.wallSeconds = Seconds() - startedAt_;
  while (outFd_ >= 0 || errFd_ >= 0) Pump(20);
  Pump(20);  // what is left on the line
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
  return result;
}

}  // namespace onekey_e2e
