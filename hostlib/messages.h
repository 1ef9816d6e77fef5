// The sysop message writer: a MessageHeader appended to an area's
// message.ctl and the text appended to a GTMSGS\ file, ten messages a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/bytes.h"

namespace host {

// One 128-byte record of message.ctl.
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
inline constexpr std::size_t kTextWidth = 31;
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
static_assert(kTail + kTailWidth == kSize);
}  // namespace msghdr

using MessageRecord = std::array<std::uint8_t, msghdr::kSize>;
MessageRecord EncodeMessageHeader(const MessageHeader& h);
MessageHeader DecodeMessageHeader(const std::uint8_t* record);

// The rollback record of one message write, kept in the area directory
// from just before its text is appended until its header is forced: a
// writer stopped in between leaves it, and the next writer of the area cuts
// the text file back to the size it had, unless the header did land.
inline constexpr char kMessageJournalName[] = ".~GTMSGJ";
struct MessageJournal {
  std::int16_t number = 0;       // the message, and so its text file
  std::uint64_t textSize = 0;    // that file's size before the text
  std::uint64_t textLength = 0;  // the bytes of the text
  MessageRecord header{};        // the header that was to follow
};
namespace msgjournal {
inline constexpr std::size_t kMagic = 0;  // "GTJ1"
inline constexpr std::size_t kNumber = 4;
inline constexpr std::size_t kTextSize = 6;     // low and high 32 bits
inline constexpr std::size_t kTextLength = 14;  // low and high 32 bits
inline constexpr std::size_t kHeader = 22;
inline constexpr std::size_t kCheck = kHeader + msghdr::kSize;  // sum of the bytes before
inline constexpr std::size_t kSize = kCheck + 4;
}  // namespace msgjournal
dos::Bytes EncodeMessageJournal(const MessageJournal& j);
// Nothing for bytes that are no whole journal (a writer stopped while it
// wrote the journal, before any text).
std::optional<MessageJournal> DecodeMessageJournal(const dos::Bytes& bytes);

// A body line as it is stored: a CAN byte (0x18) that would begin a line
// with "SOM" becomes a blank, so that no text from outside reads as the
// mark of a slot to any reader.
std::string NeutralizeSlotMarks(std::string_view line);

// (found, next message number); writes the not-found line when missing.
struct MessageCtlState {
  bool ok = false;
  std::int16_t nextNumber = 0;
};
MessageCtlState OpenMessageCtl(const std::string& areaDir);
// The text file of message n and its slot: GTMSGS\00006.MES, slot 0.
std::string MessageFileName(std::int16_t number);
int MessageSlot(std::int16_t number);

bool SendSysopMessage(std::string_view from, std::string_view subject);
bool SendNetmailMessage(std::string_view from, std::string_view to, std::string_view subject,
                        std::int16_t net, std::int16_t node);
// The body of the open message: one line (CR LF added).
void MessageText(std::string_view line);
void EndMessage();
// True while a message text is open.
bool MessageOpen();
// The console box, a sysop message when asked and possible, exit code 1.
[[noreturn]] void ErrorBoxAndHalt(bool leaveMessage, std::string_view text);

}  // namespace host
