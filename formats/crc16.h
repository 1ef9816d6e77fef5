// The CRC-16 that ARC archives check their entries with (polynomial 0xA001
// reflected, start 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

class Crc16 {
 public:
  void Update(const std::uint8_t* data, std::size_t size);
  std::uint16_t value() const { return crc_; }

 private:
  std::uint16_t crc_ = 0;
};

}  // namespace formats
