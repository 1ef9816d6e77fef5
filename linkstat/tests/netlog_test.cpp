// gtnet.log, by subject: the fields taken from a connect line, the date
// window, the run-day bits, where a scan starts (identity, resume line, the
// corruption rescan and its save, line ends and binary bytes), and what
// stops a scan or keeps it quiet.
#include "linkstat/netlog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/bytes.h"
#include "fakes.h"
#include "hostlib/helpers.h"
#include "linkstat/state.h"

namespace linkstat::testing {
namespace {

// Columns 1-16: the date and the time.
std::string Stamp(const std::string& date) { return date + " 10:00:00  "; }

// A HOST line: columns 17-21 the kind, 22-25 anything, 26-28 the net, 29 a
// separator, 30-32 the node.
std::string HostLine(const std::string& date, const std::string& net, const std::string& node,
                     const std::string& tail = " 2400 bps", const std::string& filler = "    ",
                     char sep = '/') {
  // Nothing here is padded or cut, so the date must have five characters, the net and the node
  // three each and the filler four. Any other length shifts what follows to other columns; some
  // cases below do that on purpose.
  return Stamp(date) + "HOST " + filler + net + sep + node + tail;
}

// An ACCEP line: 22-27 anything, 28-30 the net, 31 a separator, 32-34 the node.
std::string AccepLine(const std::string& date, const std::string& net, const std::string& node,
                      const std::string& filler = "TED   ") {
  // A four-character filler moves the net from columns 28-30 to 26-28. With "TED " and 012/045,
  // columns 28-30 then hold "2/0" and 32-34 hold "5 9", which is the board that
  // AccepReadFromHostColumns expects in the error line.
  return Stamp(date) + "ACCEP" + filler + net + "/" + node + " 9600 bps";
}

// A line of any kind with the board at the columns of a HOST line for
// "HOST ", else at those of an ACCEP line.
std::string LogLine(const char* date, const char* kind, const char* net, const char* node) {
  std::string line = Stamp(date) + kind;
  // The padding is measured on the whole line, so a kind of five or six letters ends at the same
  // column. "ACCEPT" ends at column 22, and resizing to 27 still puts the net at 28.
  line.resize(std::string(kind) == "HOST " ? 25 : 27, ' ');
  return line + net + '/' + node + " 2400 bps";
}
// The sixth letter of the kind falls in column 22, inside the part of an ACCEP line that may hold
// anything.
std::string Accept(const char* date, const char* net, const char* node) {
  return LogLine(date, "ACCEPT", net, node);
}

// A board of net n, node 1, on the 16th.
std::string H(int n) {
  // n must lie in 1 to 999: with four digits 3 - net.size() would wrap round and insert would
  // throw. H(4) is the board 004/001, which the table holds as 4 * 1000 + 1 = 4001.
  std::string net = std::to_string(n);
  net.insert(0, 3 - net.size(), '0');
  return HostLine("12/16", net, "001");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, and an empty list gives an empty log.
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string Found(int n) {
  // The line is the same for any count, with "connects" even for 1. Tests compare the whole output
  // with it, so an extra message fails them as well.
  return " found " + std::to_string(n) + " connects to other net/nodes \n";
}

// The run record lives as long as one test, so several scans in a test act like successive runs of
// the program: the table, the day bits, the identity and the resume line carry over from one to
// the next.
class NetLog : public LinkstatTest {
 protected:
  void WriteLog(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile("GT/gtnet.log", text);
  }
  void AppendLog(std::initializer_list<std::string> lines) {
    // The old text is read back and written again in front of the new lines, so the identity and
    // the remembered line stay where a later scan looks for them.
    std::string text = ReadFile("GT/gtnet.log");
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile("GT/gtnet.log", text);
  }
  // Scans the log as it stands and gives the console output.
  std::string Scan() {
    // The output is cleared first so that the result belongs to this scan alone. The scan does not
    // run under Stops here, so this form suits logs that are expected to be read to their end.
    console_->output.clear();
    ScanNetworkLog(run);
    return console_->output;
  }
  // Writes the log, scans it (which must not stop) and gives the output.
  std::string Scan(const std::string& log) {
    WriteFile("GT/gtnet.log", log);
    console_->output.clear();
    // A stop becomes an exit code here, and the console text is attached to the failure. The check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    const int code = Stops([&] { ScanNetworkLog(run); });
    EXPECT_EQ(code, 0) << console_->output;
    return console_->output;
  }
  std::vector<std::int32_t> Nodes() const {
    std::vector<std::int32_t> keys;
    // Table positions run from 1 to nodeCount, not from 0. The keys come out in table order, so
    // comparing them also checks the order in which boards were entered.
    for (int i = 1; i <= run.state.nodeCount; ++i) keys.push_back(run.state.nodes(i));
    return keys;
  }
  // Gives the first position of the board, or 0 when it is absent; 0 cannot be mistaken for a
  // position because they start at 1.
  int PositionOf(std::int32_t key) {
    for (int i = 1; i <= run.state.nodeCount; ++i)
      if (run.state.nodes(i) == key) return i;
    return 0;
  }
  // An absent board also gives 0, the same as a board without any day bit. Comparing two boards by
  // this value proves something only after PositionOf has shown that they are in the table.
  std::uint8_t DaysOf(std::int32_t key) {
    const int i = PositionOf(key);
    return i == 0 ? 0 : run.state.nodeDays(i);
  }
  // Follows run.Today, so the value changes after SetDate; a test that needs an earlier day's bit
  // must take it before moving the date. Day number 1096 is 137 * 8, which gives 0x01.
  std::uint8_t Bit() const { return static_cast<std::uint8_t>(1u << (run.Today % 8)); }
};

// ---- the fields of one line

struct FieldCase {
  // Also becomes the test's name in the parameter list, so it must be unique and made of letters
  // and digits.
  const char* name;
  std::string line;
  std::string errors;  // console lines before the found line
  std::int32_t key;    // the board counted, 0 for none
  bool remembered;     // the line becomes logResumeLine
};

class NetLogFields : public NetLog, public ::testing::WithParamInterface<FieldCase> {};

// The tested line stands third because a log with a new identity is read from there. The fixture's
// state remembers no identity, so "id" is new.
TEST_P(NetLogFields, TakeTheBoardFromItsColumns) {
  const FieldCase& c = GetParam();
  const std::string out = Scan(Lines({"log", "id", c.line}));
  // The error text and the found line are compared as one string, which fixes their order and
  // rules out other messages.
  EXPECT_EQ(out, c.errors + Found(c.key != 0 ? 1 : 0));
  EXPECT_EQ(Nodes(), c.key != 0 ? std::vector<std::int32_t>{c.key} : std::vector<std::int32_t>{});
  // The remembered line is kept up to 100 characters, which the LongLine case exceeds. A line with
  // a rejected board is remembered as well, but one of another kind is not.
  EXPECT_EQ(run.state.logResumeLine, c.remembered ? c.line.substr(0, 100) : std::string());
}

// Numbers may have leading blanks or a plus sign but no trailing blank: "  6" is 6, "45 " is an
// error. A node cut short by the line end still counts if a digit is left, so "0" gives 12000. In
// HostReadFromAccepColumns the net 012 starts at column 28, so columns 26-28 hold "  0" and 30-32
// hold "2/0"; the error line puts its own slash between them, whatever the separator was. HOSTS
// has its board at the right columns and fails on the S in column 21 alone.
INSTANTIATE_TEST_SUITE_P(
    Audit, NetLogFields,
    ::testing::Values(
        FieldCase{"HostColumns", HostLine("12/16", "012", "045", " 2400", "9999"), "", 12045, true},
        FieldCase{"HostSeparatorNotExamined", HostLine("12/16", "012", "045", "", "    ", 'x'), "",
                  12045, true},
        FieldCase{"LeadingBlanks", HostLine("12/16", "  6", "  2"), "", 6002, true},
        FieldCase{"PlusSigns", HostLine("12/16", "+12", "+45"), "", 12045, true},
        FieldCase{"HighestBoard", HostLine("12/16", "999", "999"), "", 999999, true},
        FieldCase{"NodeZero", HostLine("12/16", "001", "000"), "", 1000, true},
        FieldCase{"NodeCutByTheLineEnd", Stamp("12/16") + "HOST     012/0", "", 12000, true},
        FieldCase{"NetZero", HostLine("12/16", "000", "045"), " error in gtnet.log 000/045\n", 0,
                  true},
        FieldCase{"NegativeNode", HostLine("12/16", "001", "-01"), " error in gtnet.log 001/-01\n",
                  0, true},
        FieldCase{"TrailingBlank", HostLine("12/16", " 12", "45 "), " error in gtnet.log  12/45 \n",
                  0, true},
        FieldCase{"NoNode", Stamp("12/16") + "HOST     012", " error in gtnet.log 012/\n", 0, true},
        FieldCase{"HostReadFromAccepColumns", HostLine("12/16", "012", "045", "", "      "),
                  " error in gtnet.log   0/2/0\n", 0, true},
        FieldCase{"AccepColumns", AccepLine("12/16", "012", "045"), "", 12045, true},
        FieldCase{"AccepReadFromHostColumns", AccepLine("12/16", "012", "045", "TED "),
                  " error in gtnet.log 2/0/5 9\n", 0, true},
        FieldCase{"KindInLowerCase", Stamp("12/16") + "host     012/045", "", 0, false},
        FieldCase{"HostsIsNoHost", Stamp("12/16") + "HOSTS    012/045", "", 0, false},
        FieldCase{"OtherKind", Stamp("12/16") + "SEND     012/045", "", 0, false},
        FieldCase{"DateAlone", "12/16", "", 0, false},
        FieldCase{"LongLine", HostLine("12/16", "012", "045", std::string(300, '.')), "", 12045,
                  true},
        FieldCase{"BinaryBytes", HostLine("12/16", "012", "045", std::string("\0\xFF\x80\x01", 4)),
                  "", 12045, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLog, CountsHostAndAcceptLinesOfTheLastWeek) {
  // 16 December: the 9th to the end of the month count.
  WriteLog({"GT network log", "started 12/01", HostLine("12/16", "012", "045"),
            HostLine("12/ 8", "001", "001"), HostLine("12/ 9", "002", "002"),
            HostLine("11/16", "003", "003"), HostLine(" 1/16", "004", "004"),
            Accept("12/31", "  6", "002"),
            HostLine("12-16", "005", "005") /* the separator is not examined */,
            LogLine("12/16", "XMIT ", "007", "007"), HostLine("12/16", "012", "045"), "12/16"});
  // The four are 012/045, 002/002, 006/002 and 005/005. 16 - 7 = 9 lets the 9th in and keeps the
  // 8th out, 31 December counts though it lies ahead, and the second 012/045 adds nothing.
  EXPECT_EQ(Scan(), " found 4 connects to other net/nodes \n");
  ASSERT_EQ(run.state.nodeCount, 4);
  // New boards are appended in the order of their first counted line.
  EXPECT_EQ(run.state.nodes(1), 12045);
  EXPECT_EQ(run.state.nodes(2), 2002);
  EXPECT_EQ(run.state.nodes(3), 6002);
  EXPECT_EQ(run.state.nodes(4), 5005);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.state.nodeDays(i), Bit());
  EXPECT_EQ(run.state.logIdentity, "started 12/01");
  // The repeated 012/045 line is remembered although it counted nothing new. The bare date after
  // it is neither a HOST nor an ACCEP line and so does not replace it.
  EXPECT_EQ(run.state.logResumeLine, HostLine("12/16", "012", "045"));
}

TEST_F(NetLog, InvalidBoardsAreReportedAndStillRemembered) {
  WriteLog({"log", "id", HostLine("12/16", "000", "045"), HostLine("12/16", "012", "4x5"),
            HostLine("12/16", "-12", "045"), Accept("12/16", "100", "   "),
            HostLine("12/16", "999", "999")});
  // The rejected boards are a net of zero, a node with a letter in it, a negative net and a blank
  // node. Each is shown as it stood in its columns, and the scan goes on to the good board after
  // them.
  EXPECT_EQ(Scan(),
            " error in gtnet.log 000/045\n"
            " error in gtnet.log 012/4x5\n"
            " error in gtnet.log -12/045\n"
            " error in gtnet.log 100/   \n"
            " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 1);
  // The identity is unchanged but the remembered 999/999 line is gone, so this scan takes the
  // corruption path and rescans. The rejected line is then the last one of a known kind and must
  // be the one remembered.
  WriteLog({"log", "id", HostLine("12/16", "000", "045")});
  Scan();
  EXPECT_EQ(run.state.logResumeLine, HostLine("12/16", "000", "045"));
}

// ---- the date window

struct DateCase {
  const char* name;
  int year, month, day;
  // Five characters as they stand in columns 1-5, so that the rest of the line keeps its columns.
  std::string lineDate;
  bool counts;
};

class NetLogDates : public NetLog, public ::testing::WithParamInterface<DateCase> {};

TEST_P(NetLogDates, CountTheCurrentMonthFromSevenDaysBack) {
  const DateCase& c = GetParam();
  // The window is reckoned from the run's date, so the date has to be set before the scan.
  SetDate(c.year, c.month, c.day);
  const std::string line = HostLine(c.lineDate, "012", "045");
  EXPECT_EQ(Scan(Lines({"log", "id", line})), Found(c.counts ? 1 : 0));
  EXPECT_EQ(run.state.nodeCount, c.counts ? 1 : 0);
  // A line outside the window is not remembered, unlike a line inside it with a bad board.
  EXPECT_EQ(run.state.logResumeLine, c.counts ? line : std::string());
}

// A line counts when its month is the current one and its day is at least today's less 7; there is
// no upper limit. On the 15th the bound is 15 - 7 = 8, so 12/08 counts and 12/07 does not. On the
// 3rd it is -4, so 12/ 1 and even 12/28 count, while November's last days fail on the month. The
// day 9 would pass on the 15th, so "9 " failing shows that a trailing blank spoils the number.
INSTANTIATE_TEST_SUITE_P(
    Audit, NetLogDates,
    ::testing::Values(DateCase{"On3rdThe28thBefore", 2009, 12, 3, "11/28", false},
                      DateCase{"On3rdThe29thBefore", 2009, 12, 3, "11/29", false},
                      DateCase{"On3rdThe30thBefore", 2009, 12, 3, "11/30", false},
                      DateCase{"On3rdThe31stBefore", 2009, 12, 3, "10/31", false},
                      DateCase{"On3rdThe1st", 2009, 12, 3, "12/ 1", true},
                      DateCase{"On3rdThe3rd", 2009, 12, 3, "12/03", true},
                      DateCase{"On3rdLaterInTheMonth", 2009, 12, 3, "12/28", true},
                      DateCase{"On15thThe7th", 2009, 12, 15, "12/07", false},
                      DateCase{"On15thThe7thBlank", 2009, 12, 15, "12/ 7", false},
                      DateCase{"On15thThe8th", 2009, 12, 15, "12/08", true},
                      DateCase{"On15thThe8thBlank", 2009, 12, 15, "12/ 8", true},
                      DateCase{"On15thThe15th", 2009, 12, 15, "12/15", true},
                      DateCase{"On15thThe16th", 2009, 12, 15, "12/16", true},
                      DateCase{"DayWithSign", 2009, 12, 15, "12/+9", true},
                      DateCase{"NegativeDay", 2009, 12, 15, "12/-9", false},
                      DateCase{"DayWithTrailingBlank", 2009, 12, 15, "12/9 ", false},
                      DateCase{"DayNotANumber", 2009, 12, 15, "12/1x", false},
                      DateCase{"MonthWithBlank", 2010, 1, 5, " 1/05", true},
                      DateCase{"MonthWithZero", 2010, 1, 5, "01/ 5", true},
                      DateCase{"MonthWithSign", 2010, 1, 5, "+1/05", true},
                      DateCase{"MonthWithTrailingBlank", 2010, 1, 5, "1 /05", false},
                      DateCase{"LastMonthOfTheYearBefore", 2010, 1, 5, "12/31", false},
                      DateCase{"OtherMonthSameDay", 2010, 1, 5, " 2/05", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLog, EarlyInTheMonthThePreviousMonthIsPassedOver) {
  SetDate(2009, 12, 3);
  WriteLog({"log", "id", HostLine("11/28", "001", "001"), HostLine("11/30", "001", "002"),
            HostLine("12/ 1", "001", "003"), HostLine("12/03", "001", "004")});
  // 28 and 30 November are less than a week back, yet the month test drops them: the window never
  // reaches over a month's start.
  EXPECT_EQ(Scan(), " found 2 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(1001), 0);
  EXPECT_NE(PositionOf(1003), 0);
}

// ---- the run-day bits

struct DayBitCase {
  int day;  // of January 1990; the 1st is net mail day 1096, remainder 0
  std::uint8_t bit;
  int connects;
  std::uint8_t daysAfter;
};

// The rows build on each other, as the state is kept through the loop, so their order matters. A
// scan adds its day's bit and clears none: the byte grows 0x01, 0x03, 0x07 up to 0xFF on the 8th.
// On the 9th the day number is 1104, remainder 0 again; that bit is still set from the 1st, so the
// board does not count as a connect.
TEST_F(NetLog, TheRunDayBitFollowsTheDayNumberModuloEight) {
  const DayBitCase cases[] = {{1, 1, 1, 0x01},  {2, 2, 1, 0x03},   {3, 4, 1, 0x07},
                              {4, 8, 1, 0x0F},  {5, 16, 1, 0x1F},  {6, 32, 1, 0x3F},
                              {7, 64, 1, 0x7F}, {8, 128, 1, 0xFF}, {9, 1, 0, 0xFF},
                              {17, 1, 0, 0xFF}, {18, 2, 0, 0xFF}};
  for (const DayBitCase& c : cases) {
    SCOPED_TRACE("1 January 1990 + " + std::to_string(c.day - 1));
    SetDate(1990, 1, c.day);
    // Checks the ground the table stands on: if the day number were off, each expected bit would
    // be wrong for another reason.
    ASSERT_EQ(run.Today, 1095 + c.day);
    std::string date = std::to_string(c.day);
    // A one-digit day gets a leading blank to keep the date at five characters.
    date.insert(0, 2 - date.size(), ' ');
    // A new identity each day: the whole log is read again.
    EXPECT_EQ(Scan(Lines({"log", "day " + date, HostLine(" 1/" + date, "012", "045"),
                          HostLine(" 1/" + date, "012", "045")})),
              Found(c.connects));
    // Must hold before the day bits at position 1 mean anything, and shows that the repeated days
    // append no second entry.
    ASSERT_EQ(run.state.nodeCount, 1);
    EXPECT_NE(run.state.nodeDays(1) & c.bit, 0);
    EXPECT_EQ(run.state.nodeDays(1), c.daysAfter);
  }
}

// A board seen twice in a loaded table gets the bit at both positions.
TEST_F(NetLog, EveryPositionOfTheBoardGetsTheBit) {
  run.state.nodeCount = 3;
  run.state.nodes(1) = 12045;
  run.state.nodes(2) = 5005;
  run.state.nodes(3) = 12045;
  // Position 3 starts with today's bit and position 1 without it. The scan must therefore not stop
  // at a position that has the bit already, and filling in position 1 makes the board count once,
  // not twice.
  run.state.nodeDays(3) = static_cast<std::uint8_t>(1u << (run.Today % 8));
  EXPECT_EQ(Scan(Lines({"log", "id", HostLine("12/16", "012", "045")})), Found(1));
  EXPECT_EQ(run.state.nodeCount, 3);
  EXPECT_EQ(run.state.nodeDays(1), run.state.nodeDays(3));
  EXPECT_EQ(run.state.nodeDays(2), 0);
}

TEST_F(NetLog, ABoardCountsOncePerRunDay) {
  WriteLog({"log", "id"});
  for (int i = 0; i < 10; ++i) AppendLog({HostLine("12/16", "012", "045")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  // Taken before the date moves, since Bit() would give the next day's bit afterwards.
  const std::uint8_t firstBit = Bit();

  SetDate(2009, 12, 17);
  // An empty resume line with an unchanged identity means reading from the third line, without the
  // corruption message.
  run.state.logResumeLine.clear();  // read the whole log again on the next day
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 1);
  EXPECT_EQ(run.state.nodeDays(1), firstBit | Bit());
  // All ten lines equal the remembered one and the first match is taken, so the other nine are
  // read again. They count nothing because today's bit is set already.
  EXPECT_EQ(Scan(), " found 0 connects to other net/nodes \n");
}

TEST_F(NetLog, LoadedBoardsKeepTheirPlaceAndDays) {
  run.state.nodeCount = 2;
  run.state.nodes(1) = 5005;
  run.state.nodeDays(1) = 0;
  run.state.nodes(2) = 12045;
  // This board has today's bit before the scan, so its line is no new connect; the one found is
  // 005/005, whose position had no bit.
  run.state.nodeDays(2) = Bit();
  WriteLog({"log", "id", HostLine("12/16", "012", "045"), HostLine("12/16", "005", "005")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 2);
  EXPECT_EQ(run.state.nodeDays(1), Bit());
}

// ---- where the scan starts

struct ResumeCase {
  const char* name;
  std::string identity, resume;  // remembered from the last scan
  std::string log;
  // Set when the identity is the remembered one but a non-empty resume line is not found in the
  // log.
  bool corrupted;
  // No board has a bit beforehand and no case names one twice, so the length of this list is also
  // the number in the found line.
  std::vector<std::int32_t> boards;  // counted, in table order
  // Both fields as the scan leaves them, cut to 100 characters; they are what the next run would
  // start from.
  std::string identityAfter, resumeAfter;
};

class NetLogResume : public NetLog, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(NetLogResume, StartsWhereTheLastScanStopped) {
  const ResumeCase& c = GetParam();
  // Taken before the log fields are filled in and while the table is empty. A match with the saved
  // file therefore also shows that the save comes before the rescan enters its boards.
  const std::string saved = StateBytes(run.state);  // both log fields empty
  run.state.logIdentity = c.identity;
  run.state.logResumeLine = c.resume;
  const int n = static_cast<int>(c.boards.size());
  EXPECT_EQ(Scan(c.log), (c.corrupted ? " gtnet.log has been corrupted \n" : "") + Found(n));
  EXPECT_EQ(Nodes(), c.boards);
  EXPECT_EQ(run.state.logIdentity, c.identityAfter);
  EXPECT_EQ(run.state.logResumeLine, c.resumeAfter);
  // Only the corruption rule saves, at once, with both log fields empty.
  if (c.corrupted)
    EXPECT_EQ(ReadFile("GT/linkstdb.bin"), saved);
  else
    EXPECT_FALSE(Exists("GT/linkstdb.bin"));
}

// H(1) has 41 characters, so the line has 341 and its first 100 end within the dots.
const std::string kLong = H(1) + std::string(300, '.');
// The length 3 is given because the zero byte would otherwise end the literal at once.
const std::string kBinary = H(1) + std::string("\0\xFF\x80", 3);

INSTANTIATE_TEST_SUITE_P(
    Audit, NetLogResume,
    ::testing::Values(
        ResumeCase{"SameLogGoesOnAfterTheRememberedLine",
                   "id",
                   H(1),
                   Lines({"hdr", "id", H(2), H(1), H(3)}),
                   false,
                   {3001},
                   "id",
                   H(3)},
        ResumeCase{"AShorterLineOfTheSameDateIsNotTheRememberedOne",
                   "id",
                   H(1),
                   Lines({"hdr", "id", "12/16 10:00", H(2), H(1), H(3)}),
                   false,
                   {3001},
                   "id",
                   H(3)},
        ResumeCase{"TheFirstLineMayChange",
                   "id",
                   H(1),
                   Lines({"other", "id", H(1), H(3)}),
                   false,
                   {3001},
                   "id",
                   H(3)},
        ResumeCase{"RememberedLineLastNothingNew",
                   "id",
                   H(1),
                   Lines({"hdr", "id", H(2), H(1)}),
                   false,
                   {},
                   "id",
                   H(1)},
        ResumeCase{"TheFirstOfTwoEqualLinesIsTaken",
                   "id",
                   H(1),
                   Lines({"hdr", "id", H(1), H(2), H(1), H(3)}),
                   false,
                   {2001, 1001, 3001},
                   "id",
                   H(3)},
        ResumeCase{"TheRememberedLineMayBeTheIdentity",
                   "id",
                   "id",
                   Lines({"hdr", "id", "id", H(2)}),
                   false,
                   {2001},
                   "id",
                   H(2)},
        ResumeCase{"ANewIdentityReadsFromTheThirdLine",
                   "old",
                   H(1),
                   Lines({H(4), "new", H(1), H(2)}),
                   false,
                   {1001, 2001},
                   "new",
                   H(2)},
        ResumeCase{"IdentityDiffersByATrailingBlank",
                   "id",
                   H(1),
                   Lines({H(4), "id ", H(2)}),
                   false,
                   {2001},
                   "id ",
                   H(2)},
        ResumeCase{"NoRememberedLineReadsFromTheThirdLine",
                   "id",
                   "",
                   Lines({H(4), "id", H(2)}),
                   false,
                   {2001},
                   "id",
                   H(2)},
        ResumeCase{"AMissingRememberedLineRescansFromTheFirst",
                   "id",
                   H(9),
                   Lines({H(4), "id", H(2)}),
                   true,
                   {4001, 2001},
                   "id",
                   H(2)},
        ResumeCase{"AShorterRememberedLineIsNoPrefix",
                   "id",
                   H(1),
                   Lines({"hdr", "id", H(1) + " more", H(2)}),
                   true,
                   {1001, 2001},
                   "id",
                   H(2)},
        ResumeCase{"ALongLineIsFoundByItsFirst100",
                   "id",
                   kLong.substr(0, 100),
                   Lines({"hdr", "id", kLong.substr(0, 100) + std::string(200, 'x'), H(2)}),
                   false,
                   {2001},
                   "id",
                   H(2)},
        ResumeCase{"ALongIdentityIsComparedOnItsFirst100",
                   std::string(100, 'i'),
                   H(1),
                   Lines({"hdr", std::string(100, 'i') + "tail", H(1), H(2)}),
                   false,
                   {2001},
                   std::string(100, 'i'),
                   H(2)},
        ResumeCase{"BinaryBytesInTheRememberedLine",
                   "id",
                   kBinary,
                   "hdr\r\nid\r\n" + kBinary + "\r\n" + H(2) + "\r\n",
                   false,
                   {2001},
                   "id",
                   H(2)},
        ResumeCase{"EmptyLogNothingRemembered", "", "", "", false, {}, "", ""},
        ResumeCase{"EmptyLogAfterAnEmptyIdentity", "", H(1), "", true, {}, "", ""},
        // A new log (its identity empty) forgets the old log's line.
        ResumeCase{"SingleLineLog", "old", H(1), "only\r\n", false, {}, "", ""},
        ResumeCase{"ControlZEndsTheLog",
                   "id",
                   "",
                   "hdr\r\nid\r\n" + H(2) + "\r\n\x1A" + H(3),
                   false,
                   {2001},
                   "id",
                   H(2)},
        ResumeCase{"LoneCrAndLfEndLinesAndTheLastNeedsNone",
                   "id",
                   "",
                   "hdr\rid\n" + H(2) + "\r" + H(3) + "\n" + H(4),
                   false,
                   {2001, 3001, 4001},
                   "id",
                   H(4)},
        ResumeCase{"LongLinesAnywhere",
                   "id",
                   "",
                   Lines({std::string(100000, 'h'), "id", std::string(70000, 'z'), H(2)}),
                   false,
                   {2001},
                   "id",
                   H(2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLog, TheSameLogResumesAfterTheRememberedLine) {
  WriteLog({"log", "id", HostLine("12/15", "001", "001")});
  Scan();
  // An earlier line that appeared before the remembered one is not read
  // again; only what follows it is.
  WriteLog({"log", "id", HostLine("12/15", "009", "009"), HostLine("12/15", "001", "001"),
            HostLine("12/16", "002", "002")});
  // 009/009 is within the window and would count if read, so a result of 1 shows that the scan
  // began behind the remembered line.
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(9009), 0);
  EXPECT_NE(PositionOf(2002), 0);
  EXPECT_EQ(run.state.logResumeLine, HostLine("12/16", "002", "002"));
}

TEST_F(NetLog, ANewLogIsReadFromItsThirdLine) {
  WriteLog({"log", "id", HostLine("12/15", "001", "001")});
  Scan();
  WriteLog({HostLine("12/16", "008", "008"), "new id", HostLine("12/15", "002", "002")});
  // The remembered 001/001 line is missing from this log too, but the new identity decides first,
  // so there is no corruption message. 008/008 on the first line is not read.
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(8008), 0);
  EXPECT_EQ(run.state.logIdentity, "new id");
}

TEST_F(NetLog, ANewLogThatCountsNothingIsNotTakenForACorruptedOne) {
  WriteLog({"log", "id", HostLine("12/15", "001", "001")});
  Scan();
  // The first run on the new log finds no line of the week: the old log's
  // resume line must not stay with the new identity.
  WriteLog({"log", "new id", HostLine("11/15", "002", "002")});
  EXPECT_EQ(Scan(), " found 0 connects to other net/nodes \n");
  EXPECT_EQ(run.state.logIdentity, "new id");
  EXPECT_EQ(run.state.logResumeLine, "");
  // The identity is now the remembered one. A resume line left over from the old log would not be
  // found here, and the scan would print the corruption message and rescan.
  AppendLog({HostLine("12/16", "003", "003")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.logResumeLine, HostLine("12/16", "003", "003"));
}

TEST_F(NetLog, AMissingResumeLineRescansTheWholeLog) {
  WriteLog({"log", "id", HostLine("12/15", "001", "001")});
  Scan();
  WriteLog({HostLine("12/16", "008", "008"), "id", HostLine("12/15", "002", "002")});
  // The identity matches and the 001/001 line is gone. The rescan starts at the first line, unlike
  // the reading of a new log, so 008/008 counts as well.
  EXPECT_EQ(Scan(), " gtnet.log has been corrupted \n found 2 connects to other net/nodes \n");
  EXPECT_NE(PositionOf(8008), 0);  // from the first line on
  EXPECT_NE(PositionOf(2002), 0);
  EXPECT_EQ(run.state.logIdentity, "id");
  // The state was saved at once with both log fields empty.
  const std::string saved = ReadFile("GT/linkstdb.bin");
  // An ASSERT, because the two bytes read next must lie inside the file's text.
  ASSERT_EQ(saved.size(), 13423u);
  EXPECT_EQ(saved[107], 0);
  EXPECT_EQ(saved[208], 0);
  // The next run goes on after the last line counted.
  AppendLog({HostLine("12/16", "003", "003")});
  // Moving to the next day makes a second reading visible: boards read again would get the bit of
  // the 17th and count once more, for 3 instead of 1.
  SetDate(2009, 12, 17);
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  // Both boards are known to be in the table from the checks above, so equal bytes mean that each
  // has the bit of the 16th and neither was read again.
  EXPECT_EQ(DaysOf(8008), DaysOf(2002));
  EXPECT_NE(DaysOf(3003), DaysOf(2002));
}

TEST_F(NetLog, ALongCountedLineIsFoundAgainByItsFirstCharacters) {
  const std::string longLine = HostLine("12/16", "001", "001") + std::string(300, '.');
  WriteLog({"log", std::string(150, 'i'), longLine});
  Scan();
  EXPECT_EQ(run.state.logResumeLine, longLine.substr(0, 100));
  EXPECT_EQ(run.state.logIdentity, std::string(100, 'i'));
  AppendLog({HostLine("12/16", "002", "002")});
  // The remembered 100 characters must match the longer line in the log. Otherwise the output
  // would begin with the corruption message and the comparison would fail.
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
}

TEST_F(NetLog, ShortEmptyAndBinaryLogsCountNothing) {
  for (const std::string& text :
       {std::string(), std::string("only one line"),
        std::string("\x1A"
                    "ignored after ctrl-z"),
        std::string("a\r\n\x01\x02\xFF\x80\r\n") + std::string(100000, '\x00') + "\n\xFE\xFE/",
        std::string(70000, 'x')}) {
    // Set anew on each pass so that every log here starts as one with a new identity. The resume
    // line stays empty because no line counts, so no pass can report corruption.
    run.state.logIdentity = "old";
    WriteFile("GT/gtnet.log", text);
    console_->output.clear();
    ScanNetworkLog(run);
    EXPECT_EQ(console_->output, " found 0 connects to other net/nodes \n");
    EXPECT_EQ(run.state.nodeCount, 0);
  }
  WriteFile("GT/gtnet.log", "one line");
  // The old identity is put back first, so that the empty one checked below can come from this
  // scan alone: a log without a second line has an empty identity.
  run.state.logIdentity = "old";
  ScanNetworkLog(run);
  EXPECT_EQ(run.state.logIdentity, "");
}

// ---- what stops a scan, and quiet mode

// The error box either way; the message where a sysop area and a loaded
// state let one be left.
TEST_F(NetLog, AMissingLogStops) {
  // The case without an area has to come first, since the area stays in place for the rest of the
  // test once it is made.
  for (const bool withArea : {false, true}) {
    SCOPED_TRACE(withArea ? "with a sysop area" : "without a sysop area");
    if (withArea) {
      MakeSysopArea();
      run.stateLoaded = true;
    }
    console_->output.clear();
    EXPECT_EQ(Stops([&] { ScanNetworkLog(run); }), 1);
    // A result of 0 means that the output begins with this text; what the error box says after its
    // first line is left open.
    EXPECT_EQ(console_->output.find(" gtnet.log not found -- program halted \n\n"
                                    " ******************* ERROR"),
              0u);
    if (withArea) {
      EXPECT_NE(ReadFile("GT/MSGS/GTMSGS/00001.MES")
                    .find("\r\n gtnet.log not found -- may be you just re-started it \r\n"),
                std::string::npos);
    }
  }
}

struct LimitCase {
  const char* name;
  int loaded;     // boards already in the table, none with today's bit
  int fresh;      // new boards in the log
  bool oldAgain;  // the log also names the first loaded board
  bool stops;
  // Stands last with a default so that a case need not name it; one case turns it off to check the
  // stop without a message.
  bool withArea = true;  // a sysop area and a loaded state take the stop's message
};

class NetLogLimit : public NetLog, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(NetLogLimit, The1000thBoardStops) {
  const LimitCase& c = GetParam();
  // Builds the loaded keys with the host library's own function, so they match what the scan makes
  // of the same board. The first key is for 011/000.
  const auto key = [](int net, int node) {
    return host::NetNodeKey(static_cast<std::int16_t>(net), static_cast<std::int16_t>(node));
  };
  // Loaded boards use nets 11 to 20 and the new ones below nets 1 to 10, a hundred nodes each, so
  // the two sets never share a board, even at 999 loaded or 1000 new.
  for (int i = 0; i < c.loaded; ++i) {
    run.state.nodes(i + 1) = key(11 + i / 100, i % 100);
    run.state.nodeDays(i + 1) = 0;
  }
  run.state.nodeCount = static_cast<std::int16_t>(c.loaded);
  std::vector<std::string> lines{"log", "id"};
  // 011/000 is the board at position 1. Its day byte is 0, so it counts as a connect but takes no
  // new place.
  if (c.oldAgain) lines.push_back(HostLine("12/16", "011", "000"));
  for (int i = 0; i < c.fresh; ++i) {
    // Twelve characters hold any int with its sign and the closing zero, so snprintf cannot cut
    // the number.
    char net[12], node[12];
    std::snprintf(net, sizeof net, "%03d", 1 + i / 100);
    std::snprintf(node, sizeof node, "%03d", i % 100);
    lines.push_back(HostLine("12/16", net, node));
  }
  WriteFile("GT/gtnet.log", Lines(lines));
  if (c.withArea) {
    MakeSysopArea();
    run.stateLoaded = true;
  }
  console_->output.clear();
  const int code = Stops([&] { ScanNetworkLog(run); });
  if (c.stops) {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(console_->output.find(" sorry, the program can only handle 999 connects \n\n"
                                    " ******************* ERROR"),
              0u);
    if (c.withArea) {
      EXPECT_NE(ReadFile("GT/MSGS/GTMSGS/00001.MES")
                    .find("\r\n more than 1000 connects  ( boy are you busy !!! ) \r\n"),
                std::string::npos);
    }
    // The board that breaks the limit is still added to the count before the stop: 998 loaded and
    // 2 new ones give 1000.
    EXPECT_EQ(run.state.nodeCount, 1000);
  } else {
    EXPECT_EQ(code, 0);
    // Connects and table size differ here. With 998 loaded, one new board and the old one again, 2
    // connects are found while the table grows to 999.
    EXPECT_EQ(console_->output, Found(c.fresh + (c.oldAgain ? 1 : 0)));
    EXPECT_EQ(run.state.nodeCount, c.loaded + c.fresh);
  }
}

// The limit concerns the boards in the table, not the connects of one run: a full table of 999
// takes a known board again but stops at a single new one. An empty table likewise holds 999 and
// stops at the next.
INSTANTIATE_TEST_SUITE_P(
    Audit, NetLogLimit,
    ::testing::Values(LimitCase{"EmptyTable999Fit", 0, 999, false, false},
                      LimitCase{"EmptyTable1000Stop", 0, 1000, false, true},
                      LimitCase{"EmptyTable1000StopWithoutArea", 0, 1000, false, true, false},
                      LimitCase{"Loaded998OneMoreFits", 998, 1, true, false},
                      LimitCase{"Loaded998TwoMoreStop", 998, 2, false, true},
                      LimitCase{"FullTableOldBoardFits", 999, 0, true, false},
                      LimitCase{"FullTableNewBoardStops", 999, 1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Quiet mode (seeding) leaves out the found line only.
TEST_F(NetLog, QuietModeKeepsOnlyTheOtherLines) {
  struct Case {
    const char* name;
    std::string identity, resume;  // remembered from the last scan
    std::string log;
    std::string out;
    std::vector<std::int32_t> boards;
  };
  const Case cases[] = {
      {"a plain scan says nothing",
       "",
       "",
       Lines({"log", "id", HostLine("12/16", "001", "001")}),
       "",
       {1001}},
      {"the corruption and a bad board are still told",
       "id",
       H(9),
       Lines({"hdr", "id", HostLine("12/16", "000", "045"), H(2)}),
       " gtnet.log has been corrupted \n error in gtnet.log 000/045\n",
       {2001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the first case's board 1001 would still stand in the table and the second
    // case's list would not match.
    ClearNodeTable(run.state);
    run.quietMode = true;
    run.state.logIdentity = c.identity;
    run.state.logResumeLine = c.resume;
    // In the second case H(9) is missing under an unchanged identity, so the corruption message
    // comes first and the bad board follows during the rescan. The one connect found, 2001, is
    // entered without a line about it.
    EXPECT_EQ(Scan(c.log), c.out);
    EXPECT_EQ(Nodes(), c.boards);
  }
}

}  // namespace
}  // namespace linkstat::testing
