/*
 * Builds the keys that begin node and echo list lines, and reads keys and fixed columns back from
 * such lines.
 */
#include "formats/lists.h"

#include "dos/text.h"
#include "formats/text.h"

namespace formats::lists {

namespace {

bool Digits(std::string_view s) {
  for (char c : s)
    if (!dos::IsDigit(c)) return false;
  return true;
}

// The caller passes three characters already tested by Digits, so the result is at most 999.
std::int32_t Number(std::string_view s) {
  std::int32_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::string NodeKeyText(std::int32_t key) {
  return dos::Cut(PadNumber(key / 1000, 3) + "/" + PadNumber(key % 1000, 3), kKeyLength);
}

std::string EchoKeyText(std::int32_t echo) {
  return dos::Cut("E" + PadNumber(echo / 1000, 2) + "/" + PadNumber(echo % 1000, 3), kKeyLength);
}

std::optional<std::int32_t> NodeLineKey(std::string_view line) {
  // The length test comes first so that line[3] exists; 012/045 then gives 12 * 1000 + 45 = 12045.
  if (line.size() < kKeyLength || line[3] != '/' || !Digits(line.substr(0, 3)) ||
      !Digits(line.substr(4, 3)))
    return std::nullopt;
  return Number(line.substr(0, 3)) * 1000 + Number(line.substr(4, 3));
}

std::string NodeLineSysop(std::string_view line) {
  return dos::Copy(line, kSysopColumn, kSysopWidth);
}

std::string EchoLineTitle(std::string_view line) {
  return dos::Copy(line, kTitleColumn, kTitleWidth);
}

char EchoLineStatus(std::string_view line) {
  // Column 8 is line[7], so a line of exactly eight characters still has a status.
  return line.size() >= kStatusColumn ? line[kStatusColumn - 1] : ' ';
}

}  // namespace formats::lists
