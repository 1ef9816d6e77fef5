// Net/node and echo entry, and the node and echo list lookups.
#include "hostlib/lists.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"

namespace {

// The key is net times 1000 plus node, so 12/45 gives 12045, and each half must lie in 0..999. An
// invalid answer comes back as an empty optional, which value_or(-1) turns into a number that no
// valid key has.
TEST(NetNodeAnswerTest, AcceptsTheHostsForms) {
  struct Case {
    std::string answer;
    std::int32_t key;  // -1: invalid
  };
  // Some literals are split in two because a hex escape takes every hex digit that follows it:
  // \x1f with 45 right behind it would be read as one oversized character.
  const Case cases[] = {
      {"12/45", 12045},
      {"012/045", 12045},
      {"12 / 45", 12045},
      {"12:45", 12045},
      {"\t12\x01/\x1f"
       "45\x7f",
       12045},  // control characters dropped, DEL kept (after node)
      {"0/0", 0},
      {"999/999", 999999},
      {"00000000000000000012/45", 12045},
      {"12/45junk", 12045},
      {"12x45", 12045},
      {"12\xe9"
       "45",
       12045},  // any one character separates
      {"12//45", -1},
      {"1245", -1},
      {"1/", -1},
      {"", -1},
      {"  \r ", -1},
      {"1000/1", -1},
      {"5/1000", -1},
      {"99999999999999999999999/1", -1},
      // Too large to be a number: never wrapped into range (65548 is 12 in
      // 16 bits, 4294967308 is 12 in 32).
      {"65548/45", -1},
      {"12/65581", -1},
      {"4294967308/45", -1},
      {"/12/45", -1},
      {"ab/cd", -1},
      {"-1/5", -1},
  };
  for (const Case& c : cases) {
    const auto key = host::ParseNetNodeAnswer(c.answer);
    EXPECT_EQ(key.value_or(-1), c.key) << c.answer;
  }
}

// The echo key is group times 1000 plus number: E1/234 gives 1234. The group stops at 99, so
// E100/1 fails, while the number may reach 999. One E in either case may lead or be left out; a
// second one makes the answer invalid.
TEST(EchoAnswerTest, AcceptsTheHostsForms) {
  struct Case {
    std::string answer;
    std::int32_t echo;
  };
  const Case cases[] = {
      {"E01/234", 1234},  {"e1/234", 1234}, {"1/234", 1234}, {"E 1 / 234", 1234}, {"0/0", 0},
      {"E99/999", 99999}, {"E100/1", -1},   {"5/1000", -1},  {"E1/", -1},         {"EE1/2", -1},
      {"E1", -1},         {"", -1},         {"e", -1},       {"1/2", 1002},
  };
  for (const Case& c : cases) {
    const auto echo = host::ParseEchoAnswer(c.answer);
    EXPECT_EQ(echo.value_or(-1), c.echo) << c.answer;
  }
}

// The list lines in the tests below begin with these fixed-width texts, so the padding decides
// whether a line is found: 12045 splits into 12 and 45 and becomes 012/045.
TEST(SearchKeyTest, PaddedToThreeAndTwoDigits) {
  EXPECT_EQ(host::NodeSearchKey(12045), "012/045");
  EXPECT_EQ(host::NodeSearchKey(0), "000/000");
  EXPECT_EQ(host::EchoSearchKey(1234), "E01/234");
  EXPECT_EQ(host::EchoSearchKey(99999), "E99/999");
}

TEST(AskTest, NetNodeAsksUntilValid) {
  // The empty line and 12//45 are both refused and 12 / 45 is taken, which makes three prompts
  // with two apologies between them.
  dos::testing::FakeConsole console("\n12//45\n 12 / 45 \n");
  EXPECT_EQ(host::AskNetNode(), 12045);
  const std::string sorry = "\n sorry, but that is not a valid net/node number \n\n";
  EXPECT_EQ(console.output, " Net/node number = ? " + sorry + " Net/node number = ? " + sorry +
                                " Net/node number = ? ");
}

TEST(AskTest, EchoAsksUntilValid) {
  dos::testing::FakeConsole console("E100/1\ne1/2\n");
  EXPECT_EQ(host::AskEchoNumber(), 1002);
  EXPECT_EQ(console.output,
            " E number = ? \n sorry, but that is not a valid echo number \n\n E number = ? ");
}

TEST(AskTest, LongAnswerIsCutToOneHundredCharacters) {
  // The node's digits lie beyond the hundredth character and are lost.
  dos::testing::FakeConsole console("12/" + std::string(97, ' ') + "45\n1/2\n");
  EXPECT_EQ(host::AskNetNode(), 1002);
}

TEST(AskTest, EndOfInputStopsWithRuntimeError100) {
  struct Case {
    std::string input;
    bool echo;
  };
  // Input can end at once, after a refused line, or behind a last line without a line end. E1 is
  // invalid as well, so the question is put again and finds nothing left to read.
  const Case cases[] = {{"", false}, {"nonsense\n", false}, {"", true}, {"E1", true}};
  for (const Case& c : cases) {
    dos::testing::FakeConsole console(c.input);
    try {
      if (c.echo)
        host::AskEchoNumber();
      else
        host::AskNetNode();
      // The checks sit in the catch block, so a plain return would pass unnoticed without this
      // failure.
      ADD_FAILURE() << "returned";
    } catch (const dos::RunError& e) {
      EXPECT_EQ(e.code(), 100);
      EXPECT_FALSE(e.isHalt());
    }
  }
}

// GtPath is C:\GT\ on a temporary drive C:.
class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MakeDir('C', "GT");
    // The host configuration is global and outlives a test, so it is reset before gtPath is set.
    // The drives need no such step: gtest builds a new fixture object for each test.
    host::ResetHostConfig();
    host::Host().gtPath = "C:\\GT\\";
  }
  void WriteList(const char* name, const std::string& bytes) {
    drives_.Write('C', std::string("GT/") + name, bytes);
  }
  dos::testing::ScratchDrives drives_;
};

// A nodelist.bbs line: address, padding to column 61, the sysop from 62.
std::string NodeLine(const std::string& address, const std::string& sysop) {
  std::string line = address;
  // resize counts characters, not columns added: the 7 of 012/045 get 54 blanks behind them, and
  // the sysop's name starts at character 62.
  line.resize(61, ' ');
  return line + sysop;
}

// A missing list raises no error. The lookups answer as they do for an entry that is not listed,
// and the line searches return an empty string.
TEST_F(ListFiles, MissingListsGiveDefaults) {
  EXPECT_EQ(host::LookupNodeSysop(12045), "Sysop");
  const host::EchoListing echo = host::LookupEcho(1234);
  EXPECT_EQ(echo.title, " not in echolist.bbs ");
  EXPECT_EQ(echo.status, 'G');
  EXPECT_EQ(host::FindNodelistLine(12045), "");
  EXPECT_EQ(host::FindEcholistLine(1234), "");
}

TEST_F(ListFiles, NodeLookup) {
  const std::string longName = "Joe Q. Sysop\xe9 Longername and more";
  // One file holds the awkward cases side by side, so each lookup must also get past the lines
  // before its own. The name with a NUL is built with its length of 8, because a plain literal
  // would end at the NUL.
  WriteList("nodelist.bbs",
            "012/04\r\n" +                                // shorter than the key
                NodeLine("012/044", "Other") + "\n" +     // LF only
                NodeLine("012/045", longName) + "\r" +    // lone CR
                NodeLine("012/045", "Second") + "\r\n" +  // first one wins
                "013/001 short line\r\n" + NodeLine("014/002", std::string("Nul\0Name", 8)) +
                "\r\n" + std::string(300, 'x') + "\r\n" + NodeLine("015/003", "After long") +
                "\r\n\x1a" + NodeLine("016/004", "Past EOF"));
  // The name is cut to 18 characters: the first 13 end with the \xe9, and a blank and Long make up
  // the rest.
  EXPECT_EQ(host::LookupNodeSysop(12045), longName.substr(0, 18));
  EXPECT_EQ(host::LookupNodeSysop(12044), "Other");
  EXPECT_EQ(host::LookupNodeSysop(13001), "");  // listed, but no name columns
  EXPECT_EQ(host::LookupNodeSysop(14002), std::string("Nul\0Name", 8));
  EXPECT_EQ(host::LookupNodeSysop(15003), "After long");
  EXPECT_EQ(host::LookupNodeSysop(16004), "Sysop");  // after the Ctrl-Z
  EXPECT_EQ(host::LookupNodeSysop(99999), "Sysop");
  EXPECT_EQ(host::FindNodelistLine(12045), NodeLine("012/045", longName));
  EXPECT_EQ(host::FindNodelistLine(13001), "013/001 short line");
  // The file's first line, 012/04, is one character short of the key 012/040 and must not match
  // it.
  EXPECT_EQ(host::FindNodelistLine(12040), "");
}

TEST_F(ListFiles, ListLinesAreCutTo250) {
  // The line is 61 + 400 = 461 characters long; the 250 that are kept hold the address part and
  // 189 of the n's.
  const std::string line = NodeLine("001/001", std::string(400, 'n'));
  WriteList("nodelist.bbs", line + "\r\n");
  EXPECT_EQ(host::FindNodelistLine(1001), line.substr(0, 250));
}

TEST_F(ListFiles, EchoLookup) {
  // In these lines the key fills characters 1 to 7, the status is character 8 and the title starts
  // at character 10.
  WriteList("echolist.bbs",
            "E01/234R Retired echo title that is longer than it should be\r\n"
            "E01/235#\r\n"
            "E01/236\r\n"
            "E02/001  Active title\xfe\r\n"
            "E02/001R Second copy\r\n");
  host::EchoListing e = host::LookupEcho(1234);
  // The title is cut to 29 characters.
  EXPECT_EQ(e.title, "Retired echo title that is lo");
  EXPECT_EQ(e.status, 'R');
  e = host::LookupEcho(1235);
  // This line ends with its status, so the title is empty. The next one, E01/236, ends before the
  // status, which then reads as a blank and not as the G of an echo that is not listed.
  EXPECT_EQ(e.title, "");
  EXPECT_EQ(e.status, '#');
  e = host::LookupEcho(1236);
  EXPECT_EQ(e.status, ' ');
  e = host::LookupEcho(2001);
  EXPECT_EQ(e.title, "Active title\xfe");
  EXPECT_EQ(e.status, ' ');
  e = host::LookupEcho(3001);
  EXPECT_EQ(e.title, " not in echolist.bbs ");
  EXPECT_EQ(e.status, 'G');
  EXPECT_EQ(host::FindEcholistLine(2001), "E02/001  Active title\xfe");
  EXPECT_EQ(host::FindEcholistLine(1237), "");
}

// A list that is found but cannot be read stops the run; it is no "not listed".
TEST_F(ListFiles, UnreadableListIsARuntimeError) {
  // A directory with the list's name is found on the disk but cannot be read as a file.
  drives_.MakeDir('C', "GT/nodelist.bbs");
  try {
    host::LookupNodeSysop(12045);
    ADD_FAILURE() << "returned";
  } catch (const dos::RunError& e) {
    EXPECT_FALSE(e.isHalt());
    EXPECT_GT(e.code(), 0);
  }
}

}  // namespace
