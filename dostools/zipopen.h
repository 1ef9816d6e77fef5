// The open libzip archive of pkzip and pkunzip, and libzip's error texts.
#pragma once

#include <zip.h>

#include <string>

namespace dostools {

// Discards the open archive (nothing written) unless it was closed.
class OpenZip {
 public:
  explicit OpenZip(zip_t* za) : za_(za) {}
  ~OpenZip() {
    if (za_ != nullptr) zip_discard(za_);
  }
  OpenZip(const OpenZip&) = delete;
  OpenZip& operator=(const OpenZip&) = delete;
  void Closed() { za_ = nullptr; }

 private:
  zip_t* za_;
};

inline std::string ZipErrorText(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

}  // namespace dostools
