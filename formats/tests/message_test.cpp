// The message header's bytes and the one rule for a slot's block.
#include "formats/message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the full record, zero bytes included, so that a comparison covers the gaps between fields
// too.
std::string Bytes(const formats::MessageRecord& r) { return std::string(r.begin(), r.end()); }

// Whole records are compared, so a field that spills over its neighbour or leaves a stray byte
// fails the case as well as a wrong value does.
TEST(MessageHeader, BytesOfKnownHeaders) {
  struct Case {
    const char* name;
    formats::MessageHeader header;
    std::string bytes;  // the whole record
  };
  // Builds the expected record from zeros and lays each part over it at its offset, with the size
  // unchanged. Byte 118 is 1 in all cases, whatever the header holds. Parts with a zero byte in
  // them need an explicit length, as the low and high byte of number 51 do.
  auto record = [](std::initializer_list<std::pair<std::size_t, std::string>> parts) {
    std::string r(formats::msghdr::kSize, '\0');
    r[118] = 1;
    for (const auto& [off, text] : parts) r.replace(off, text.size(), text);
    return r;
  };
  // In the last case 40 letters go in and 30 come out: they fill bytes 3 to 32, byte 33 stays NUL,
  // and the next text starts at 34.
  const Case cases[] = {
      {"sysop",
       {51, "Linkstat.exe ", "Sysop Name", "Routing Report", "01/05/05", 0, "09:07", 1, 0},
       record({{1, std::string("\x33\x00", 2)},
               {3, "Linkstat.exe "},
               {34, "Sysop Name"},
               {65, "Routing Report"},
               {96, "01/05/05"},
               {107, "09:07"},
               {113, "\x01"}})},
      {"netmail to 12/45",
       {-2, "a", "b", "c", "12/31/99", 12, "23:59", 7, 45},
       record({{1, "\xFE\xFF"},
               {3, "a"},
               {34, "b"},
               {65, "c"},
               {96, "12/31/99"},
               {105, std::string("\x0C\x00", 2)},
               {107, "23:59"},
               {113, "\x07"},
               {116, std::string("\x2D\x00", 2)}})},
      {"texts cut to 30 with one NUL after",
       {1, std::string(40, 'f'), std::string(31, 't'), std::string(30, 's'), "", 0, "", 1, 0},
       record({{1, std::string("\x01\x00", 2)},
               {3, std::string(30, 'f')},
               {34, std::string(30, 't')},
               {65, std::string(30, 's')},
               {113, "\x01"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const formats::MessageRecord r = formats::EncodeMessageHeader(c.header);
    EXPECT_EQ(Bytes(r), c.bytes);
    const formats::MessageHeader back = formats::DecodeMessageHeader(r.data());
    EXPECT_EQ(back.number, c.header.number);
    // The encoder keeps 30 characters of a text, so the comparison cuts the original the same way;
    // shorter texts pass through substr whole.
    EXPECT_EQ(back.from, c.header.from.substr(0, 30));
    EXPECT_EQ(back.to, c.header.to.substr(0, 30));
    EXPECT_EQ(back.subject, c.header.subject.substr(0, 30));
    EXPECT_EQ(back.date, c.header.date);
    EXPECT_EQ(back.time, c.header.time);
    EXPECT_EQ(back.dayOfWeek, c.header.dayOfWeek);
    EXPECT_EQ(back.destNet, c.header.destNet);
    EXPECT_EQ(back.destNode, c.header.destNode);
  }
}

// With no NUL anywhere, the field width alone must stop the decoder. It may return 31 characters
// here, one more than the encoder writes, since from runs from byte 3 up to the next text at 34.
TEST(MessageHeader, DecodeStopsAtTheFieldEvenWithoutNul) {
  std::string r(formats::msghdr::kSize, 'x');
  const auto h = formats::DecodeMessageHeader(reinterpret_cast<const std::uint8_t*>(r.data()));
  EXPECT_EQ(h.from, std::string(31, 'x'));
  EXPECT_EQ(h.date, std::string(8, 'x'));
  EXPECT_EQ(h.time, std::string(5, 'x'));
}

// A text file holds ten messages and numbers start at 1, so both results come from number - 1: for
// 203, 202 / 10 + 1 gives file 21 and the remainder gives slot 2. The cases sit on both sides of a
// file change and at the largest 16-bit number.
TEST(MessageText, FileAndSlotOfANumber) {
  struct Case {
    std::int16_t number;
    const char* file;
    int slot;
  };
  const Case cases[] = {
      {1, "GTMSGS\\00001.MES", 0},   {10, "GTMSGS\\00001.MES", 9},    {11, "GTMSGS\\00002.MES", 0},
      {51, "GTMSGS\\00006.MES", 0},  {60, "GTMSGS\\00006.MES", 9},    {61, "GTMSGS\\00007.MES", 0},
      {203, "GTMSGS\\00021.MES", 2}, {32767, "GTMSGS\\03277.MES", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::MessageFileName(c.number), c.file) << c.number;
    EXPECT_EQ(formats::MessageSlot(c.number), c.slot) << c.number;
  }
}

// Three answers are kept apart: a slot, -1 for a mark without a digit, and nothing for ordinary
// text. The -1 matters because such a mark still ends the block before it. Only one digit counts,
// so SOM12 marks slot 1, and the mark must open the line.
TEST(SlotMark, WhatALineMarks) {
  struct Case {
    std::string line;
    std::optional<int> slot;
  };
  const Case cases[] = {
      {"\x18SOM0", 0},
      {"\x18SOM9", 9},
      {"\x18SOM12", 1},
      {"\x18SOM", -1},
      {"\x18SOMx", -1},
      {" SOM0", std::nullopt},
      {"x\x18SOM0", std::nullopt},
      {"\x18SO", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::MarkedSlot(c.line), c.slot) << c.line;
  EXPECT_EQ(formats::SlotMarkLine(7), "\x18SOM7");
}

// Each row: a text file, a slot, the body lines a reader shows (joined by
// "|"), and the file the writer leaves before it appends that slot's text.
TEST(SlotBlock, FirstBlockReadAndEveryBlockDropped) {
  struct Case {
    const char* name;
    std::string text;
    int slot;
    bool found;
    std::string body;
    std::string without;
  };
  // Reading and dropping differ on purpose: a reader shows the first block of the slot, while the
  // writer removes all of them. Only one blank lead line is skipped, so a second one is body. From
  // Ctrl-Z on nothing counts as text, yet those bytes are kept as they are, even when they look
  // like a mark.
  const Case cases[] = {
      {"one block", "\x18SOM0\r\n  \r\nhello\r\n", 0, true, "hello", ""},
      {"other slot kept", "\x18SOM1\r\n  \r\nx\r\n", 0, false, "", "\x18SOM1\r\n  \r\nx\r\n"},
      {"first of two wins, both dropped",
       "\x18SOM0\r\n  \r\nfirst\r\n\x18SOM1\r\n  \r\nmid\r\n\x18SOM0\r\n  \r\nsecond\r\n", 0, true,
       "first", "\x18SOM1\r\n  \r\nmid\r\n"},
      {"no lead line", "\x18SOM0\r\nno blank\r\n", 0, true, "no blank", ""},
      {"only the first lead line skipped", "\x18SOM0\r\n  \r\n  \r\n", 0, true, "  ", ""},
      {"text before the first mark stays", "stray\r\n\x18SOM0\r\n  \r\nx\r\n", 0, true, "x",
       "stray\r\n"},
      {"a mark without digit ends the block", "\x18SOM0\r\n  \r\na\r\n\x18SOM\r\nb\r\n", 0, true,
       "a", "\x18SOM\r\nb\r\n"},
      {"Ctrl-Z ends the text", "\x18SOM0\r\n  \r\na\r\n\x1A\x18SOM1\r\nz", 1, false, "",
       "\x18SOM0\r\n  \r\na\r\n\x1A\x18SOM1\r\nz"},
      {"Ctrl-Z after the slot's block kept", "\x18SOM2\r\n  \r\na\r\n\x1Ajunk", 2, true, "a",
       "\x1Ajunk"},
      {"LF and CR line ends", "\x18SOM3\n  \ra\n\x18SOM4\rb", 3, true, "a", "\x18SOM4\rb"},
      {"a mark inside a line is text", "\x18SOM0\r\n  \r\nab\x18SOM1\r\n", 1, false, "",
       "\x18SOM0\r\n  \r\nab\x18SOM1\r\n"},
      {"a block without line end", "\x18SOM5", 5, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formats::HasBlockOfSlot(c.text, c.slot), c.found);
    const dos::Bytes bytes(c.text.begin(), c.text.end());
    const dos::Bytes without = formats::WithoutSlot(bytes, c.slot);
    EXPECT_EQ(std::string(without.begin(), without.end()), c.without);
    // A reader fed the lines as the layer's text reader cuts them.
    formats::FirstBlockOfSlot block(c.slot);
    std::string body;
    // Without a Ctrl-Z, find gives npos and substr then takes the whole text.
    const std::string text = c.text.substr(0, c.text.find('\x1A'));
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = text.find_first_of("\r\n", pos);
      // The last line may lack a line end; it then runs to the end of the text and the loop stops
      // after it.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      pos = end;
      // CR is tried before LF so that the pair counts as one line end, while either alone also
      // ends a line. Otherwise CR LF would feed an extra empty line to the block.
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
      // The block keeps its place between calls, so it must get the lines in file order, marks and
      // lead lines included.
      const formats::FirstBlockOfSlot::Line at = block.Take(line);
      // Feeding stops at the first kPast, so Found must still hold its answer after the loop is
      // left early.
      if (at == formats::FirstBlockOfSlot::Line::kPast) break;
      if (at == formats::FirstBlockOfSlot::Line::kBody) body += (body.empty() ? "" : "|") + line;
    }
    // Found is checked apart from the body because a block can exist and be empty, as the one that
    // is a bare mark shows.
    EXPECT_EQ(block.Found(), c.found);
    EXPECT_EQ(body, c.body);
  }
}

}  // namespace
