#include "formats/userrecord.h"

namespace formats {

std::string OlderUserLine(std::string_view line) {
  std::string m;
  for (char c : line)
    if (c != ';') m += c;
  const std::size_t zeros = m.find("00,");
  if (zeros == std::string::npos) return m;
  const std::size_t comma = zeros + 2;
  const std::size_t blank = m.find(' ', comma + 1);
  std::string converted = m.substr(0, comma);
  if (blank != std::string::npos) converted += m.substr(blank, kUserLineTailCapacity);
  return converted;
}

}  // namespace formats
