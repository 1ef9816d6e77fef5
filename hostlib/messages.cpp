#include "hostlib/messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace host {
namespace {

// One less than msghdr::kTextWidth, so a byte is left in the field after the longest text.
constexpr std::size_t kFieldText = 30;
constexpr char kStorePlace[] = "StoreMessage";
// The numbers a five-digit text file name and a slot digit can hold.
constexpr std::int64_t kLowestNumber = 1;
// The largest std::int16_t. Its text file is GTMSGS\03277.MES, slot 6.
constexpr std::int64_t kHighestNumber = 32767;
constexpr int kSlots = 10;

// S is not a hex digit, so the escape ends at 18 and the mark is four bytes: 0x18, S, O, M.
constexpr char kSomMark[] = "\x18SOM";
constexpr std::size_t kSomMarkLength = 4;

// A message between its start and EndMessage. The text is kept here and
// the message is stored whole at the end, so message.ctl is locked only
// for the few writes of one message, never across the caller's work.
struct PendingMessage {
  std::string areaDir;
  MessageHeader header;
  std::string body;
};
std::optional<PendingMessage> pending;

std::string Two(int v) { return PadNumber(v, 2); }

// The date and time are those of the message's start, not of its storing. The number stays 0 until
// WriteMessage sets it.
MessageHeader PrepareHeader(std::string_view from, std::string_view to, std::string_view subject,
                            std::int16_t net, std::int16_t node) {
  dos::DateTime now = dos::Now();
  MessageHeader h;
  h.from = std::string(from.substr(0, kFieldText));
  h.to = std::string(to.substr(0, kFieldText));
  h.subject = std::string(subject.substr(0, kFieldText));
  // The second + 100 and % 100 keep the result in 0..99 for a negative year too: -1 gives 99.
  h.date = Two(now.month) + "/" + Two(now.day) + "/" + Two(((now.year % 100) + 100) % 100);
  h.time = Two(now.hour) + ":" + Two(now.minute);
  // The header counts from 1 = Sunday, one above the clock's value.
  h.dayOfWeek = static_cast<std::uint8_t>(now.dayOfWeek + 1);
  h.destNet = net;
  h.destNode = node;
  return h;
}

// N0 + count, or run-time error 201 where no text file name or slot could
// hold it: such a message could never be read.
std::int16_t NextMessageNumber(std::int16_t n0, std::uint64_t count) {
  // Tested while still unsigned: a huge count could turn negative in the cast below and pass for a
  // small one.
  if (count > static_cast<std::uint64_t>(kHighestNumber - kLowestNumber + 1))
    dos::RuntimeError(dos::kRangeError, kStorePlace);
  // The first record's number plus the record count: 51 records starting at number 1 give 52. The
  // sum is made in 64 bits, so it cannot wrap before the range test.
  const std::int64_t next = static_cast<std::int64_t>(count) + n0;
  if (next < kLowestNumber || next > kHighestNumber)
    dos::RuntimeError(dos::kRangeError, kStorePlace);
  return static_cast<std::int16_t>(next);
}

// Where the texts that no reader is shown begin at the end of a text file:
// the blocks of slots without a header, and repeats of a slot (readers show
// its first block). A writer stopped between text and header leaves such a
// block; a new text appended after it would stay hidden behind it.
std::size_t ShownLength(const dos::Bytes& file, const std::array<bool, kSlots>& headed) {
  // A block starts at its mark; slot is -1 when no digit follows the mark.
  struct Block {
    std::size_t start;
    int slot;
  };
  std::vector<Block> blocks;
  // 0x1A is the DOS end-of-file mark; block marks behind it are not looked for.
  std::size_t end = 0;
  while (end < file.size() && file[end] != 0x1A) ++end;
  // Goes line by line, so a mark counts only at the start of a line. CR LF, a lone CR and a lone
  // LF each end one line.
  for (std::size_t pos = 0; pos < end;) {
    if (end - pos >= kSomMarkLength &&
        std::equal(kSomMark, kSomMark + kSomMarkLength, file.begin() + static_cast<long>(pos))) {
      const std::size_t at = pos + kSomMarkLength;
      const int slot = at < end && file[at] >= '0' && file[at] <= '9' ? file[at] - '0' : -1;
      blocks.push_back({pos, slot});
    }
    while (pos < end && file[pos] != '\r' && file[pos] != '\n') ++pos;
    if (pos < end && file[pos] == '\r') ++pos;
    if (pos < end && file[pos] == '\n') ++pos;
  }
  std::array<bool, kSlots> seen{};
  std::vector<bool> shown(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const int slot = blocks[i].slot;
    // A block without a slot digit stays not shown, so it can be cut from the end like the others.
    if (slot < 0) continue;
    shown[i] = headed[static_cast<std::size_t>(slot)] && !seen[static_cast<std::size_t>(slot)];
    seen[static_cast<std::size_t>(slot)] = true;
  }
  std::size_t keep = file.size();
  // Walks back from the last block and stops at the first one shown. With blocks 0, 1, 2 and
  // headers for 0 and 1, keep is the start of block 2. A hidden block in front of a shown one
  // stays, and a file without blocks is kept whole.
  for (std::size_t i = blocks.size(); i-- > 0 && !shown[i];) keep = blocks[i].start;
  return keep;
}

// The slots of one text file that headers of message.ctl point at.
std::array<bool, kSlots> HeadedSlots(const dos::Bytes& records, std::int16_t number) {
  std::array<bool, kSlots> headed{};
  const std::string file = MessageFileName(number);
  for (std::size_t off = 0; off + msghdr::kSize <= records.size(); off += msghdr::kSize) {
    const std::int16_t n = dos::GetI16(records.data() + off, msghdr::kNumber);
    // The test against kLowestNumber must come first: number 0 would give slot -1, outside the
    // array.
    if (n >= kLowestNumber && MessageFileName(n) == file)
      headed[static_cast<std::size_t>(MessageSlot(n))] = true;
  }
  return headed;
}

// The text first, forced to the disk, then its header: no stop leaves a
// header without its text, and a failure cuts both files back.
void WriteMessage(PendingMessage& m) {
  const std::string ctlPath = m.areaDir + "message.ctl";
  // Held until the function returns. Taken before the size is read, so two nodes storing at once
  // cannot work out the same number.
  dos::FileLock lock(ctlPath, kStorePlace);
  dos::RecordFile index(ctlPath, dos::RecordFile::Mode::ReadWrite, kStorePlace);
  // A broken piece at the end is not counted, and the new header is written over it: 300 bytes
  // count as 2 records, and the header goes to offset 256.
  const std::uint64_t count = index.Size() / msghdr::kSize;
  // The numbering starts from the first record, so an empty message.ctl cannot take a message.
  if (count == 0) dos::RuntimeError(dos::kReadPastEnd, kStorePlace);
  dos::Bytes records(static_cast<std::size_t>(count * msghdr::kSize));
  index.ReadAt(0, records.data(), records.size());
  m.header.number = NextMessageNumber(dos::GetI16(records.data(), msghdr::kNumber), count);

  const std::string textPath = m.areaDir + MessageFileName(m.header.number);
  dos::AppendFile text(textPath, kStorePlace);
  // keep is both the place where the new text begins and the length to go back to on a failure.
  const std::size_t keep =
      ShownLength(dos::ReadFileBytes(textPath, kStorePlace), HeadedSlots(records, m.header.number));
  if (keep < text.Size() && !text.CutBack(keep)) dos::RuntimeError(dos::kWriteFailure, kStorePlace);
  bool headerStarted = false;
  try {
    // The block opens with the mark and slot digit that ShownLength looks for, then a line of two
    // blanks, then the body.
    text.Write("\x18SOM" + std::to_string(MessageSlot(m.header.number)) + "\r\n  \r\n" + m.body);
    text.Sync();
    const MessageRecord record = EncodeMessageHeader(m.header);
    // Set before the write, as a write that fails may already have put part of the record into the
    // file.
    headerStarted = true;
    index.WriteAt(count * msghdr::kSize, record.data(), record.size());
    index.Sync();
  } catch (const dos::RunError&) {
    // Back to the whole records counted at the start. Before the header is begun message.ctl is
    // unchanged and needs no cut.
    if (headerStarted) index.CutBack(count * msghdr::kSize);
    text.CutBack(keep);
    throw;
  }
  index.Close();
  text.Close();
}

// False means that message.ctl is missing and no message was opened. Other failures end in a
// run-time error.
bool StoreMessage(const std::string& areaDir, const MessageHeader& header) {
  if (pending) EndMessage();
  MessageCtlState ctl = OpenMessageCtl(areaDir);
  if (!ctl.ok) return false;
  // A text file that cannot be opened or created stops the message here,
  // before the caller goes on to its text.
  dos::AppendFile(areaDir + MessageFileName(ctl.nextNumber), kStorePlace).Close();
  // ctl.nextNumber is not kept: it was read without the lock and may be out of date by EndMessage.
  pending = PendingMessage{areaDir, header, {}};
  return true;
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
  // The width is 8, just the length of MM/DD/YY; the zero at kDateEnd closes the text. The time is
  // laid out the same way with 5 characters.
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

// The record must hold all 128 bytes. The fixed bytes are not checked.
MessageHeader DecodeMessageHeader(const std::uint8_t* p) {
  using namespace msghdr;
  auto text = [&](std::size_t off, std::size_t width) {
    std::string s;
    // Ends at a zero byte or at the field's width, so a field filled to its last byte is not read
    // past.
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

MessageCtlState OpenMessageCtl(const std::string& areaDir) {
  MessageCtlState state;
  std::string file = areaDir + "message.ctl";
  if (!FileExists(file)) {
    dos::WriteLn(areaDir + "message.ctl not found ");
    return state;
  }
  dos::RecordFile index(file, dos::RecordFile::Mode::ReadWrite, "OpenMessageCtl");
  std::uint8_t first[msghdr::kSize];
  index.ReadAt(0, first, sizeof first);
  std::int16_t n0 = dos::GetI16(first, msghdr::kNumber);
  std::uint64_t count = index.Size() / msghdr::kSize;
  index.Close();
  // ok tells only that the file was there; a next number out of range is a run-time error from
  // NextMessageNumber.
  state.ok = true;
  state.nextNumber = NextMessageNumber(n0, count);
  return state;
}

// Ten numbers share a file: 1 to 10 give 00001, 11 gives 00002. The number must be at least 1.
std::string MessageFileName(std::int16_t number) {
  return "GTMSGS\\" + PadNumber((number - 1) / 10 + 1, 5) + ".MES";
}

int MessageSlot(std::int16_t number) { return (number - 1) % 10; }

bool SendSysopMessage(std::string_view from, std::string_view subject) {
  const HostConfig& h = Host();
  // No path for sysop messages: false, with nothing written to the console.
  if (!h.sysopMsgFound) return false;
  return StoreMessage(h.sysopMsgPath, PrepareHeader(from, h.sysopName, subject, 0, 0));
}

bool SendNetmailMessage(std::string_view from, std::string_view to, std::string_view subject,
                        std::int16_t net, std::int16_t node) {
  return StoreMessage(Host().netMailPath, PrepareHeader(from, to, subject, net, node));
}

void MessageText(std::string_view line) {
  if (!pending) dos::RuntimeError(dos::kFileNotOpen, "MessageText");
  pending->body.append(line);
  pending->body.append("\r\n");
}

void EndMessage() {
  if (!pending) return;
  // Taken out and cleared before the write, so a write that fails leaves no message open and is
  // not tried again by a later EndMessage.
  PendingMessage m = std::move(*pending);
  pending.reset();
  WriteMessage(m);
}

bool MessageOpen() { return pending.has_value(); }

void ErrorBoxAndHalt(bool leaveMessage, std::string_view text) {
  dos::WriteLn();
  dos::WriteLn(" ******************* ERROR *****************");
  dos::WriteLn("         No report sent/data taken ");
  dos::WriteLn("  please fix this so the program can run ");
  dos::WriteLn(" *******************************************");
  dos::WriteLn();
  HostConfig& h = Host();
  if (leaveMessage && h.sysopMsgFound) {
    // StoreMessage joins the directory and message.ctl as they stand, so the path must end with a
    // backslash. The change stays in Host().
    if (h.sysopMsgPath.empty() || h.sysopMsgPath.back() != '\\') h.sysopMsgPath += '\\';
    // When message.ctl is missing this is false, and the halt with exit code 1 follows all the
    // same.
    if (SendSysopMessage("linkstat.exe", "Routing Report")) {
      MessageText("  ");
      MessageText(" there has been an error running linkstat.exe ");
      MessageText(" this error is keeping the program from running properly");
      MessageText("  ");
      MessageText(" the error found was : ");
      MessageText("");
      MessageText(text);
      MessageText("  ");
      MessageText(" if you need help please let me know ");
      MessageText("  ");
      MessageText(" write to the author by netmail, or ask in the sysop echo ");
      EndMessage();
    }
  }
  dos::Halt(1);
}

}  // namespace host
