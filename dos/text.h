// Small text helpers for 8-bit text: ASCII case only, never locale.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// ASCII cases lie 32 apart: 'a' (97) becomes 'A' (65). Bytes outside a to z, 8-bit ones included,
// pass unchanged.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LowCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCase(c);
  return r;
}
inline std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowCase(c);
  return r;
}
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  return true;
}
inline std::string Cut(std::string_view s, std::size_t capacity) {
  return std::string(s.substr(0, capacity));
}
// Pascal-style Copy(s, index, count) with a 1-based index.
inline std::string Copy(std::string_view s, long index, long count) {
  // An index below 1 moves to the first character without shortening count: Copy("abc", -1, 2)
  // gives "ab".
  if (index < 1) index = 1;
  // A negative count must stop here, since cast to size_t it would turn huge and substr would
  // return the whole rest. An index past the end gives an empty string.
  if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return {};
  return std::string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace dos
