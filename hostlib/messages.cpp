#include "hostlib/messages.h"

#include <memory>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace host {
namespace {

constexpr std::size_t kFieldText = 30;

// The text of the message being written; one message at a time.
std::unique_ptr<dos::AppendFile> openText;

std::string Two(int v) { return PadNumber(v, 2); }

MessageHeader PrepareHeader(std::string_view from, std::string_view to, std::string_view subject,
                            std::int16_t net, std::int16_t node) {
  dos::DateTime now = dos::Now();
  MessageHeader h;
  h.from = std::string(from.substr(0, kFieldText));
  h.to = std::string(to.substr(0, kFieldText));
  h.subject = std::string(subject.substr(0, kFieldText));
  h.date = Two(now.month) + "/" + Two(now.day) + "/" + Two(((now.year % 100) + 100) % 100);
  h.time = Two(now.hour) + ":" + Two(now.minute);
  h.dayOfWeek = static_cast<std::uint8_t>(now.dayOfWeek + 1);
  h.destNet = net;
  h.destNode = node;
  return h;
}

bool StoreMessage(const std::string& areaDir, MessageHeader header) {
  MessageCtlState ctl = OpenMessageCtl(areaDir);
  if (!ctl.ok) return false;
  header.number = ctl.nextNumber;
  // The text file first: one that cannot be opened or created must leave
  // message.ctl as it was.
  auto text = std::make_unique<dos::AppendFile>(areaDir + MessageFileName(header.number),
                                                "StoreMessage");
  dos::RecordFile index(areaDir + "message.ctl", dos::RecordFile::Mode::ReadWrite, "StoreMessage");
  std::uint64_t count = index.Size() / msghdr::kSize;
  MessageRecord record = EncodeMessageHeader(header);
  index.WriteAt(count * msghdr::kSize, record.data(), record.size());
  index.Close();
  std::string som = "\x18SOM" + std::to_string(MessageSlot(header.number));
  text->WriteLine(som);
  text->WriteLine("  ");
  openText = std::move(text);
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
  state.ok = true;
  state.nextNumber = static_cast<std::int16_t>(static_cast<std::int64_t>(count) + n0);
  return state;
}

std::string MessageFileName(std::int16_t number) {
  return "GTMSGS\\" + PadNumber((number - 1) / 10 + 1, 5) + ".MES";
}

int MessageSlot(std::int16_t number) { return (number - 1) % 10; }

bool SendSysopMessage(std::string_view from, std::string_view subject) {
  const HostConfig& h = Host();
  if (!h.sysopMsgFound) return false;
  return StoreMessage(h.sysopMsgPath, PrepareHeader(from, h.sysopName, subject, 0, 0));
}

bool SendNetmailMessage(std::string_view from, std::string_view to, std::string_view subject,
                        std::int16_t net, std::int16_t node) {
  return StoreMessage(Host().netMailPath, PrepareHeader(from, to, subject, net, node));
}

void MessageText(std::string_view line) {
  if (!openText) dos::RuntimeError(dos::kFileNotOpen, "MessageText");
  openText->WriteLine(line);
}

void EndMessage() {
  if (!openText) return;
  auto text = std::move(openText);
  text->Close();
}

bool MessageOpen() { return openText != nullptr; }

void ErrorBoxAndHalt(bool leaveMessage, std::string_view text) {
  dos::WriteLn();
  dos::WriteLn(" ******************* ERROR *****************");
  dos::WriteLn("         No report sent/data taken ");
  dos::WriteLn("  please fix this so the program can run ");
  dos::WriteLn(" *******************************************");
  dos::WriteLn();
  HostConfig& h = Host();
  if (leaveMessage && h.sysopMsgFound) {
    if (h.sysopMsgPath.empty() || h.sysopMsgPath.back() != '\\') h.sysopMsgPath += '\\';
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
