// Fixed tables with checked 1-based access: an index outside the table is
// run-time error 201, never memory outside it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "dos/error.h"

namespace dos {

template <typename T, std::size_t N>
class FixedTable {
 public:
  explicit FixedTable(const char* place, const T& fill = T{}) : place_(place) {
    data_ = std::make_unique<std::array<T, N>>();
    data_->fill(fill);
  }
  static constexpr std::size_t capacity() { return N; }
  T& operator()(long long pos) { return (*data_)[Index(pos)]; }
  const T& operator()(long long pos) const { return (*data_)[Index(pos)]; }
  void Fill(const T& v) { data_->fill(v); }
  T* data() { return data_->data(); }
  const T* data() const { return data_->data(); }

 private:
  std::size_t Index(long long pos) const {
    if (pos < 1 || pos > static_cast<long long>(N)) RuntimeError(kRangeError, place_);
    return static_cast<std::size_t>(pos - 1);
  }
  const char* place_;
  std::unique_ptr<std::array<T, N>> data_;
};

}  // namespace dos
