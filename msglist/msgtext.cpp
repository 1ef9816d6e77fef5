/*
 * Finds one message's text by feeding the file's lines in order to a FirstBlockOfSlot, which sorts
 * them; body lines go straight to the callback.
 */
#include "msglist/msgtext.h"

#include "dos/drives.h"
#include "dos/files.h"
#include "formats/message.h"

namespace msglist {

namespace {

// Message lines have no limit of their own; this only bounds a damaged file.
constexpr std::size_t kLineCapacity = 65536;

}  // namespace

TextFound ReadMessageText(std::string_view dosPath, int slot,
                          const std::function<void(const std::string&)>& emit) {
  const dos::ResolvedPath where = dos::ResolvePath(dosPath);
  if (where.error != 0 || !where.exists || where.isDirectory) return TextFound::kNoFile;
  dos::TextReader reader(dosPath, "ReadMessageText");
  formats::FirstBlockOfSlot block(slot);
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(kLineCapacity);
    const formats::FirstBlockOfSlot::Line at = block.Take(line);
    // Ends the reading early, so a later text for the same slot is never reached.
    if (at == formats::FirstBlockOfSlot::Line::kPast) break;
    if (at == formats::FirstBlockOfSlot::Line::kBody) emit(std::string(line));
  }
  reader.Close();
  // Asks the block rather than counting emitted lines, so an empty body is not taken for a missing
  // slot.
  return block.Found() ? TextFound::kFound : TextFound::kNoSlot;
}

}  // namespace msglist
