/*
 * Picks one message out of a text file that can hold several. ReadMessageText scans forward,
 * skipping lines until a SOM line carries the wanted slot digit, then passes each body line to
 * emit until the next SOM line or the end.
 */
#include "msglist/msgtext.h"

#include "dos/drives.h"
#include "dos/files.h"

namespace msglist {

namespace {

constexpr char kSomMark[] = "\x18SOM";
constexpr std::size_t kSomMarkLength = 4;
// Message lines have no limit of their own; this only bounds a damaged file.
constexpr std::size_t kLineCapacity = 65536;

bool IsSomLine(std::string_view line) { return line.substr(0, kSomMarkLength) == kSomMark; }

// "\x18SOM1" gives 1; without a digit after the mark the result is -1.
int SlotOf(std::string_view somLine) {
  if (somLine.size() <= kSomMarkLength) return -1;
  const char c = somLine[kSomMarkLength];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

TextFound ReadMessageText(std::string_view dosPath, int slot,
                          const std::function<void(const std::string&)>& emit) {
  const dos::ResolvedPath where = dos::ResolvePath(dosPath);
  if (where.error != 0 || !where.exists || where.isDirectory) return TextFound::kNoFile;
  dos::TextReader reader(dosPath, "ReadMessageText");
  bool inMessage = false;
  bool firstBodyLine = false;
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(kLineCapacity);
    if (IsSomLine(line)) {
      // Any SOM line ends the text, even one without a valid slot.
      if (inMessage) break;
      inMessage = SlotOf(line) == slot;
      firstBodyLine = true;
      continue;
    }
    if (!inMessage) continue;
    if (firstBodyLine) {
      firstBodyLine = false;
      // Only the first line is tested; a later "  " line is body text.
      if (line == "  ") continue;
    }
    emit(std::string(line));
  }
  reader.Close();
  // Still true after the break, so a message with an empty body counts as found.
  return inMessage ? TextFound::kFound : TextFound::kNoSlot;
}

}  // namespace msglist
