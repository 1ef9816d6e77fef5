/*
 * Converts message headers to and from 128-byte records, and finds, hides or removes message
 * blocks in the shared text files. MarkedSlot recognizes the line that opens a block, and both
 * FirstBlockOfSlot and WithoutSlot build on its answer. ForEachLine feeds them the lines in order
 * and stops at the first Ctrl-Z.
 */
#include "formats/message.h"

#include <algorithm>

#include "formats/text.h"

namespace formats {

namespace {

constexpr std::size_t kFieldText = msghdr::kTextWidth - 1;
constexpr char kCtrlZ = 0x1A;

// Calls visit(begin, end) for each line of the text before its first
// Ctrl-Z, end past the line's end bytes; returns where the text ends.
template <class Visit>
std::size_t ForEachLine(std::string_view text, Visit&& visit) {
  // Without a Ctrl-Z, find returns npos, the largest value, and min falls back to the text's size.
  const std::size_t end = std::min(text.find(kCtrlZ), text.size());
  for (std::size_t pos = 0; pos < end;) {
    const std::size_t line = pos;
    while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
    const std::size_t lineEnd = pos;
    // CR LF is taken as one line end, but LF CR as two, with an empty line between them.
    if (pos < end && text[pos] == '\r') ++pos;
    if (pos < end && text[pos] == '\n') ++pos;
    visit(text.substr(line, lineEnd - line), line, pos);
  }
  return end;
}

std::string_view AsText(const dos::Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

MessageRecord EncodeMessageHeader(const MessageHeader& h) {
  using namespace msghdr;
  MessageRecord r{};
  std::uint8_t* p = r.data();
  dos::PutU8(p, kFixed0, 0);
  dos::PutI16(p, kNumber, h.number);
  dos::PutPaddedText(p, kFrom, kTextWidth, h.from.substr(0, kFieldText));
  dos::PutPaddedText(p, kTo, kTextWidth, h.to.substr(0, kFieldText));
  dos::PutPaddedText(p, kSubject, kTextWidth, h.subject.substr(0, kFieldText));
  dos::PutPaddedText(p, kDate, kDateEnd - kDate, h.date);
  dos::PutU8(p, kDateEnd, 0);
  dos::PutI16(p, kDestNet, h.destNet);
  dos::PutPaddedText(p, kTime, kTimeEnd - kTime, h.time);
  dos::PutU8(p, kTimeEnd, 0);
  dos::PutU8(p, kDayOfWeek, h.dayOfWeek);
  dos::PutU8(p, kFixed114, 0);
  dos::PutU8(p, kFixed115, 0);
  dos::PutI16(p, kDestNode, h.destNode);
  dos::PutU8(p, kFixedOne, 1);
  dos::PutU8(p, kFixed119, 0);
  for (std::size_t i = 0; i < kTailWidth; ++i) dos::PutU8(p, kTail + i, 0);
  return r;
}

MessageHeader DecodeMessageHeader(const std::uint8_t* p) {
  using namespace msghdr;
  auto text = [&](std::size_t off, std::size_t width) {
    std::string s;
    // The width also stops the loop, so a field without a NUL does not run into the next one.
    for (std::size_t i = 0; i < width && p[off + i] != 0; ++i) s += static_cast<char>(p[off + i]);
    return s;
  };
  MessageHeader h;
  h.number = dos::GetI16(p, kNumber);
  h.from = text(kFrom, kTextWidth);
  h.to = text(kTo, kTextWidth);
  h.subject = text(kSubject, kTextWidth);
  h.date = text(kDate, kDateEnd - kDate);
  h.destNet = dos::GetI16(p, kDestNet);
  h.time = text(kTime, kTimeEnd - kTime);
  h.dayOfWeek = dos::GetU8(p, kDayOfWeek);
  h.destNode = dos::GetI16(p, kDestNode);
  return h;
}

std::string MessageFileName(std::int16_t number) {
  return "GTMSGS\\" + PadNumber((number - 1) / 10 + 1, 5) + ".MES";
}

// Numbers count from 1: message 10 has slot 9 of file 1, message 11 slot 0 of file 2. Number 0
// would give slot -1.
int MessageSlot(std::int16_t number) { return (number - 1) % 10; }

std::string SlotMarkLine(int slot) { return kSlotMark + std::to_string(slot); }

std::optional<int> MarkedSlot(std::string_view line) {
  if (line.substr(0, kSlotMarkLength) != kSlotMark) return std::nullopt;
  if (line.size() <= kSlotMarkLength) return -1;
  // Just one digit counts, so a mark followed by 12 means slot 1.
  const char c = line[kSlotMarkLength];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

std::string NeutralizeSlotMarks(std::string_view line) {
  std::string stored(line);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const bool lineStart = i == 0 || stored[i - 1] == '\r' || stored[i - 1] == '\n';
    // Swapping one byte for another keeps the line's length. Starts after a bare CR or LF are
    // covered too, since ForEachLine breaks lines at either.
    if (lineStart && stored.compare(i, kSlotMarkLength, kSlotMark) == 0) stored[i] = ' ';
  }
  return stored;
}

// The state moves forward only, so once the block has ended, a second block of the same slot is
// reported as kPast.
FirstBlockOfSlot::Line FirstBlockOfSlot::Take(std::string_view line) {
  const std::optional<int> marked = MarkedSlot(line);
  switch (state_) {
    case State::kSeeking:
      if (marked && *marked == slot_) {
        state_ = State::kAfterMark;
        return Line::kMark;
      }
      return Line::kOutside;
    case State::kAfterMark:
    case State::kInBody:
      if (marked) {
        state_ = State::kPast;
        return Line::kPast;
      }
      if (state_ == State::kAfterMark) {
        state_ = State::kInBody;
        // Two blanks are the lead only directly after the mark; the same line further down is body
        // text.
        if (line == kLeadLine) return Line::kLead;
      }
      return Line::kBody;
    case State::kPast:
      break;
  }
  return Line::kPast;
}

bool HasBlockOfSlot(std::string_view text, int slot) {
  FirstBlockOfSlot block(slot);
  ForEachLine(text, [&](std::string_view line, std::size_t, std::size_t) { block.Take(line); });
  return block.Found();
}

dos::Bytes WithoutSlot(const dos::Bytes& text, int slot) {
  dos::Bytes kept;
  kept.reserve(text.size());
  bool dropping = false;
  const std::size_t end =
      ForEachLine(AsText(text), [&](std::string_view line, std::size_t begin, std::size_t next) {
        // Each mark decides anew, so all blocks of the slot go, not just the first. A mark without
        // a digit gives -1, which ends the dropping for slots 0 to 9.
        if (const std::optional<int> marked = MarkedSlot(line)) dropping = *marked == slot;
        if (!dropping)
          kept.insert(kept.end(), text.begin() + static_cast<long>(begin),
                      text.begin() + static_cast<long>(next));
      });
  // The lines end at the Ctrl-Z, so the rest is copied here even when the last block was dropped.
  kept.insert(kept.end(), text.begin() + static_cast<long>(end), text.end());
  return kept;
}

}  // namespace formats
