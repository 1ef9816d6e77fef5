// A message area as msglist lists it: message.ctl records, and the text
// files of the first and the last record's messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/bytes.h"
#include "dos/testing/fakes.h"
#include "fuzz/support.h"
#include "hostlib/messages.h"
#include "msglist/msglist.h"

namespace {

// The text file (below the area) of the record at a byte offset.
std::string TextFileOf(const std::string& ctl, std::size_t offset) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(ctl.data()) + offset;
  const host::MessageHeader h = host::DecodeMessageHeader(p);
  std::string name = host::MessageFileName(h.number);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 3);
  const std::string& ctl = parts[0];
  board.Write('C', "GT/MSGS/message.ctl", ctl);
  board.MakeDir('C', "GT/MSGS/GTMSGS");
  const std::size_t records = ctl.size() / host::msghdr::kSize;
  if (records > 0) {
    board.Write('C', "GT/MSGS/" + TextFileOf(ctl, 0), parts[1]);
    if (records > 1)
      board.Write('C', "GT/MSGS/" + TextFileOf(ctl, (records - 1) * host::msghdr::kSize), parts[2]);
  }
  dos::testing::FakeConsole console;
  fuzz::Guarded([] { msglist::ListArea("C:\\GT\\MSGS\\"); });
  return 0;
}
