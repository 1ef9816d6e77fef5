// The sysop message writer: a MessageHeader appended to an area's
// message.ctl and the text appended to a GTMSGS\ file, ten messages a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/bytes.h"
#include "formats/message.h"

namespace host {

// The record and its layout stand in formats/; the writer's callers know
// them by these names too.
using formats::MessageHeader;
using formats::MessageRecord;
namespace msghdr = formats::msghdr;
using formats::DecodeMessageHeader;
using formats::EncodeMessageHeader;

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

using formats::NeutralizeSlotMarks;

// (found, next message number); writes the not-found line when missing.
struct MessageCtlState {
  bool ok = false;
  std::int16_t nextNumber = 0;
};
MessageCtlState OpenMessageCtl(const std::string& areaDir);
using formats::MessageFileName;
using formats::MessageSlot;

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
