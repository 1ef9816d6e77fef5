#include "hostlib/helpers.h"

#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/error.h"
#include "formats/text.h"

namespace host {

bool FileExists(std::string_view path) {
  dos::SearchFolder folder;
  std::string name;
  return FileExists(path, folder, name);
}

bool FileExists(std::string_view path, dos::SearchFolder& folder, std::string& name) {
  std::vector<dos::DirEntry> found;
  const int code = dos::FindFiles(path, dos::kAttrAnyFile, found, dos::FindDetail::Names, folder);
  switch (code) {
    case 0:
      name = found.front().name;
      return true;
    case dos::kFileNotFound:
    case dos::kPathNotFound:
    case dos::kInvalidDrive:
    case dos::kNoMoreFiles:
      return false;
    default:
      // A folder that could not be read says nothing of the file: taking it
      // for a missing one would have a writer make a second file beside it.
      dos::RuntimeError(code, "FileExists");
  }
}

std::string PadNumber(std::int32_t value, std::uint16_t width) {
  return formats::PadNumber(value, width);
}

std::uint16_t DayNumber(std::int16_t day, std::int16_t month, std::int16_t year) {
  std::int32_t d = day, m = month, y = year;
  if (y < 100) y += 1900;
  if (y == 1900 && m < 3) {
    std::int32_t r = m == 1 ? d - 1 : d + 30;
    return static_cast<std::uint16_t>(r);
  }
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  // The century term comes from the years since 1900, not the full year: the
  // host's count, one day behind the calendar from 1 March 2000, which its
  // F-bag names and gconsol.ctl carry.
  y -= 1900;
  std::int32_t r = ((y % 100) * 1461) / 4 + ((y / 100) * 146097) / 4 + (153 * m + 2) / 5 + d + 58;
  return static_cast<std::uint16_t>(r);
}

std::int16_t TodayNetMailDay() {
  dos::DateTime now = dos::Now();
  std::int32_t count = DayNumber(static_cast<std::int16_t>(now.day),
                                 static_cast<std::int16_t>(now.month),
                                 static_cast<std::int16_t>(now.year));
  return static_cast<std::int16_t>(count - 31776);
}

void WaitForEnter() {
  dos::WriteLn();
  dos::Write(" -- hit enter for more -- ");
  dos::ReadLn();
}

}  // namespace host
