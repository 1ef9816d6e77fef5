// Text-to-number conversion as the host's fields are read: leading blanks
// and a sign allowed, nothing else.
#pragma once

#include <string_view>

namespace linkstat {

// True with the value when the whole text is a number. Inline: the network
// log scan reads four fields of every line with it.
inline bool TextToNumber(std::string_view text, long& value) {
  // Two or three digits, the fields of every log line, at once.
  if (text.size() == 2 || text.size() == 3) {
    const unsigned d0 = static_cast<unsigned char>(text[0]) - '0';
    const unsigned d1 = static_cast<unsigned char>(text[1]) - '0';
    const unsigned d2 = text.size() == 3 ? static_cast<unsigned char>(text[2]) - '0' : 0;
    if (d0 < 10 && d1 < 10 && d2 < 10) {
      value = text.size() == 3 ? d0 * 100 + d1 * 10 + d2 : d0 * 10 + d1;
      return true;
    }
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 32767 + 1) return false;  // beyond a 16-bit integer
  }
  v = negative ? -v : v;
  if (v > 32767) return false;
  value = v;
  return true;
}

}  // namespace linkstat
