// gtnet.log: which lines count, the run-day bits, the resume line and the
// corruption rule.
#include "linkstat/netlog.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "dos/bytes.h"
#include "fakes.h"

namespace linkstat::testing {
namespace {

// A log line with the date and kind fields at their columns.
std::string LogLine(const char* date, const char* kind, const char* net, const char* node) {
  std::string line = std::string(date) + " 10:00:00  ";  // columns 1-16
  line += kind;
  const bool host = std::string(kind) == "HOST ";
  // The net starts at column 26 on a HOST line and at column 28 on the others. Net and node must
  // be passed three characters wide, blanks included, because the scan reads them by column.
  line.resize(host ? 25 : 27, ' ');
  line += net;
  line += '/';
  line += node;
  return line + " 2400 bps";
}
std::string Host(const char* date, const char* net, const char* node) {
  return LogLine(date, "HOST ", net, node);
}
std::string Accept(const char* date, const char* net, const char* node) {
  return LogLine(date, "ACCEPT", net, node);
}

// The state in run lasts through a test, so a second Scan behaves like the next run on the same
// board, with the log identity, resume line and node table of the first.
class NetLog : public LinkstatTest {
 protected:
  void WriteLog(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile("GT/gtnet.log", text);
  }
  // Puts lines behind the existing text, as the host does when its log grows; WriteLog replaces
  // the whole log, which is how the tests make a new or damaged one.
  void AppendLog(std::initializer_list<std::string> lines) {
    std::string text = ReadFile("GT/gtnet.log");
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile("GT/gtnet.log", text);
  }
  // Scans and gives the console output.
  std::string Scan() {
    console_->output.clear();
    ScanNetworkLog(run);
    return console_->output;
  }
  int PositionOf(std::int32_t key) {
    for (int i = 1; i <= run.state.nodeCount; ++i)
      if (run.state.nodes(i) == key) return i;
    return 0;
  }
  // Gives 0 for a board that is absent as well as for one without days, so presence has to be
  // tested with PositionOf.
  std::uint8_t DaysOf(std::int32_t key) {
    const int i = PositionOf(key);
    return i == 0 ? 0 : run.state.nodeDays(i);
  }
  // One bit for each run day, by its number modulo 8: day 8384 gives bit 0 and day 8385 bit 1. A
  // byte tells eight days in a row apart; the ninth would reuse the first one's bit.
  std::uint8_t Bit() const { return static_cast<std::uint8_t>(1u << (run.Today % 8)); }
};

TEST_F(NetLog, CountsHostAndAcceptLinesOfTheLastWeek) {
  // 16 December: the 9th to the end of the month count.
  WriteLog({"GT network log", "started 12/01", Host("12/16", "012", "045"),
            Host("12/ 8", "001", "001"), Host("12/ 9", "002", "002"), Host("11/16", "003", "003"),
            Host(" 1/16", "004", "004"), Accept("12/31", "  6", "002"),
            Host("12-16", "005", "005") /* the separator is not examined */,
            LogLine("12/16", "XMIT ", "007", "007"), Host("12/16", "012", "045"), "12/16"});
  // 12/ 8 is a day too old, 11/16 and 1/16 are in other months and XMIT is not a counted kind.
  // That leaves 012/045, 002/002, 006/002 and 005/005, numbered as they first appear.
  EXPECT_EQ(Scan(), " found 4 connects to other net/nodes \n");
  ASSERT_EQ(run.state.nodeCount, 4);
  EXPECT_EQ(run.state.nodes(1), 12045);
  EXPECT_EQ(run.state.nodes(2), 2002);
  EXPECT_EQ(run.state.nodes(3), 6002);
  EXPECT_EQ(run.state.nodes(4), 5005);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.state.nodeDays(i), Bit());
  EXPECT_EQ(run.state.logIdentity, "started 12/01");
  // The last line that qualifies is remembered even though 012/045 had been counted before;
  // otherwise the next run would read it again.
  EXPECT_EQ(run.state.logResumeLine, Host("12/16", "012", "045"));
}

TEST_F(NetLog, EarlyInTheMonthThePreviousMonthIsPassedOver) {
  // A week back from the 3rd reaches into November, but lines of another month are never counted,
  // so 11/28 and 11/30 are lost and two remain.
  SetDate(2009, 12, 3);
  WriteLog({"log", "id", Host("11/28", "001", "001"), Host("11/30", "001", "002"),
            Host("12/ 1", "001", "003"), Host("12/03", "001", "004")});
  EXPECT_EQ(Scan(), " found 2 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(1001), 0);
  EXPECT_NE(PositionOf(1003), 0);
}

TEST_F(NetLog, ABoardCountsOncePerRunDay) {
  WriteLog({"log", "id"});
  for (int i = 0; i < 10; ++i) AppendLog({Host("12/16", "012", "045")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  const std::uint8_t firstBit = Bit();

  SetDate(2009, 12, 17);
  run.state.logResumeLine.clear();  // read the whole log again on the next day
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 1);
  // The second day adds its own bit to the first, 1 | 2 = 3, in the same slot. Ten lines of one
  // day had set just one bit, and the count printed is of bits newly set, not of lines.
  EXPECT_EQ(run.state.nodeDays(1), firstBit | Bit());
  EXPECT_EQ(Scan(), " found 0 connects to other net/nodes \n");
}

TEST_F(NetLog, TheSameLogResumesAfterTheRememberedLine) {
  WriteLog({"log", "id", Host("12/15", "001", "001")});
  Scan();
  // An earlier line that appeared before the remembered one is not read
  // again; only what follows it is.
  WriteLog({"log", "id", Host("12/15", "009", "009"), Host("12/15", "001", "001"),
            Host("12/16", "002", "002")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(9009), 0);
  EXPECT_NE(PositionOf(2002), 0);
  EXPECT_EQ(run.state.logResumeLine, Host("12/16", "002", "002"));
}

TEST_F(NetLog, ANewLogIsReadFromItsThirdLine) {
  WriteLog({"log", "id", Host("12/15", "001", "001")});
  Scan();
  // A changed second line means a new log. Its first two lines are taken as a heading, so 008/008
  // is passed over although it has the form of a connect.
  WriteLog({Host("12/16", "008", "008"), "new id", Host("12/15", "002", "002")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(PositionOf(8008), 0);
  EXPECT_EQ(run.state.logIdentity, "new id");
}

TEST_F(NetLog, ANewLogThatCountsNothingIsNotTakenForACorruptedOne) {
  WriteLog({"log", "id", Host("12/15", "001", "001")});
  Scan();
  // The first run on the new log finds no line of the week: the old log's
  // resume line must not stay with the new identity.
  WriteLog({"log", "new id", Host("11/15", "002", "002")});
  EXPECT_EQ(Scan(), " found 0 connects to other net/nodes \n");
  EXPECT_EQ(run.state.logIdentity, "new id");
  EXPECT_EQ(run.state.logResumeLine, "");
  // An empty resume line means that nothing was remembered, not that something is missing, so this
  // scan reports no corruption.
  AppendLog({Host("12/16", "003", "003")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.logResumeLine, Host("12/16", "003", "003"));
}

TEST_F(NetLog, AMissingResumeLineRescansTheWholeLog) {
  WriteLog({"log", "id", Host("12/15", "001", "001")});
  Scan();
  // The second line is unchanged but the remembered line is gone, which is the sign of corruption.
  // Here the scan starts at the first line, so 008/008 counts, unlike in a new log.
  WriteLog({Host("12/16", "008", "008"), "id", Host("12/15", "002", "002")});
  EXPECT_EQ(Scan(), " gtnet.log has been corrupted \n found 2 connects to other net/nodes \n");
  EXPECT_NE(PositionOf(8008), 0);  // from the first line on
  EXPECT_NE(PositionOf(2002), 0);
  EXPECT_EQ(run.state.logIdentity, "id");
  // The state was saved at once with both log fields empty.
  const std::string saved = ReadFile("GT/linkstdb.bin");
  ASSERT_EQ(saved.size(), 13423u);
  // Offsets 107 and 208 are the length bytes of the log identity and the resume line. The identity
  // is "id" again in memory by now, so the save must have come before the rescan.
  EXPECT_EQ(saved[107], 0);
  EXPECT_EQ(saved[208], 0);
  // The next run goes on after the last line counted.
  AppendLog({Host("12/16", "003", "003")});
  // On another day a new connect sets a different bit, which separates 003/003 from the boards
  // counted the day before.
  SetDate(2009, 12, 17);
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(DaysOf(8008), DaysOf(2002));
  EXPECT_NE(DaysOf(3003), DaysOf(2002));
}

TEST_F(NetLog, InvalidBoardsAreReportedAndStillRemembered) {
  WriteLog({"log", "id", Host("12/16", "000", "045"), Host("12/16", "012", "4x5"),
            Host("12/16", "-12", "045"), Accept("12/16", "100", "   "),
            Host("12/16", "999", "999")});
  EXPECT_EQ(Scan(),
            " error in gtnet.log 000/045\n"
            " error in gtnet.log 012/4x5\n"
            " error in gtnet.log -12/045\n"
            " error in gtnet.log 100/   \n"
            " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 1);
  // An invalid line that is the last one of the week still becomes the resume line, so the same
  // error is not reported again by the next run.
  WriteLog({"log", "id", Host("12/16", "000", "045")});
  Scan();
  EXPECT_EQ(run.state.logResumeLine, Host("12/16", "000", "045"));
}

TEST_F(NetLog, ALongCountedLineIsFoundAgainByItsFirstCharacters) {
  const std::string longLine = Host("12/16", "001", "001") + std::string(300, '.');
  WriteLog({"log", std::string(150, 'i'), longLine});
  Scan();
  // The state keeps 100 characters. Lines of the log must be cut to the same length before they
  // are compared, or this one would never be found and the log would be reported as corrupted.
  EXPECT_EQ(run.state.logResumeLine, longLine.substr(0, 100));
  EXPECT_EQ(run.state.logIdentity, std::string(100, 'i'));
  AppendLog({Host("12/16", "002", "002")});
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
}

TEST_F(NetLog, ShortEmptyAndBinaryLogsCountNothing) {
  for (const std::string& text :
       {std::string(), std::string("only one line"),
        std::string("\x1A"
                    "ignored after ctrl-z"),
        std::string("a\r\n\x01\x02\xFF\x80\r\n") + std::string(100000, '\x00') + "\n\xFE\xFE/",
        std::string(70000, 'x')}) {
    // An identity that matches none of the texts makes each of them a new log, whatever the scan
    // before it left behind.
    run.state.logIdentity = "old";
    WriteFile("GT/gtnet.log", text);
    console_->output.clear();
    ScanNetworkLog(run);
    EXPECT_EQ(console_->output, " found 0 connects to other net/nodes \n");
    EXPECT_EQ(run.state.nodeCount, 0);
  }
  WriteFile("GT/gtnet.log", "one line");
  run.state.logIdentity = "old";
  ScanNetworkLog(run);
  // A log of one line has no second line to identify it, so the old identity is cleared and not
  // kept.
  EXPECT_EQ(run.state.logIdentity, "");
}

TEST_F(NetLog, QuietWhileSeeding) {
  WriteLog({"log", "id", Host("12/16", "001", "001")});
  run.quietMode = true;
  EXPECT_EQ(Scan(), "");
}

TEST_F(NetLog, MissingLogStops) {
  EXPECT_EQ(Stops([&] { ScanNetworkLog(run); }), 1);
  EXPECT_EQ(console_->output.find(" gtnet.log not found -- program halted \n\n *****"), 0u);
}

TEST_F(NetLog, TheThousandthBoardStops) {
  std::string text = "log\r\nid\r\n";
  for (int i = 1; i <= 1000; ++i) {
    char net[8], node[8];
    // Gives 1000 different boards: i = 1 is 001/000, i = 101 is 002/000 and i = 1000 is 010/099.
    // Node 000 is valid, net 000 is not.
    std::snprintf(net, sizeof net, "%03d", 1 + (i - 1) / 100);
    std::snprintf(node, sizeof node, "%03d", (i - 1) % 100);
    text += Host("12/16", net, node) + "\r\n";
  }
  WriteFile("GT/gtnet.log", text);
  EXPECT_EQ(Stops([&] { ScanNetworkLog(run); }), 1);
  EXPECT_EQ(console_->output.find(" sorry, the program can only handle 999 connects \n\n *****"),
            0u);
  // The thousandth board is already counted when the limit is tested, so the count stands at 1000
  // after the stop.
  EXPECT_EQ(run.state.nodeCount, 1000);
}

TEST_F(NetLog, LoadedBoardsKeepTheirPlaceAndDays) {
  run.state.nodeCount = 2;
  run.state.nodes(1) = 5005;
  run.state.nodeDays(1) = 0;
  run.state.nodes(2) = 12045;
  run.state.nodeDays(2) = Bit();
  WriteLog({"log", "id", Host("12/16", "012", "045"), Host("12/16", "005", "005")});
  // 012/045 already has today's bit and adds nothing; 005/005 gains it in slot 1, where it was
  // loaded, although the log names it second.
  EXPECT_EQ(Scan(), " found 1 connects to other net/nodes \n");
  EXPECT_EQ(run.state.nodeCount, 2);
  EXPECT_EQ(run.state.nodeDays(1), Bit());
}

}  // namespace
}  // namespace linkstat::testing
