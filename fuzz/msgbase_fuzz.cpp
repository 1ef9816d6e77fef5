// A message area as msglist lists it: message.ctl records, and the text
// files of the first and the last record's messages. A sound area then
// takes a sysop message through the writer, and the listing shows it as the
// last message with its subject and every line of its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/bytes.h"
#include "dos/testing/fakes.h"
#include "formats/message.h"
#include "fuzz/support.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"
#include "msglist/msglist.h"

namespace {

// The text file (below the area) of the record at a byte offset.
std::string TextFileOf(const std::string& ctl, std::size_t offset) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(ctl.data()) + offset;
  const formats::MessageHeader h = formats::DecodeMessageHeader(p);
  std::string name = host::MessageFileName(h.number);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// Input bytes as letters, so that what is written is what a listing shows.
std::string Letters(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < bytes.size() && text.size() < count; ++i)
    text += static_cast<char>('a' + static_cast<unsigned char>(bytes[i]) % 26);
  return text;
}

// True when a header of message.ctl already points at the text file and
// slot of the number the writer takes next (the first record's number plus
// the count): the host numbered two messages alike there, and that slot
// keeps the host's text, which readers show first.
bool NextSlotHeaded(const std::string& ctl) {
  const std::size_t records = ctl.size() / formats::msghdr::kSize;
  if (records == 0) return false;
  const auto number = [&ctl](std::size_t i) {
    return formats::DecodeMessageHeader(reinterpret_cast<const std::uint8_t*>(ctl.data()) +
                                        i * formats::msghdr::kSize)
        .number;
  };
  const long next = static_cast<long>(number(0)) + static_cast<long>(records);
  if (next < 1 || next > 32767) return false;
  const auto n = static_cast<std::int16_t>(next);
  for (std::size_t i = 0; i < records; ++i) {
    const std::int16_t h = number(i);
    if (h >= 1 && host::MessageFileName(h) == host::MessageFileName(n) &&
        formats::MessageSlot(h) == formats::MessageSlot(n))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 3);
  const std::string& ctl = parts[0];
  fuzz::WriteStandardHost(board);
  board.Write('C', "GT/MSGS/message.ctl", ctl);
  board.MakeDir('C', "GT/MSGS/GTMSGS");
  const std::size_t records = ctl.size() / formats::msghdr::kSize;
  if (records > 0) {
    board.Write('C', "GT/MSGS/" + TextFileOf(ctl, 0), parts[1]);
    if (records > 1)
      board.Write('C', "GT/MSGS/" + TextFileOf(ctl, (records - 1) * formats::msghdr::kSize), parts[2]);
  }
  int listed = -1;
  {
    dos::testing::FakeConsole console;
    fuzz::Guarded([&listed] { listed = msglist::ListArea("C:\\GT\\MSGS\\"); });
  }
  // A text whose last line has no line end takes the next slot's mark in
  // that line, a Ctrl-Z before its last 128 bytes ends it for every
  // reader, and a slot the host's own header already points at keeps the
  // host's text first: where no reader sees a new message, the writer's
  // known limits, left out.
  for (const std::string* text : {&parts[1], &parts[2]})
    if ((!text->empty() && text->back() != '\n') || text->find('\x1a') != std::string::npos)
      return 0;
  if (listed != 0 || NextSlotHeaded(ctl)) return 0;

  const std::string subject = Letters(parts[2], 0, 30);
  std::vector<std::string> body;
  for (std::size_t i = 0; i < 4 && i * 20 < parts[1].size(); ++i)
    body.push_back(Letters(parts[1], i * 20, 20));
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  bool sent = false;
  {
    dos::testing::FakeConsole console;
    fuzz::Guarded([&] {
      host::LoadHostConfig();
      if (!host::SendSysopMessage("Fuzz", subject)) return;
      for (const std::string& line : body) host::MessageText(line);
      host::EndMessage();
      sent = true;
    });
  }
  if (!sent) return 0;
  dos::testing::FakeConsole console;
  fuzz::Guarded([&listed] { listed = msglist::ListArea("C:\\GT\\MSGS\\"); });
  // The new message follows every other one.
  std::size_t at = console.output.rfind("Fuzz");
  if (listed != 0 || at == std::string::npos) std::abort();
  at = console.output.find(subject, at);
  if (at == std::string::npos) std::abort();
  for (const std::string& line : body) {
    at = console.output.find(line, at);
    if (at == std::string::npos) std::abort();
  }
  return 0;
}
