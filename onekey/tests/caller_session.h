// One run of the built onekey with the caller on a pseudo-terminal: the test
// holds the line's master side, reads what the caller gets, types the
// caller's keys and can hang up; the local keyboard is /dev/null, a pipe or
// a second pseudo-terminal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace onekey_e2e {

enum class Local { None, Pipe, Terminal };

struct SessionOptions {
  std::vector<std::string> args{};
  Local local = Local::None;
  std::string localInput{};  // Pipe: written at the start, then the pipe is closed
  std::string fakeTime{};    // libfaketime's FAKETIME without "@"; empty: the real clock
  std::map<std::string, std::string> env{};  // added last; an empty value removes the variable
  std::string callerEarly{};                 // in the line before the program starts
  bool stopLineOutput = false;               // the line takes no bytes (output stopped)
  bool callerFloods = false;                 // the caller sends 'z' all the time
};

struct SessionResult {
  int exitCode = -1;  // -1 when ended by a signal or killed at the deadline
  int signal = 0;
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

class CallerSession {
 public:
  CallerSession(e2e::BoardTree& tree, const SessionOptions& options);
  ~CallerSession();
  CallerSession(const CallerSession&) = delete;
  CallerSession& operator=(const CallerSession&) = delete;

  // Moves the streams along for about ms milliseconds.
  void Pump(int ms);
  // Pumps until the caller has received text (false after timeoutMs).
  bool AwaitCaller(const std::string& text, int timeoutMs = 20000);
  // Pumps until the program has taken the line into its mode.
  bool AwaitLineOpened(int timeoutMs = 20000);
  // Pumps until the program waits for the key, its references taken
  // (Local::Terminal: the terminal goes into key mode at the first look for
  // a local key, right after the settling of the port).
  bool AwaitKeyWait(int timeoutMs = 20000);
  void CallerTypes(const std::string& bytes);
  void HangUp();
  void LocalTypes(const std::string& bytes);
  void Signal(int sig);
  // The local terminal's mode flags now (Local::Terminal).
  unsigned LocalModeFlags() const;
  // Pumps until the program has ended (killed after timeoutMs).
  SessionResult Finish(int timeoutMs = 90000);

  std::string caller;  // every byte the caller received
  std::string out;     // the console (standard output)
  std::string err;
  std::string lineName;  // the caller's device

 private:
  int pid_ = -1;
  int master_ = -1, slave_ = -1;
  int localMaster_ = -1, localSlave_ = -1;
  int localPipe_ = -1;
  int outFd_ = -1, errFd_ = -1;
  bool flood_ = false;
  double startedAt_ = 0;
};

}  // namespace onekey_e2e
