/*
 * Turns error codes and exits into one thrown RunError, so a catch further up can end the program
 * after the destructors on the way have run.
 */
#include "dos/error.h"

#include <cerrno>

namespace dos {

std::string RunError::Report() const {
  if (halt_) return {};
  return "Runtime error " + std::to_string(code_) + " at " + place_ + ".";
}

void RuntimeError(int code, std::string_view place) {
  throw RunError(code, std::string(place), false);
}

void Halt(int exitCode) { throw RunError(exitCode, {}, true); }

void Check(int code, std::string_view place) {
  if (code != 0) RuntimeError(code, place);
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
      return kWriteFailure;
    // Unlisted values land here too: EACCES, EEXIST and even 0 give 5.
    default:
      return kAccessDenied;
  }
}

}  // namespace dos
