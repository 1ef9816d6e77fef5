/*
 * Prints a message area to the console, one message after the other. Run passes its single
 * argument to ListArea, which reads message.ctl record by record in file order; ListMessage prints
 * each decoded header, and ListText streams the body through ReadMessageText. Damage comes back up
 * as false and only changes the exit code, so the listing goes on past a message without text.
 */
#include "msglist/msglist.h"

#include <cstdint>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "formats/message.h"
#include "hostlib/helpers.h"
#include "msglist/msgtext.h"

namespace msglist {

namespace {

constexpr int kUsage = 1;
constexpr int kNoMessageCtl = 2;
// Listed to its end, but a record or a text is missing or broken.
constexpr int kDamaged = 10;

std::string NetNodeText(int net, int node) {
  return host::PadNumber(net, 3) + "/" + host::PadNumber(node, 3);
}

// False when the text is missing.
bool ListText(const std::string& areaDir, std::int16_t number) {
  dos::WriteLn("  Text:");
  // Checked first, so that the file name and slot are worked out only from numbers of 1 and up.
  if (number < 1) {
    dos::WriteLn("    (no text: the message number is not valid)");
    return false;
  }
  const std::string fileName = formats::MessageFileName(number);
  // Body lines are printed while the file is being read, before the result is known. An empty line
  // gets no indent.
  const TextFound found = ReadMessageText(
      areaDir + fileName, formats::MessageSlot(number), [](const std::string& line) {
        dos::WriteLn(line.empty() ? std::string() : "    " + Printable(line));
      });
  if (found == TextFound::kNoFile) dos::WriteLn("    (text file " + fileName + " not found)");
  if (found == TextFound::kNoSlot) dos::WriteLn("    (no text in " + fileName + ")");
  // A slot with an empty body still counts as whole.
  return found != TextFound::kNoFile && found != TextFound::kNoSlot;
}

// False when the message is damaged.
bool ListMessage(const std::string& areaDir, const formats::MessageRecord& record) {
  const formats::MessageHeader h = formats::DecodeMessageHeader(record.data());
  dos::WriteLn("Message " + std::to_string(h.number));
  dos::WriteLn("  From:     " + Printable(h.from));
  dos::WriteLn("  To:       " + Printable(h.to));
  dos::WriteLn("  Subject:  " + Printable(h.subject));
  dos::WriteLn("  Date:     " + Printable(h.date) + " " + Printable(h.time));
  dos::WriteLn("  Net/node: " + NetNodeText(h.destNet, h.destNode));
  // Held until the blank line is out, so damaged messages are separated from the next one too.
  const bool whole = ListText(areaDir, h.number);
  dos::WriteLn();
  return whole;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, 0xE9 would be negative and turn into a dot; as unsigned it is 233 and
    // stays. Tabs stay too, while ESC (0x1B) becomes a dot.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) c = '.';
  }
  return shown;
}

int ListArea(std::string_view area) {
  std::string areaDir(area);
  // The empty test must come first, as back() needs a character. "C:\GT" gains a backslash,
  // "C:/GT/" stays, and an empty area becomes "\".
  if (areaDir.empty() || (areaDir.back() != '\\' && areaDir.back() != '/')) areaDir += '\\';
  const std::string ctlPath = areaDir + "message.ctl";
  const dos::ResolvedPath ctl = dos::ResolvePath(ctlPath);
  if (ctl.error != 0 || !ctl.exists || ctl.isDirectory) {
    dos::WriteLn("msglist: " + ctlPath + " not found");
    return kNoMessageCtl;
  }

  dos::WriteLn("Message area " + areaDir);
  dos::WriteLn();
  dos::RecordFile file(ctlPath, dos::RecordFile::Mode::ReadOnly, "ListArea");
  const std::uint64_t size = file.Size();
  // Division drops an incomplete last record, which is reported after the loop. An empty file
  // gives 0 messages and exit code 0.
  const std::uint64_t count = size / formats::msghdr::kSize;
  formats::MessageRecord record{};
  bool damaged = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    file.ReadAt(i * formats::msghdr::kSize, record.data(), record.size());
    if (!ListMessage(areaDir, record)) damaged = true;
  }
  file.Close();

  if (const std::uint64_t rest = size % formats::msghdr::kSize; rest != 0) {
    dos::WriteLn("message.ctl ends with " + std::to_string(rest) +
                 " bytes that are not a whole record");
    damaged = true;
  }
  dos::WriteLn(count == 1 ? std::string("1 message") : std::to_string(count) + " messages");
  return damaged ? kDamaged : 0;
}

void WriteUsage() {
  dos::WriteLn("usage: msglist AREA");
  dos::WriteLn("  lists every message of a host message area, for example:");
  dos::WriteLn("  msglist C:\\GT\\MSGS\\");
}

int Run(const std::vector<std::string>& args) {
  // Both no words and two or more end here with code 1.
  if (args.size() != 1) {
    WriteUsage();
    return kUsage;
  }
  return ListArea(args[0]);
}

}  // namespace msglist
