/*
 * Parses a whole text in one pass over blanks, sign and digits; the caller's value is written only
 * on success.
 */
#include "linkstat/numtext.h"

namespace linkstat {

bool TextToNumber(std::string_view text, long& value) {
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
    // Lets 32768 through for the sign's sake: "-32768" is accepted, while "32768" fails after the
    // loop.
    if (v > 32767 + 1) return false;  // beyond a 16-bit integer
  }
  v = negative ? -v : v;
  if (v > 32767) return false;
  value = v;
  return true;
}

}  // namespace linkstat
