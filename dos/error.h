// Run-time stops of every program of the suite: the DOS error codes, the
// run-time error exit and the halts with an exit code. One exception type
// carries them all up to the program's main (see main.h).
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace dos {

// DOS and run-time error codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kWriteFailure = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumber = 106;
inline constexpr int kRangeError = 201;

// A run-time error (prints "Runtime error N at PLACE." and exits with N) or a
// halt (its console text is already written; exits with the code).
class RunError : public std::exception {
 public:
  RunError(int code, std::string place, bool isHalt)
      : code_(code), place_(std::move(place)), halt_(isHalt) {}
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  bool isHalt() const { return halt_; }
  // The console line of a run-time error; empty for a halt.
  std::string Report() const;
  const char* what() const noexcept override { return place_.c_str(); }

 private:
  int code_;
  std::string place_;
  bool halt_;
};

// Ends the program through the common run-time error exit.
[[noreturn]] void RuntimeError(int code, std::string_view place);
// Ends the program with an exit code; the caller has written its text.
[[noreturn]] void Halt(int exitCode);
// Throws a run-time error when code is not 0.
void Check(int code, std::string_view place);
// The DOS error code for a Linux errno of a failed file operation.
int DosErrorFromErrno(int err);

}  // namespace dos
