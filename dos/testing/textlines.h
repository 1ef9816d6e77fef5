// The host's line rules taken a byte at a time, as the text reader was first
// written: the reference the buffered reader is held to in tests and fuzzing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos::testing {

inline std::vector<std::string> LinesByByte(std::string_view bytes, std::size_t capacity) {
  std::vector<std::string> lines;
  const std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    while (i < end && bytes[i] != '\n' && bytes[i] != '\r') {
      if (line.size() < capacity) line += bytes[i];
      ++i;
    }
    if (i < end && bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ++i;
    if (i < end) ++i;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace dos::testing
