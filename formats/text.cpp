#include "formats/text.h"

#include "dos/clock.h"

namespace formats {

std::string PadNumber(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string StampText(std::uint32_t stamp) {
  const dos::DateTime t = dos::UnpackStamp(stamp);
  return PadNumber(t.month, 2) + "/" + PadNumber(t.day, 2) + "/" + std::to_string(t.year) + " " +
         PadNumber(t.hour, 2) + ":" + PadNumber(t.minute, 2) + ":" + PadNumber(t.second, 2);
}

std::string StampSortText(std::uint32_t stamp) {
  const dos::DateTime t = dos::UnpackStamp(stamp);
  return std::to_string(t.year) + "-" + PadNumber(t.month, 2) + "-" + PadNumber(t.day, 2) + " " +
         PadNumber(t.hour, 2) + ":" + PadNumber(t.minute, 2);
}

}  // namespace formats
