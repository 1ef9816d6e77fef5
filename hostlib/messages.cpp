#include "hostlib/messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/hiddenfile.h"
#include "dos/lock.h"
#include "dos/main.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace host {
namespace {

constexpr std::size_t kFieldText = msghdr::kTextWidth - 1;
constexpr char kStorePlace[] = "StoreMessage";
// The numbers a five-digit text file name and a slot digit can hold.
constexpr std::int64_t kLowestNumber = 1;
constexpr std::int64_t kHighestNumber = 32767;
constexpr int kSlots = formats::kSlots;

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

// Takes the blocks of the new message's slot out of its text file, by a
// whole-file rewrite, so that a stop leaves the file old or new.
void DropBlocksOfSlot(const std::string& textPath, int slot) {
  if (!dos::PathExists(textPath)) return;
  const dos::Bytes file = dos::ReadFileBytes(textPath, kStorePlace);
  // Readers show the first block of a slot, so any such block left before
  // the new text (the host's text of a message it removed from
  // message.ctl, a text of an earlier writer stopped before its header)
  // would be shown in the new message's place; no other message can own
  // it, as each number has its own file and slot.
  const dos::Bytes kept = formats::WithoutSlot(file, slot);
  if (kept.size() == file.size()) return;
  dos::FileRewrite rewrite(textPath, kStorePlace);
  rewrite.Write(kept);
  rewrite.Commit();
}

bool HeaderLanded(const dos::Bytes& records, const MessageRecord& header) {
  for (std::size_t off = 0; off + msghdr::kSize <= records.size(); off += msghdr::kSize)
    if (std::equal(header.begin(), header.end(), records.begin() + static_cast<long>(off)))
      return true;
  return false;
}

// A writer stopped between its journal and its header left the journal:
// its text, if it still ends the file, is cut away, so that only bytes this
// writer wrote go. A text that someone appended after is left for the slot
// rule of the message that takes that number next.
// True when the file's last byte is not a line end (CR or LF).
bool EndsInsideALine(const std::string& path, std::uint64_t size) {
  if (size == 0) return false;
  dos::RecordFile file(path, dos::RecordFile::Mode::ReadOnly, kStorePlace);
  std::uint8_t last = 0;
  file.ReadAt(size - 1, &last, 1);
  file.Close();
  return last != '\n' && last != '\r';
}

void RollBackStoppedWriter(const std::string& areaDir, const dos::Bytes& records) {
  const auto bytes =
      dos::ReadHiddenFile(areaDir, kMessageJournalName, msgjournal::kSize + 1, kStorePlace);
  if (!bytes) return;
  const std::optional<MessageJournal> j = DecodeMessageJournal(*bytes);
  if (j && j->number >= kLowestNumber && !HeaderLanded(records, j->header)) {
    const std::string textPath = areaDir + MessageFileName(j->number);
    if (dos::PathExists(textPath)) {
      dos::RecordFile text(textPath, dos::RecordFile::Mode::ReadWrite, kStorePlace);
      const std::uint64_t size = text.Size();
      if (size > j->textSize && size - j->textSize <= j->textLength && !text.CutBack(j->textSize))
        dos::RuntimeError(dos::kWriteFailure, kStorePlace);
      text.Close();
    }
  }
  dos::RemoveHiddenFile(areaDir, kMessageJournalName, kStorePlace);
}

// The journal goes once the header stands; one left over is removed by the
// next writer, so a failure here does not undo a stored message.
void RemoveJournal(const std::string& areaDir) noexcept {
  try {
    dos::RemoveHiddenFile(areaDir, kMessageJournalName, kStorePlace);
  } catch (const dos::RunError&) {
  }
}

// Cuts a file back by its name, whether or not it is still open here.
bool CutBackFile(const std::string& path, std::uint64_t size) noexcept {
  try {
    dos::RecordFile file(path, dos::RecordFile::Mode::ReadWrite, kStorePlace);
    const bool ok = file.Size() <= size || file.CutBack(size);
    file.Close();
    return ok;
  } catch (const dos::RunError&) {
    return false;
  }
}

// The journal first, then the text, forced to the disk and closed, then its
// header: no stop leaves a header without its text, a stopped writer's text
// is undone by the next writer, and a failure cuts both files back.
void WriteMessage(PendingMessage& m) {
  const std::string ctlPath = m.areaDir + "message.ctl";
  dos::FileLock lock(ctlPath, kStorePlace);
  dos::RecordFile index(ctlPath, dos::RecordFile::Mode::ReadWrite, kStorePlace);
  const std::uint64_t count = index.Size() / msghdr::kSize;
  if (count == 0) dos::RuntimeError(dos::kReadPastEnd, kStorePlace);
  dos::Bytes records(static_cast<std::size_t>(count * msghdr::kSize));
  index.ReadAt(0, records.data(), records.size());
  m.header.number = NextMessageNumber(dos::GetI16(records.data(), msghdr::kNumber), count);
  RollBackStoppedWriter(m.areaDir, records);

  const std::string textPath = m.areaDir + MessageFileName(m.header.number);
  const int slot = MessageSlot(m.header.number);
  // A slot a header points at keeps its text, even where the host numbered
  // two messages alike.
  if (!HeadedSlots(records, m.header.number)[static_cast<std::size_t>(slot)])
    DropBlocksOfSlot(textPath, slot);
  dos::AppendFile text(textPath, kStorePlace);
  const std::uint64_t keep = text.Size();
  // A host text whose last line has no line end would take the new mark
  // into that line, where no reader sees it: the line is ended first.
  const std::string lineEnd = EndsInsideALine(textPath, keep) ? "\r\n" : "";
  const std::string bytes = lineEnd + formats::SlotMarkLine(slot) + "\r\n" + formats::kLeadLine +
                            "\r\n" + m.body;
  const MessageRecord record = EncodeMessageHeader(m.header);
  dos::WriteHiddenFile(m.areaDir, kMessageJournalName,
                       EncodeMessageJournal({m.header.number, keep, bytes.size(), record}),
                       kStorePlace);
  bool headerStarted = false;
  try {
    text.Write(bytes);
    text.Sync();
    text.Close();
    headerStarted = true;
    index.WriteAt(count * msghdr::kSize, record.data(), record.size());
    index.Sync();
    index.Close();
  } catch (const dos::RunError&) {
    const bool undone = (!headerStarted || CutBackFile(ctlPath, count * msghdr::kSize)) &&
                        CutBackFile(textPath, keep);
    if (undone) RemoveJournal(m.areaDir);
    throw;
  }
  RemoveJournal(m.areaDir);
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

namespace {
constexpr char kJournalMagic[] = "GTJ1";
constexpr std::size_t kJournalMagicLength = 4;

std::uint32_t SumOf(const std::uint8_t* p, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum = sum * 31 + p[i];
  return sum;
}
void PutU64(std::uint8_t* p, std::size_t off, std::uint64_t v) {
  dos::PutU32(p, off, static_cast<std::uint32_t>(v));
  dos::PutU32(p, off + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t GetU64(const std::uint8_t* p, std::size_t off) {
  return dos::GetU32(p, off) | static_cast<std::uint64_t>(dos::GetU32(p, off + 4)) << 32;
}
}  // namespace

dos::Bytes EncodeMessageJournal(const MessageJournal& j) {
  using namespace msgjournal;
  dos::Bytes b(kSize);
  std::uint8_t* p = b.data();
  std::copy(kJournalMagic, kJournalMagic + kJournalMagicLength, p + kMagic);
  dos::PutI16(p, kNumber, j.number);
  PutU64(p, kTextSize, j.textSize);
  PutU64(p, kTextLength, j.textLength);
  std::copy(j.header.begin(), j.header.end(), p + kHeader);
  dos::PutU32(p, kCheck, SumOf(p, kCheck));
  return b;
}

std::optional<MessageJournal> DecodeMessageJournal(const dos::Bytes& bytes) {
  using namespace msgjournal;
  if (bytes.size() != kSize) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  if (!std::equal(kJournalMagic, kJournalMagic + kJournalMagicLength, p + kMagic) ||
      dos::GetU32(p, kCheck) != SumOf(p, kCheck))
    return std::nullopt;
  MessageJournal j;
  j.number = dos::GetI16(p, kNumber);
  j.textSize = GetU64(p, kTextSize);
  j.textLength = GetU64(p, kTextLength);
  std::copy(p + kHeader, p + kCheck, j.header.begin());
  return j;
}

MessageCtlState OpenMessageCtl(const std::string& areaDir) {
  MessageCtlState state;
  std::string file = areaDir + "message.ctl";
  if (!FileExists(file)) {
    dos::WriteLn(areaDir + "message.ctl not found ");
    const dos::ResolvedPath dir = dos::ResolvePath(areaDir);
    if (dir.error == 0 && !(dir.exists && dir.isDirectory))
      dos::NoteStopCause(areaDir + " (" + dir.linuxPath +
                         ") is no folder: the message area's folder, named in gt.cnf or "
                         "gtmdir.bbs, must exist");
    else if (dir.error == 0)
      dos::NoteStopCause(file + " (" + dos::ResolvePath(file).linuxPath +
                         ") not found: the host makes it when it sets up the area");
    return state;
  }
  dos::RecordFile index(file, dos::RecordFile::Mode::ReadWrite, "OpenMessageCtl");
  std::uint8_t first[msghdr::kSize];
  index.ReadAt(0, first, sizeof first);
  std::int16_t n0 = dos::GetI16(first, msghdr::kNumber);
  std::uint64_t count = index.Size() / msghdr::kSize;
  index.Close();
  state.ok = true;
  state.nextNumber = NextMessageNumber(n0, count);
  return state;
}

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
  pending->body.append(NeutralizeSlotMarks(line));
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
