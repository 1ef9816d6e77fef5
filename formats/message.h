// The message base's record and text: the 128-byte header of message.ctl
// and the mark that opens each message's block in a GTMSGS\ text file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/bytes.h"

namespace formats {

// One record of message.ctl.
struct MessageHeader {
  std::int16_t number = 0;
  std::string from, to, subject;  // stored as their first 30 characters
  std::string date;               // MM/DD/YY
  std::int16_t destNet = 0;
  std::string time;            // HH:MM
  std::uint8_t dayOfWeek = 1;  // 1 = Sunday .. 7 = Saturday
  std::int16_t destNode = 0;
};

namespace msghdr {
inline constexpr std::size_t kFixed0 = 0;
inline constexpr std::size_t kNumber = 1;
inline constexpr std::size_t kFrom = 3;
inline constexpr std::size_t kTo = 34;
inline constexpr std::size_t kSubject = 65;
inline constexpr std::size_t kTextWidth = 31;  // 30 characters and a NUL at least
inline constexpr std::size_t kDate = 96;
inline constexpr std::size_t kDateEnd = 104;
inline constexpr std::size_t kDestNet = 105;
inline constexpr std::size_t kTime = 107;
inline constexpr std::size_t kTimeEnd = 112;
inline constexpr std::size_t kDayOfWeek = 113;
inline constexpr std::size_t kFixed114 = 114;
inline constexpr std::size_t kFixed115 = 115;
inline constexpr std::size_t kDestNode = 116;
inline constexpr std::size_t kFixedOne = 118;
inline constexpr std::size_t kFixed119 = 119;
inline constexpr std::size_t kTail = 120;
inline constexpr std::size_t kTailWidth = 8;
inline constexpr std::size_t kSize = 128;
static_assert(kFrom + kTextWidth == kTo && kTo + kTextWidth == kSubject &&
              kSubject + kTextWidth == kDate);
static_assert(kTail + kTailWidth == kSize);
}  // namespace msghdr

using MessageRecord = std::array<std::uint8_t, msghdr::kSize>;
// Texts longer than 30 characters are cut; the host's fixed bytes are set.
MessageRecord EncodeMessageHeader(const MessageHeader& h);
MessageHeader DecodeMessageHeader(const std::uint8_t* record);

// Message n's text is in the text file of number (n - 1) div 10 + 1, in
// slot (n - 1) mod 10: GTMSGS\00006.MES, slot 0 for message 51.
std::string MessageFileName(std::int16_t number);
int MessageSlot(std::int16_t number);

// A text file holds the blocks of up to ten messages. A block opens with a
// line that begins with the mark, CAN and "SOM", then the slot digit, and
// runs to the next line that begins with the mark or to the end of the text
// (the first Ctrl-Z). Lines end at CR, LF or CR LF. Readers show the first
// block of a slot; the writer's second line, "  ", is no part of the body.
inline constexpr char kSlotMark[] = "\x18SOM";
inline constexpr std::size_t kSlotMarkLength = 4;
inline constexpr int kSlots = 10;
inline constexpr char kLeadLine[] = "  ";

// The first line of a block of the slot, without its line end.
std::string SlotMarkLine(int slot);
// For a line that begins with the mark, the slot of the block it opens, or
// -1 where no digit follows (it still ends the block before); nothing for a
// line without the mark.
std::optional<int> MarkedSlot(std::string_view line);
// A line as it is stored in a body: a CAN that would begin a line with
// "SOM" becomes a blank, so that no text from outside opens a block.
std::string NeutralizeSlotMarks(std::string_view line);

// Takes the lines of one text file in turn and says where each stands
// against the first block of one slot.
class FirstBlockOfSlot {
 public:
  enum class Line { kOutside, kMark, kLead, kBody, kPast };
  explicit FirstBlockOfSlot(int slot) : slot_(slot) {}
  Line Take(std::string_view line);
  bool Found() const { return state_ != State::kSeeking; }

 private:
  enum class State { kSeeking, kAfterMark, kInBody, kPast };
  int slot_;
  State state_ = State::kSeeking;
};

// True when the text holds a block of the slot.
bool HasBlockOfSlot(std::string_view text, int slot);
// The text without any block of the slot; every other byte, the Ctrl-Z
// and what follows it included, stays.
dos::Bytes WithoutSlot(const dos::Bytes& text, int slot);

}  // namespace formats
