/*
 * Checks the host library's configuration reader and message writer against files on scratch
 * drives, with a fake clock and a captured console. The first tests call the small helpers
 * directly; the others go through two fixtures. One fixture lays out a complete board and loads
 * it, so each case spoils a single file and looks at the settings, the printed text and the exit
 * code. The other fills in the settings by hand, builds a message index, sends messages and
 * compares the bytes on disk. Both work on the one configuration behind host::Host(), so it has to
 * be reset before each fresh load and after each test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "dos/dirsearch.h"
#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::FakeClock;
using dos::testing::FakeConsole;
using dos::testing::ScratchDrives;

// Day 0 is 1 January 1900, so 1 March 1900 is 31 + 28 = 59. A year of 87 gives the same count as
// 1987.
TEST(DayNumber, TheHostsCountWithItsYear2000Behaviour) {
  struct Case {
    int d, m, y;
    unsigned count;
  } cases[] = {
      {1, 1, 1900, 0},
      {28, 2, 1900, 58},
      {1, 3, 1900, 59},
      {31, 12, 1986, 31775},
      {1, 1, 1987, 31776},
      {1, 1, 87, 31776},  // two-digit year
      {1, 1, 1990, 32872},
      {1, 1, 2000, 36524},
      // The host's count: 29 February and 1 March 2000 share a number, and
      // every later day stays one behind the calendar. F-bag names rely on it.
      {29, 2, 2000, 36583},
      {1, 3, 2000, 36583},
      {2, 3, 2000, 36584},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::DayNumber(static_cast<std::int16_t>(c.d), static_cast<std::int16_t>(c.m),
                              static_cast<std::int16_t>(c.y)),
              c.count)
        << c.d << "." << c.m << "." << c.y;
}

// The net mail day is the day number less that of 1 January 1987: for 1 January 1990, 32872 -
// 31776 = 1096, which is three years and the leap day of 1988.
TEST(DayNumber, TodayNetMailDayCountsFrom1987) {
  FakeClock clock;
  clock.Set(1987, 1, 1);
  EXPECT_EQ(host::TodayNetMailDay(), 0);
  clock.Set(1990, 1, 1);
  EXPECT_EQ(host::TodayNetMailDay(), 1096);
}

// The width is a minimum, so 1234 in three places keeps all its digits. The zeros go in front of
// the finished text, sign included, which turns "-5" into "0-5". The key is in line with net *
// 1000 + node: 12 and 45 give 12045.
TEST(Helpers, PadNumberAndNetNodeKey) {
  EXPECT_EQ(host::PadNumber(7, 3), "007");
  EXPECT_EQ(host::PadNumber(0, 2), "00");
  EXPECT_EQ(host::PadNumber(1234, 3), "1234");
  EXPECT_EQ(host::PadNumber(5, 0), "5");
  EXPECT_EQ(host::PadNumber(-5, 3), "0-5");
  EXPECT_EQ(host::NetNodeKey(12, 45), 12045);
  EXPECT_EQ(host::NetNodeKey(0, 0), 0);
}

// A drive that is not mounted, or a folder that is missing on the way, answers false and raises no
// error.
TEST(Helpers, FileExistsFindsDirectoriesAndPatterns) {
  ScratchDrives drives("C");
  drives.Write('C', "MAILIN/F1234.E01", "");
  EXPECT_TRUE(host::FileExists("C:\\MAILIN"));
  EXPECT_TRUE(host::FileExists("C:\\MAILIN\\F*.E*"));
  EXPECT_FALSE(host::FileExists("C:\\MAILIN\\G*.*"));
  EXPECT_FALSE(host::FileExists("Q:\\MAILIN"));
  EXPECT_FALSE(host::FileExists("C:\\NONE\\X"));
}

// The search that answers also tells what it found, for the reader to open
// it with no second resolution: the name as on disk, in the folder listed.
TEST(Helpers, FileExistsTellsTheFolderAndTheNameItFound) {
  ScratchDrives drives("CD");
  drives.Write('C', "MAILIN/F1234.E01", "");
  drives.MakeDir('C', "MAILIN/sub");
  drives.Write('C', "GT/Gt.Cnf", "");
  drives.Write('D', "secret.txt", "");
  // The link sits in C:\GT but leads into the tree of drive D. The table expects OUT.LNK not to be
  // found, so a link out of its own drive does not count as a file.
  ASSERT_EQ(::symlink(drives.Path('D', "secret.txt").c_str(), drives.Path('C', "GT/out.lnk").c_str()), 0);
  struct Case {
    const char* path;
    const char* name;  // nullptr: nothing found
    std::string folder;
  };
  // Paths are given in another case than on disk to show that the name comes back as stored:
  // "c:\mailin\SUB" yields "sub". For a pattern it is the name that matched, and the folder is the
  // Linux directory that holds the entry, not the entry itself.
  const Case cases[] = {
      {"C:\\MAILIN", "MAILIN", drives.Path('C')},
      {"c:\\mailin\\SUB", "sub", drives.Path('C', "MAILIN")},
      {"C:\\GT\\gt.cnf", "Gt.Cnf", drives.Path('C', "GT")},
      {"C:\\MAILIN\\F*.E*", "F1234.E01", drives.Path('C', "MAILIN")},
      {"C:\\MAILIN\\G*.*", nullptr, ""},
      {"C:\\GT\\OUT.LNK", nullptr, ""},
      {"C:\\NONE\\X", nullptr, ""},
      {"Q:\\MAILIN", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dos::SearchFolder folder;
    std::string name;
    EXPECT_EQ(host::FileExists(c.path), c.name != nullptr);
    // Both forms of FileExists must agree. A wrong answer ends the test here, because the name and
    // folder compared below mean something only after a find.
    ASSERT_EQ(host::FileExists(c.path, folder, name), c.name != nullptr);
    if (c.name == nullptr) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(folder.linuxDir, c.folder);
  }
}

// A folder that cannot be read is no answer: taken for "no such file" it
// would have a writer make a second file beside the one it missed.
TEST(Helpers, FileExistsStopsWhenTheFolderCannotBeRead) {
  ScratchDrives drives("C");
  drives.Write('C', "GT/user.bbs", "");
  // The sanitizer reads the process's maps at its first caught error.
  EXPECT_EQ(dos::testing::ErrorCodeOf([] { dos::RuntimeError(4, "Test"); }), 4);
  // Declared outside the block so that the result is compared only after the descriptors are free
  // again.
  int code = 0;
  {
    dos::testing::NoFreeDescriptors limit;
    code = dos::testing::ErrorCodeOf([] { host::FileExists("C:\\GT\\USER.BBS"); });
  }
  EXPECT_EQ(code, dos::kTooManyOpenFiles);
}

TEST(Helpers, WaitForEnterShowsThePager) {
  // The newline is the keyboard input; it is the Enter that WaitForEnter waits for.
  FakeConsole con("\n");
  host::WaitForEnter();
  EXPECT_EQ(con.output, "\n -- hit enter for more -- ");
}

// Everything before the first letter of the value is dropped, a leading backslash too, so "
// \GT\MSGS\" loses its root. Blanks inside go as well, letters are upper-cased and a closing
// backslash is added if there is none. A value without letters, such as "12:\", comes out as a
// lone backslash.
TEST(ParseCnfPath, ValueStartsAtItsFirstLetter) {
  struct Case {
    const char* line;
    const char* path;
  } cases[] = {
      {"SM=c:\\gt\\msgs", "C:\\GT\\MSGS\\"}, {"SM= \\GT\\MSGS\\", "GT\\MSGS\\"},
      {"DD=C:\\FILES\\ ", "C:\\FILES\\"},    {"LO=12:\\", "\\"},
      {"BB=d : \\ bbs", "D:\\BBS\\"},
  };
  for (const auto& c : cases) {
    // The line is padded with blanks while the length passed on is that of the text alone, so the
    // parser gets a buffer longer than its content.
    std::string line = std::string(c.line) + "      ";
    EXPECT_EQ(host::ParseCnfPath(line, std::string(c.line).size()), c.path) << c.line;
  }
}

// A complete board in C:\GT that loads without error. Tests overwrite or delete one file and load
// again.
class HostTest : public ::testing::Test {
 protected:
  HostTest() : drives_("CD") {
    host::ResetHostConfig();
    setenv("GTPATH", "c:\\gt", 1);
    drives_.Write('C', "GT/gt.cnf", kGtCnf);
    drives_.Write('C', "GT/sysop.bbs", "line one\r\nline two\r\nJohn \"Doc\" Smith\r\n");
    drives_.Write('C', "GT/schedule.bbs", "EVENT=1\r\nNET=12\r\nNODE=45\r\n");
    // Both lines have a "~" before their first colon, yet the path is expected from the second.
    // The first differs by its leading blank, which keeps it from being taken as an area line.
    drives_.Write('C', "GT/gtmdir.bbs",
                  " 0 skipped ~C:\\x\\ line\r\n0 Net Mail ~D:\\GT\\NETMAIL\\ rest\r\n");
  }
  // The environment and the configuration outlive the fixture, so both are cleared for the next
  // test.
  ~HostTest() override {
    unsetenv("GTPATH");
    host::ResetHostConfig();
  }
  // The console text and exit code of LoadHostConfig.
  std::pair<std::string, int> Load() {
    FakeConsole con;
    int code = ErrorCodeOf([] { host::LoadHostConfig(); });
    return {con.output, code};
  }
  // ComPortDigits searches this text for "CM=2" and replaces it, so that item has to stay in just
  // this form.
  static constexpr const char* kGtCnf =
      "LO=C:\\GT\\LOGS\r\nCM=2\r\nMP=C:\\GT\\MSG\r\nSM=c:\\gt\\msgs\r\nDD=C:\\GT\\FILES\r\n"
      "BB=C:\\GT\\BBS\r\nLN=\r\nLR=\r\n";
  ScratchDrives drives_;
};

TEST_F(HostTest, LoadsEveryItem) {
  auto [out, code] = Load();
  EXPECT_EQ(code, 0);
  // The LR= line is never read: SM, DD, BB and LN= already end the reading.
  EXPECT_EQ(out, " LN= shows no lan present \n");
  const host::HostConfig& h = host::Host();
  EXPECT_EQ(h.gtPath, "C:\\GT\\");
  EXPECT_EQ(h.sysopMsgPath, "C:\\GT\\MSGS\\");
  EXPECT_EQ(h.logPath, "C:\\GT\\LOGS\\");
  EXPECT_EQ(h.comPort, 2);
  EXPECT_EQ(h.lanNode, 0);
  EXPECT_TRUE(h.noLan);
  // With no LAN the LAN path is the same as gtPath, so code that uses it still has a folder to
  // work in.
  EXPECT_EQ(h.lanPath, "C:\\GT\\");
  EXPECT_EQ(h.sysopName, "John Doc Smith");
  EXPECT_EQ(h.boardNet, 12);
  EXPECT_EQ(h.boardNode, 45);
  EXPECT_EQ(h.netMailPath, "D:\\GT\\NETMAIL\\");
}

// Closes the output of each load that ends with code 3, after the lines that name the single
// faults.
constexpr const char* kCnfBox =
    "\n **************** ERROR **************** \n  your gt.cnf file is corrupted \n"
    "  or your gtpath is set wrong in DOS \n  please fix it so the program can run\n"
    " *************************************** \n\n";

// Faults are gathered, not reported one at a time: an empty gt.cnf prints a line for every missing
// item before the box. An empty LN= or LR= prints a notice but is no fault in itself.
TEST_F(HostTest, GtCnfFaultsEndWithTheBoxAndCode3) {
  struct Case {
    const char* cnf;
    const char* lines;
  } cases[] = {
      {"",
       " lan path not found in gt.cnf \n lan pid number not found in gt.cnf\n"
       " Sysop message path not found \n Default file path not found \n log path not found \n"
       " Com. port number not found \n default message path not found \n"
       " alternate bbs/cbs area entry not found \n"},
      // sm= in lower case is not a key.
      {"LO=C:\\L\r\nCM=1\r\nMP=C:\\M\r\nsm=C:\\MSGS\r\nDD=C:\\F\r\nBB=C:\\B\r\nLN=\r\nLR=\r\n",
       " LN= shows no lan present \n LR= indicates no lan present \n Sysop message path not found "
       "\n"},
      // Reading stops once SM, DD, BB and the LAN items are seen: a later LO= is never read.
      {"CM=1\r\nMP=C:\\M\r\nSM=C:\\S\r\nDD=C:\\F\r\nBB=C:\\B\r\nLN=\r\nLR=\r\nLO=C:\\L\r\n",
       " LN= shows no lan present \n log path not found \n"},
      {"LO=C:\\L\r\nCM=5\r\nMP=C:\\M\r\nSM=C:\\S\r\nDD=C:\\F\r\nBB=C:\\B\r\nLN=3\r\nLR=C:\\LAN\r\n",
       " Com. port number not found \n"},
      {"LO=C:\\L\r\nCM=1\r\nMP=C:\\M\r\nSM=C:\\S\r\nDD=C:\\F\r\nBB=C:\\B\r\nLN=A\r\nLR=C:\\LAN\r\n",
       " invalid node number found \n lan pid number not found in gt.cnf\n"},
      {"\x01\xFF\x00garbage\r\n\x1A", nullptr},
  };
  for (const auto& c : cases) {
    host::ResetHostConfig();
    // The last case holds a zero byte, where strlen would stop after two characters, so its length
    // is given as 13: three bytes, "garbage", the line end and the final \x1A. Its null lines
    // entry also means that only the box is looked for, as the item messages are not fixed.
    drives_.Write('C', "GT/gt.cnf", std::string(c.cnf, c.lines ? std::strlen(c.cnf) : 13));
    auto [out, code] = Load();
    EXPECT_EQ(code, 3) << c.cnf;
    if (c.lines) {
      EXPECT_EQ(out, std::string(c.lines) + kCnfBox) << c.cnf;
    } else {
      EXPECT_NE(out.find(kCnfBox), std::string::npos);
    }
  }
}

// Digits outside 1 to 4 leave port 1 with comPortValid false. Calling ReadGtCnf by itself shows
// these two values; through LoadHostConfig a bad port ends in the box and code 3.
TEST_F(HostTest, ComPortDigits) {
  for (auto [digit, port, valid] :
       {std::tuple{'2', 2, true}, {'4', 4, true}, {'0', 1, false}, {'5', 1, false}}) {
    host::ResetHostConfig();
    std::string cnf = kGtCnf;
    cnf.replace(cnf.find("CM=2"), 4, std::string("CM=") + digit);
    drives_.Write('C', "GT/gt.cnf", cnf);
    FakeConsole con;
    host::ReadGtCnf();
    EXPECT_EQ(host::Host().comPort, port) << digit;
    EXPECT_EQ(host::Host().comPortValid, valid) << digit;
  }
}

TEST_F(HostTest, MissingGtPathOrGtCnf) {
  unsetenv("GTPATH");
  auto [out, code] = Load();
  EXPECT_EQ(code, 3);
  // Without GTPATH there is no file to read, so the single message stands in place of the list of
  // missing items.
  EXPECT_EQ(out, std::string(" error -- gtpath not found in envirment \n") + kCnfBox);
  setenv("GTPATH", "c:\\nowhere", 1);
  host::ResetHostConfig();
  std::tie(out, code) = Load();
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, std::string("error -- C:\\NOWHERE\\gt.cnf not found \n") + kCnfBox);
}

// The value is upper-cased, loses its "=" signs and gains a closing backslash: "c:\g=t" becomes
// "C:\GT\".
TEST_F(HostTest, FindGtPathUpperCasesAndDropsEqualSigns) {
  setenv("GTPATH", "c:\\g=t", 1);
  host::FindGtPath();
  EXPECT_EQ(host::Host().gtPath, "C:\\GT\\");
  // The name is told without regard to case, and only the whole name.
  unsetenv("GTPATH");
  setenv("GTPATHS", "C:\\NO", 1);
  setenv("XGTPATH", "C:\\NO", 1);
  // Linux keeps GTPATH and GtPath as separate variables, which is why the fixture's own entry has
  // to be gone before this one can be the match.
  setenv("GtPath", "d:\\home", 1);
  host::ResetHostConfig();
  host::FindGtPath();
  EXPECT_EQ(host::Host().gtPath, "D:\\HOME\\");
  // Only the longer names GTPATHS and XGTPATH remain, and neither may match, so gtPath stays
  // empty.
  unsetenv("GtPath");
  host::ResetHostConfig();
  host::FindGtPath();
  EXPECT_EQ(host::Host().gtPath, "");
  // The fixture's destructor removes GTPATH alone; these two would otherwise stay set for later
  // tests.
  unsetenv("GTPATHS");
  unsetenv("XGTPATH");
}

// A third line that is missing or empty gives "Sysop". The quotes are taken out after that test,
// so a line of just two quotes gives an empty name and not the default.
TEST_F(HostTest, SysopNameFromTheThirdLine) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {
      {"a\r\nb\r\nJohn \"Doc\" Smith\r\n", "John Doc Smith"},
      {"a\r\nb\r\n", "Sysop"},
      {"a\r\nb\r\n\r\n", "Sysop"},
      {"a\r\nb\r\n\"\"\r\n", ""},
  };
  for (const auto& c : cases) {
    host::ResetHostConfig();
    // LoadSysopName runs without FindGtPath here, so the folder it reads from has to be set by
    // hand after the reset.
    host::Host().gtPath = "C:\\GT\\";
    drives_.Write('C', "GT/sysop.bbs", c.file);
    host::LoadSysopName();
    EXPECT_EQ(host::Host().sysopName, c.name) << c.file;
  }
}

// Net and node follow different rules: NET=0 is passed over and the next NET= line is used, while
// NODE=0 is a valid answer. The three characters taken after "=" may include blanks, so " 45"
// still reads as 45, but "4x" is refused.
TEST_F(HostTest, ScheduleNetAndNode) {
  struct Case {
    const char* file;
    int net, node;  // -1: not found, exit code 2
  } cases[] = {
      {"NET=12\r\nNODE=45\r\n", 12, 45},
      {"NET=0\r\nNET=7\r\nNODE=0\r\n", 7, 0},  // net must be above 0
      {"NET=1234\r\nNODE= 45\r\n", 123, 45},   // only three characters are taken
      {"NET=12\r\nNode=45\r\n", -1, -1},       // keys are case-sensitive
      {"NET=12\r\n NODE=45\r\n", -1, -1},      // a leading blank
      {"NET=12\r\nNODE = 45\r\n", -1, -1},     // a blank before "="
      {"NET=12\r\nNODE=4x\r\n", -1, -1},
      {"", -1, -1},
  };
  for (const auto& c : cases) {
    host::ResetHostConfig();
    drives_.Write('C', "GT/schedule.bbs", c.file);
    auto [out, code] = Load();
    if (c.net < 0) {
      EXPECT_EQ(code, 2) << c.file;
      EXPECT_NE(out.find(" ***************** ERROR **************** \n"
                         " net and node not found in schedule.bbs -- program halted\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(code, 0) << c.file;
      EXPECT_EQ(host::Host().boardNet, c.net) << c.file;
      EXPECT_EQ(host::Host().boardNode, c.node) << c.file;
    }
  }
  // A missing schedule.bbs ends with the same code 2 as one without usable numbers, but with its
  // own text.
  std::remove(drives_.Path('C', "GT/schedule.bbs").c_str());
  host::ResetHostConfig();
  auto [out, code] = Load();
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find(" ******************** ERROR ***************** \n"
                     " schedule.bbs not found, program halted \n"),
            std::string::npos);
}

// The path runs from the "~" to the first blank, then loses its leading non-letters and gains a
// closing backslash. For "~ C:\net" the blank comes at once, so only the backslash is left, and
// that still counts as found. The first line that fits wins.
TEST_F(HostTest, NetMailAreaFromGtmdir) {
  struct Case {
    const char* file;
    const char* path;  // nullptr: not found
  } cases[] = {
      {"0 Net Mail ~D:\\GT\\NETMAIL\\ rest\r\n", "D:\\GT\\NETMAIL\\"},
      {"x ~12d:\\net\r\n", "d:\\net\\"},    // case kept, leading non-letters skipped
      {"x ~ C:\\net\r\n", "\\"},            // cut before the first blank: nothing left
      {"x: here ~ C:\\late\r\n", nullptr},  // the "~" must come before the first ":"
      {"x ~C:\\A\r\ny ~C:\\B\r\n", "C:\\A\\"},
      {"no tilde: here\r\n", nullptr},
  };
  for (const auto& c : cases) {
    host::ResetHostConfig();
    drives_.Write('C', "GT/gtmdir.bbs", c.file);
    auto [out, code] = Load();
    if (c.path) {
      EXPECT_EQ(code, 0) << c.file;
      EXPECT_EQ(host::Host().netMailPath, c.path) << c.file;
    } else {
      EXPECT_EQ(code, 2) << c.file;
      EXPECT_NE(out.find(" ************************* ERROR ****************\n"
                         " error --- net mail area definition not found in gtmdir.bbs \n"),
                std::string::npos);
    }
  }
}

TEST_F(HostTest, GtmdirFallsBackToTheAlternateArea) {
  std::remove(drives_.Path('C', "GT/gtmdir.bbs").c_str());
  auto [out, code] = Load();
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find(" ************************* ERROR ****************\n"
                     "error --- gtmdir.bbs not found \n"),
            std::string::npos);
  // C:\GT\BBS is the BB= folder of the fixture's gt.cnf, which is searched when the main folder
  // has no gtmdir.bbs. The area folder C:\ALT\NET is never created, so the load takes the path as
  // text and does not look for it.
  drives_.Write('C', "GT/BBS/gtmdir.bbs", "1 Net ~C:\\ALT\\NET\r\n");
  host::ResetHostConfig();
  std::tie(out, code) = Load();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(host::Host().netMailPath, "C:\\ALT\\NET\\");
}

// ---- the message writer

std::string Record(std::int16_t number) {
  host::MessageHeader h;
  h.number = number;
  h.from = "host";
  auto r = host::EncodeMessageHeader(h);
  return std::string(r.begin(), r.end());
}

// Sets the settings the writer needs directly, so no gt.cnf is read. The text folders exist from
// the start but message.ctl does not; a test that wants a message accepted has to write one first.
class MessageTest : public ::testing::Test {
 protected:
  MessageTest() : drives_("C") {
    host::ResetHostConfig();
    host::HostConfig& h = host::Host();
    h.sysopMsgPath = "C:\\GT\\MSGS\\";
    h.sysopMsgFound = true;
    h.sysopName = "John Smith";
    h.netMailPath = "C:\\GT\\NET\\";
    drives_.MakeDir('C', "GT/MSGS/GTMSGS");
    drives_.MakeDir('C', "GT/NET/GTMSGS");
    clock_.Set(2005, 1, 2, 9, 7);  // a Sunday
  }
  ~MessageTest() override { host::ResetHostConfig(); }
  // Writes an index of consecutive numbers. The writer derives the next number from the first
  // record's number plus the count of records, so these two arguments decide it.
  void Ctl(const char* area, std::int16_t first, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += Record(static_cast<std::int16_t>(first + i));
    drives_.Write('C', std::string("GT/") + area + "/message.ctl", bytes);
  }
  ScratchDrives drives_;
  FakeClock clock_;
};

// Number 51 follows 50 records, so its header starts at byte 50 * 128. The whole record is
// compared, including the bytes that stay zero, and the sender is cut to 30 characters.
TEST_F(MessageTest, HeaderBytesAtTheirOffsets) {
  Ctl("MSGS", 1, 50);
  FakeConsole con;
  ASSERT_TRUE(host::SendSysopMessage("a sender longer than thirty characters", " Information "));
  host::MessageText("body");
  host::EndMessage();
  std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
  ASSERT_EQ(ctl.size(), 51u * 128);
  std::string r = ctl.substr(50 * 128);
  std::string expect(128, '\0');
  expect[1] = 51;
  expect.replace(3, 30, "a sender longer than thirty ch");
  expect.replace(34, 10, "John Smith");
  expect.replace(65, 13, " Information ");
  expect.replace(96, 8, "01/02/05");
  expect.replace(107, 5, "09:07");
  expect[113] = 1;  // Sunday
  expect[118] = 1;
  EXPECT_EQ(r, expect);
  EXPECT_EQ(drives_.Read('C', "GT/MSGS/GTMSGS/00006.MES"), "\x18SOM0\r\n  \r\nbody\r\n");
  EXPECT_EQ(con.output, "");
}

// Each text file holds ten messages: the file is (number - 1) / 10 + 1 and the slot is (number -
// 1) % 10. Number 60 is thus slot 9 of file 6, and 61 opens file 7 at slot 0. With 200 in record 0
// and three records the next number is 203.
TEST_F(MessageTest, NumberFileAndSlot) {
  struct Case {
    std::int16_t first;
    int count;
    int number;
    const char* file;
    char slot;
  } cases[] = {
      {1, 59, 60, "00006.MES", '9'},
      {1, 60, 61, "00007.MES", '0'},
      {200, 3, 203, "00021.MES", '2'},  // old messages removed: counts on from record 0
  };
  for (const auto& c : cases) {
    Ctl("MSGS", c.first, c.count);
    drives_.Write('C', std::string("GT/MSGS/GTMSGS/") + c.file, "old\r\n");
    ASSERT_TRUE(host::SendSysopMessage("f", "s"));
    host::EndMessage();
    std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
    // The number is at offset 1 of its record, and the last record starts 128 bytes before the
    // end, hence size - 127.
    EXPECT_EQ(static_cast<int>(
                  dos::GetI16(reinterpret_cast<const std::uint8_t*>(ctl.data()), ctl.size() - 127)),
              c.number);
    EXPECT_EQ(drives_.Read('C', std::string("GT/MSGS/GTMSGS/") + c.file),
              std::string("old\r\n\x18SOM") + c.slot + "\r\n  \r\n");
  }
}

// The decoded header is checked as well as the raw bytes at 105 and 116, so that an offset changed
// alike in the encoder and the decoder would still show up.
TEST_F(MessageTest, NetmailCarriesItsDestination) {
  Ctl("NET", 1, 1);
  ASSERT_TRUE(host::SendNetmailMessage("Linkstat.exe ", "Bob", "Netmail Change", 12, 45));
  host::EndMessage();
  std::string ctl = drives_.Read('C', "GT/NET/message.ctl");
  auto h = host::DecodeMessageHeader(reinterpret_cast<const std::uint8_t*>(ctl.data()) + 128);
  EXPECT_EQ(h.destNet, 12);
  EXPECT_EQ(h.destNode, 45);
  EXPECT_EQ(h.to, "Bob");
  EXPECT_EQ(ctl[128 + 105], 12);
  EXPECT_EQ(ctl[128 + 116], 45);
}

// A missing index is reported by its path, while an area marked as not found is passed over in
// silence. Both return false, and callers must then not go on to add text.
TEST_F(MessageTest, NoAreaOrNoIndexWritesNothing) {
  FakeConsole con;
  EXPECT_FALSE(host::SendSysopMessage("f", "s"));
  EXPECT_EQ(con.output, "C:\\GT\\MSGS\\message.ctl not found \n");
  host::Host().sysopMsgFound = false;
  con.output.clear();
  EXPECT_FALSE(host::SendSysopMessage("f", "s"));
  EXPECT_EQ(con.output, "");
  EXPECT_FALSE(host::MessageOpen());
}

// The folder for the text is needed before the index may grow; otherwise message.ctl would gain a
// header with no text behind it.
TEST_F(MessageTest, AMissingTextDirectoryLeavesTheIndexAsItWas) {
  Ctl("MSGS", 1, 5);
  std::string before = drives_.Read('C', "GT/MSGS/message.ctl");
  std::filesystem::remove_all(drives_.Path('C', "GT/MSGS/GTMSGS"));
  EXPECT_EQ(ErrorCodeOf([] { host::SendSysopMessage("f", "s"); }), dos::kPathNotFound);
  EXPECT_EQ(drives_.Read('C', "GT/MSGS/message.ctl"), before);
}

// An index that exists but has no record 0 gives no number to count from. Unlike a missing index,
// this raises an error instead of returning false.
TEST_F(MessageTest, AnEmptyIndexIsARunTimeError) {
  drives_.Write('C', "GT/MSGS/message.ctl", "");
  EXPECT_EQ(ErrorCodeOf([] { host::SendSysopMessage("f", "s"); }), dos::kReadPastEnd);
  EXPECT_EQ(drives_.Read('C', "GT/MSGS/message.ctl"), "");
}

// The next number has to lie between 1 and 32767. From -20, twenty records lead to 0, which is
// refused, and twenty-one lead to 1, slot 0 of the first file. The highest, 32767, goes to file
// 3277, slot 6.
TEST_F(MessageTest, ANumberNoTextFileCanHoldStopsBeforeAnythingIsWritten) {
  struct Case {
    std::int16_t first;
    int count;
    int code;
    const char* file;  // where the text of an accepted number goes
  } cases[] = {
      {32767, 1, dos::kRangeError, nullptr},  // 32768 wraps to -32768
      {-20, 1, dos::kRangeError, nullptr},
      {-20, 20, dos::kRangeError, nullptr},  // message 0 would have slot -1
      {-20, 21, 0, "00001.MES"},
      {32765, 2, 0, "03277.MES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // The folder is emptied for each case, so that is_empty below speaks of this case alone.
    std::filesystem::remove_all(drives_.Path('C', "GT/MSGS/GTMSGS"));
    drives_.MakeDir('C', "GT/MSGS/GTMSGS");
    Ctl("MSGS", c.first, c.count);
    const std::string before = drives_.Read('C', "GT/MSGS/message.ctl");
    FakeConsole con;
    EXPECT_EQ(ErrorCodeOf([] {
                if (host::SendSysopMessage("f", "s")) host::EndMessage();
              }),
              c.code);
    const std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
    if (c.code != 0) {
      EXPECT_EQ(ctl, before);
      EXPECT_TRUE(std::filesystem::is_empty(drives_.Path('C', "GT/MSGS/GTMSGS")));
      EXPECT_FALSE(host::MessageOpen());
    } else {
      EXPECT_EQ(ctl.size(), before.size() + 128);
      EXPECT_EQ(drives_.Read('C', std::string("GT/MSGS/GTMSGS/") + c.file).substr(0, 5),
                "\x18SOM" + std::to_string((c.first + c.count - 1) % 10));
    }
  }
}

// A mark counts only at the start of a line, which is why the one after "twelve " stays. LF line
// ends are recognised too and are left as they are, while the new text is written with CRLF.
TEST_F(MessageTest, TextsNoHeaderReachesAreCutBeforeTheNewText) {
  // Headers 11 and 12 stand in message.ctl; the new message is 13, slot 2
  // of 00002.MES. Blocks of slot 2 (a text the host removed, a writer
  // stopped before its header) would be shown in its place and go; every
  // other byte stays. Each case lists the file and what must stay of it.
  const std::string kept = "\x18SOM0\r\n  \r\neleven\r\n\x18SOM1\r\n  \r\ntwelve\r\n";
  struct Case {
    const char* what;
    std::string file, stays;
  } cases[] = {
      {"nothing left over", kept, kept},
      {"the stopped writer's text", kept + "\x18SOM2\r\n  \r\nlost\r\n", kept},
      {"two of them, one a repeat", kept + "\x18SOM2\r\n  \r\na\r\n\x18SOM2\r\n  \r\nb\r\n", kept},
      {"a repeat of a slot that has its text", kept + "\x18SOM1\r\n  \r\ndup\r\n",
       kept + "\x18SOM1\r\n  \r\ndup\r\n"},
      {"lines ended by LF only", "\x18SOM0\n  \ne\n\x18SOM1\n  \nt\n\x18SOM2\n  \nx\n",
       "\x18SOM0\n  \ne\n\x18SOM1\n  \nt\n"},
      {"a body line that only looks like a mark stays",
       kept.substr(0, kept.size() - 2) + " \x18SOM2\r\n",
       kept.substr(0, kept.size() - 2) + " \x18SOM2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ctl("MSGS", 11, 2);
    drives_.Write('C', "GT/MSGS/GTMSGS/00002.MES", c.file);
    ASSERT_TRUE(host::SendSysopMessage("f", "s"));
    host::MessageText("new");
    host::EndMessage();
    EXPECT_EQ(drives_.Read('C', "GT/MSGS/GTMSGS/00002.MES"), c.stays + "\x18SOM2\r\n  \r\nnew\r\n");
  }
}

TEST_F(MessageTest, ATextAHeaderPointsAtIsNeverCut) {
  // Records 11, 12 and 15 (the host left a gap): the next number, 14, has
  // its slot before the text of 15, which must stay; the old block of slot
  // 3, which would be shown as message 14, goes.
  drives_.Write('C', "GT/MSGS/message.ctl", Record(11) + Record(12) + Record(15));
  // The number comes from record 0 and the record count, 11 + 3 = 14, not from the highest number
  // in use. The new block is added at the end, so blocks in a file need not be in slot order.
  const std::string file =
      "\x18SOM0\r\n  \r\na\r\n\x18SOM1\r\n  \r\nb\r\n\x18SOM3\r\n  \r\nlost\r\n"
      "\x18SOM4\r\n  \r\nfifteen\r\n";
  drives_.Write('C', "GT/MSGS/GTMSGS/00002.MES", file);
  ASSERT_TRUE(host::SendSysopMessage("f", "s"));
  host::EndMessage();
  EXPECT_EQ(drives_.Read('C', "GT/MSGS/GTMSGS/00002.MES"),
            "\x18SOM0\r\n  \r\na\r\n\x18SOM1\r\n  \r\nb\r\n\x18SOM4\r\n  \r\nfifteen\r\n"
            "\x18SOM3\r\n  \r\n");
}

// Writes past a file size limit fail as on a full disk.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so objects of this class should live only around the
  // writes under test.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. Once it is ignored, the write that crosses the limit
    // returns an error that the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    // Only the soft limit is lowered. The hard limit stays, since an unprivileged process could
    // not raise it again afterwards.
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit goes back up before the signal handler does, so the old handler is never in force
  // while the low limit still applies.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

// In the header case 32 * 128 = 4096 bytes leave room for 64 more, too few for a record of 128.
// The text itself fits there, so it has to be taken back once the header fails. In the text case
// the 200-byte body is what crosses the limit.
TEST_F(MessageTest, AFailedWriteLeavesBothFilesAsTheyWere) {
  // With files limited to 4096 + 64 bytes: a message.ctl of 32 records
  // cannot take a header, a text file of 4096 bytes cannot take a text.
  struct Case {
    const char* what;
    int records;
    std::size_t textSize;
  } cases[] = {{"header", 32, 10}, {"text", 2, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ctl("MSGS", 1, c.records);
    const std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
    const std::string name =
        c.records == 32 ? "GT/MSGS/GTMSGS/00004.MES" : "GT/MSGS/GTMSGS/00001.MES";
    // The mark and its line end take 7 bytes, so the file has exactly textSize bytes. Slot 0
    // belongs to a header in both cases (31 and 1), so the block is not cut as a leftover.
    const std::string text = "\x18SOM0\r\n" + std::string(c.textSize - 7, 'x');
    drives_.Write('C', name, text);
    int code = 0;
    {
      // The block ends the limit before the files are read back and results are reported.
      FileSizeLimit limit(4096 + 64);
      code = ErrorCodeOf([] {
        ASSERT_TRUE(host::SendSysopMessage("f", "s"));
        host::MessageText(std::string(200, 'b'));
        host::EndMessage();
      });
    }
    EXPECT_EQ(code, dos::kWriteFailure);
    EXPECT_EQ(drives_.Read('C', "GT/MSGS/message.ctl"), ctl);
    EXPECT_EQ(drives_.Read('C', name), text);
  }
}

TEST_F(MessageTest, ErrorBoxLeavesAMessageAndExitsWith1) {
  Ctl("MSGS", 1, 1);
  FakeConsole con;
  EXPECT_EQ(ErrorCodeOf([] { host::ErrorBoxAndHalt(true, "pkzip not found on dos path "); }), 1);
  EXPECT_EQ(con.output,
            "\n ******************* ERROR *****************\n         No report sent/data taken \n"
            "  please fix this so the program can run \n"
            " *******************************************\n\n");
  std::string text = drives_.Read('C', "GT/MSGS/GTMSGS/00001.MES");
  EXPECT_NE(text.find("\r\n the error found was : \r\n\r\npkzip not found on dos path \r\n"),
            std::string::npos);
  std::string ctl = drives_.Read('C', "GT/MSGS/message.ctl");
  // The second record's sender field starts at 128 + 3. The explicit length of 13 brings the zero
  // byte after the twelve letters into the comparison, which shows that the name ends there.
  EXPECT_EQ(ctl.substr(128 + 3, 13), std::string("linkstat.exe\0", 13));
}

}  // namespace
