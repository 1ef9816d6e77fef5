// The message writer beside the host: the host's own texts stay, a stopped
// writer's text is undone through its journal, and no text from outside can
// forge the mark of a slot.
#include "hostlib/messages.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dos/error.h"
#include "dos/faults.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::FakeClock;
using dos::testing::ScratchDrives;

std::string Record(std::int16_t number, const char* from = "host") {
  host::MessageHeader h;
  h.number = number;
  h.from = from;
  const auto r = host::EncodeMessageHeader(h);
  return std::string(r.begin(), r.end());
}

std::string Text(int slot, const std::string& body) {
  return "\x18SOM" + std::to_string(slot) + "\r\n  \r\n" + body + "\r\n";
}

class MessageWriter : public ::testing::Test {
 protected:
  MessageWriter() {
    host::ResetHostConfig();
    host::HostConfig& h = host::Host();
    h.sysopMsgPath = "C:\\GT\\MSGS\\";
    h.sysopMsgFound = true;
    h.sysopName = "John Smith";
    drives_.MakeDir('C', "GT/MSGS/GTMSGS");
    clock_.Set(2005, 1, 2, 9, 7);
  }
  ~MessageWriter() override { host::ResetHostConfig(); }

  void Send(const std::string& body) {
    ASSERT_TRUE(host::SendSysopMessage("f", "s"));
    host::MessageText(body);
    host::EndMessage();
  }
  std::string Mes(const char* name) const {
    return drives_.Read('C', std::string("GT/MSGS/GTMSGS/") + name);
  }
  void Journal(const host::MessageJournal& j) const {
    const dos::Bytes b = host::EncodeMessageJournal(j);
    drives_.Write('C', std::string("GT/MSGS/") + host::kMessageJournalName,
                  std::string(b.begin(), b.end()));
  }
  bool JournalLeft() const {
    return drives_.Exists('C', std::string("GT/MSGS/") + host::kMessageJournalName);
  }

  ScratchDrives drives_{"C"};
  FakeClock clock_;
};

// message.ctl numbered 5, 9 and 30: the next message is 8, slot 7 of
// 00001.MES, where the host keeps texts of messages it removed from the
// index. Only blocks of slot 7, which readers would show as message 8, go.
TEST_F(MessageWriter, KeepsTheHostsTextsAndDropsOnlyTheNewSlotsOldBlocks) {
  const std::string host1 = Text(0, "host one"), host9 = Text(8, "host nine");
  struct Case {
    const char* what;
    std::string file, stays;
  } cases[] = {
      {"the host's text of message 1 alone", host1, host1},
      {"texts of removed and standing messages", host1 + Text(4, "five") + host9,
       host1 + Text(4, "five") + host9},
      {"a removed message 8 of the host", host1 + Text(7, "old eight") + host9, host1 + host9},
      {"two of them", Text(7, "a") + host1 + Text(7, "b"), host1},
      {"a body line that only looks like a mark", host1 + " \x18SOM7\r\n", host1 + " \x18SOM7\r\n"},
      {"a removed message 8 before the end mark", host1 + Text(7, "old") + "\x1A", host1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives_.Write('C', "GT/MSGS/message.ctl", Record(5) + Record(9) + Record(30));
    drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", c.file);
    Send("new");
    EXPECT_EQ(Mes("00001.MES"), c.stays + Text(7, "new"));
    EXPECT_FALSE(JournalLeft());
  }
}

// A host text whose last line has no line end: the new mark would land in
// that line and no reader would find the message.
TEST_F(MessageWriter, AHostTextWithoutItsLastLineEndIsEndedBeforeTheNewMark) {
  const std::string host1 = Text(0, "host one");
  const std::string cut = host1.substr(0, host1.size() - 2);
  struct Case {
    const char* what;
    std::string file, stays;
  } cases[] = {
      {"no line end", cut, cut + "\r\n"},
      {"a lone CR ends it", cut + "\r", cut + "\r"},
      {"an LF ends it", cut + "\n", cut + "\n"},
      {"an empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives_.Write('C', "GT/MSGS/message.ctl", Record(1));
    drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", c.file);
    Send("new");
    EXPECT_EQ(Mes("00001.MES"), c.stays + Text(1, "new"));
    EXPECT_FALSE(JournalLeft());
  }
}

TEST_F(MessageWriter, AStandingHeaderKeepsItsTextEvenUnderTheSameNumber) {
  // Records 5, 8, 30: the count gives 8 again; the host's message 8 stays.
  drives_.Write('C', "GT/MSGS/message.ctl", Record(5) + Record(8) + Record(30));
  const std::string file = Text(7, "host eight");
  drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", file);
  Send("new");
  EXPECT_EQ(Mes("00001.MES"), file + Text(7, "new"));
}

// A writer stopped after its journal: the next writer cuts the stopped
// writer's text away, unless its header landed or others wrote after it.
TEST_F(MessageWriter, AStoppedWritersTextIsRolledBackThroughItsJournal) {
  const std::string host11 = Text(0, "host eleven");
  const std::string stopped = Text(7, "stopped eighteen");
  const std::string stoppedHeader = Record(18, "stopped");
  host::MessageJournal j;
  j.number = 18;
  j.textSize = host11.size();
  j.textLength = stopped.size();
  std::copy(stoppedHeader.begin(), stoppedHeader.end(), j.header.begin());
  struct Case {
    const char* what;
    std::string ctl, file2, stays;
    bool damaged = false;
  } cases[] = {
      // The host removed records since, so the new message is 8, not 18.
      {"its text went whole", Record(5) + Record(9) + Record(30), host11 + stopped, host11},
      {"it stopped half way", Record(5) + Record(9) + Record(30), host11 + stopped.substr(0, 9),
       host11},
      {"it stopped before its text", Record(5) + Record(9) + Record(30), host11, host11},
      {"its header landed", Record(5) + stoppedHeader + Record(30), host11 + stopped,
       host11 + stopped},
      {"the host wrote after it", Record(5) + Record(9) + Record(30),
       host11 + stopped + Text(8, "host nineteen"), host11 + stopped + Text(8, "host nineteen")},
      {"the file is shorter than it was", Record(5) + Record(9) + Record(30), "x", "x"},
      {"a journal written half", Record(5) + Record(9) + Record(30), host11 + stopped,
       host11 + stopped, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives_.Write('C', "GT/MSGS/message.ctl", c.ctl);
    drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", "");
    drives_.Write('C', "GT/MSGS/GTMSGS/00002.MES", c.file2);
    Journal(j);
    if (c.damaged) {
      const std::string path = std::string("GT/MSGS/") + host::kMessageJournalName;
      drives_.Write('C', path, drives_.Read('C', path).substr(0, 40));
    }
    Send("new");
    EXPECT_EQ(Mes("00002.MES"), c.stays);
    EXPECT_EQ(Mes("00001.MES"), Text(7, "new"));
    EXPECT_FALSE(JournalLeft());
  }
}

TEST_F(MessageWriter, ATornTextOfTheSameFileIsUndoneSoTheNewMarkStandsWhole) {
  // Killed while it wrote its mark: "\x18SO" alone is no mark, and the new
  // text after it would begin with a broken one.
  const std::string host1 = Text(0, "host one");
  drives_.Write('C', "GT/MSGS/message.ctl", Record(5) + Record(9) + Record(30));
  drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", host1 + "\x18SO");
  host::MessageJournal j;
  j.number = 8;
  j.textSize = host1.size();
  j.textLength = 40;
  Journal(j);
  Send("new");
  EXPECT_EQ(Mes("00001.MES"), host1 + Text(7, "new"));
}

TEST_F(MessageWriter, EachFailedWriteLeavesTheFilesAsTheyWereOrTheMessageWhole) {
  // A failure at each write of one message (the journal, the text's
  // flush, the header, the journal's removal): the files are as before, or
  // the message is whole and a journal left over goes with the next one.
  drives_.Write('C', "GT/MSGS/message.ctl", Record(1));
  const std::string text = Text(0, "host one");
  const std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 20);
    drives_.Write('C', "GT/MSGS/message.ctl", ctl);
    drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", text);
    ASSERT_TRUE(host::SendSysopMessage("f", "s"));
    host::MessageText("new");
    dos::ArmWriteFault(n, dos::WriteFault::Fail);
    const int code = ErrorCodeOf([] { host::EndMessage(); });
    const bool reached = dos::WritesCounted() >= n;
    dos::ArmWriteFault(0, dos::WriteFault::None);
    if (code != 0) {
      ++failed;
      EXPECT_EQ(code, dos::kWriteFailure);
      EXPECT_EQ(Mes("00001.MES"), text);
      EXPECT_EQ(drives_.Read('C', "GT/MSGS/message.ctl"), ctl);
      EXPECT_FALSE(JournalLeft());
      continue;
    }
    EXPECT_EQ(Mes("00001.MES"), text + Text(1, "new"));
    EXPECT_EQ(drives_.Read('C', "GT/MSGS/message.ctl").size(), ctl.size() + 128);
    Send("next");
    EXPECT_EQ(Mes("00001.MES"), text + Text(1, "new") + Text(2, "next"));
    EXPECT_FALSE(JournalLeft());
    if (!reached) break;
  }
  EXPECT_EQ(failed, 3);
}

TEST(SlotMarks, ALineFromOutsideNeverBeginsWithTheMark) {
  struct Case {
    const char* what;
    std::string line, stored;
  } cases[] = {
      {"a mark of a slot", "\x18SOM3", " SOM3"},
      {"a mark with text after it", "\x18SOM0 hello", " SOM0 hello"},
      {"a mark after a line end inside the text", "a\r\n\x18SOM1\nb\n\x18SOM2\r\x18SOM4",
       "a\r\n SOM1\nb\n SOM2\r SOM4"},
      {"the byte not at a line start", "a \x18SOM1", "a \x18SOM1"},
      {"the byte before other letters", "\x18som1 \x18SO", "\x18som1 \x18SO"},
      {"two of them", "\x18\x18SOM1", "\x18\x18SOM1"},
      {"plain text", "tape backup done ", "tape backup done "},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(host::NeutralizeSlotMarks(c.line), c.stored) << c.what;
}

TEST_F(MessageWriter, ABodyLineCannotOpenASlotOfItsOwn) {
  drives_.Write('C', "GT/MSGS/message.ctl", Record(1));
  drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", Text(0, "one"));
  Send("\x18SOM2");
  EXPECT_EQ(Mes("00001.MES"), Text(0, "one") + Text(1, " SOM2"));
}

// Text files of random lines (marks of every slot, marks cut short, text,
// each line end, an end mark now and then) around the new message's slot:
// the new text ends the file, no block of its slot stands before it, and
// every other line stays, in its order.
TEST_F(MessageWriter, RandomTextFilesKeepEveryLineButTheNewSlotsBlocks) {
  const char* kLines[] = {"\x18SOM0",  "\x18SOM3", "\x18SOM7", "\x18SOM", "\x18SO",
                          " \x18SOM7", "  ",       "text",     "",        "\x18SOM9"};
  const char* kEnds[] = {"\r\n", "\n", "\r"};
  std::mt19937 random(20270102);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> lines;
    std::string file;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      lines.push_back(std::string(kLines[random() % 10]) + (random() % 2 ? "" : "x"));
      file += lines.back() + kEnds[random() % 3];
    }
    const bool endMark = random() % 8 == 0;
    if (endMark) file += "\x1A";
    // Records 5, 9, 30: the new message is 8, slot 7.
    drives_.Write('C', "GT/MSGS/message.ctl", Record(5) + Record(9) + Record(30));
    drives_.Write('C', "GT/MSGS/GTMSGS/00001.MES", file);
    Send("new");
    const std::string after = Mes("00001.MES");
    const std::string text = Text(7, "new");
    ASSERT_GE(after.size(), text.size());
    ASSERT_EQ(after.substr(after.size() - text.size()), text);
    const std::string before = after.substr(0, after.size() - text.size());
    // Each line that opens no block of slot 7 and lies outside one stays.
    std::size_t at = 0;
    bool inSlot7 = false;
    for (const std::string& line : lines) {
      if (line.rfind("\x18SOM", 0) == 0) inSlot7 = line.rfind("\x18SOM7", 0) == 0;
      if (inSlot7) continue;
      const std::size_t found = before.find(line, at);
      ASSERT_NE(found, std::string::npos) << line;
      at = found + line.size();
    }
    for (std::size_t pos = 0; pos < before.size(); ++pos)
      if (pos == 0 || before[pos - 1] == '\r' || before[pos - 1] == '\n') {
        EXPECT_NE(before.compare(pos, 5, "\x18SOM7"), 0) << pos;
      }
    EXPECT_LE(before.size(), file.size() - (endMark ? 1 : 0));
    EXPECT_FALSE(JournalLeft());
  }
}

}  // namespace
