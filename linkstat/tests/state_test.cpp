// linkstdb.bin: the defaults, the old-layout conversion, and load and save
// (the record's bytes are tested in formats/tests).
#include "linkstat/state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/bytes.h"
#include "fakes.h"
#include "formats/message.h"
#include "hostlib/consolidation.h"
#include "hostlib/hostconfig.h"
#include "linkstat/reportday.h"

namespace linkstat::testing {
namespace {

using State = LinkstatTest;

// Runs InitReportState over a record that already holds other values, then compares the whole
// 13423-byte image, so a field the function forgets to reset shows up as a differing byte.
TEST_F(State, InstallDefaults) {
  host::Host().gtPath = "E:\\GT\\";
  ReportState s;
  // These leftovers must not survive: the node count lies at offset 416, for example, where the
  // expected image holds zeros instead of 5.
  s.nodeCount = 5;
  s.nodes(3) = 7;
  s.echoes(9) = 1;
  s.reserved = {1, 1, 1, 1};
  InitReportState(s);
  const std::string b = StateBytes(s);
  // Starts as all zeros, so each byte not set below is itself an expectation of zero.
  std::string expected(13423, '\0');
  expected[0] = 1;
  expected[1] = 1;
  expected[2] = 1;
  expected[5] = 1;
  // Texts are stored with a length byte in front: 11 here for the 11 characters that follow at
  // offsets 7 to 17, and likewise 1 at offset 309 before the single character '1'.
  expected[6] = 11;
  expected.replace(7, 11, "routing.bbs");
  expected[309] = 1;
  expected[310] = '1';
  expected[418] = 100;  // DefaultNationalCollector 100/100
  expected[420] = 100;
  // The drive letter comes from the gtPath set above, which is why the test uses E: there.
  expected[422] = 'E';
  // The last table has 1000 entries of four bytes, low byte first: 9423 + 4 * 1000 = 13423,
  // exactly the end of the record. The fourth byte of an entry stays zero in the expected image.
  for (int i = 0; i < 1000; ++i) {
    const std::size_t off = 9423 + 4 * i;
    expected[off] = static_cast<char>(NoSource & 0xFF);
    expected[off + 1] = static_cast<char>((NoSource >> 8) & 0xFF);
    expected[off + 2] = static_cast<char>((NoSource >> 16) & 0xFF);
  }
  EXPECT_EQ(b, expected);
}

// net and node are the old record's national collector; the remaining fields are what the
// conversion must print and leave behind.
struct ConversionCase {
  const char* name;
  std::int16_t net, node;
  const char* output;
  std::int16_t localNet, localNode, nationalNet, nationalNode;
};

class Conversion : public LinkstatTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, OldRecordGetsTheCurrentLayout) {
  const ConversionCase& c = GetParam();
  ReportState& s = run.state;
  s.currentFormat = 0;
  s.formatVersion = "0";
  // A local address of 55/66 is put in beforehand so that the test can tell an overwritten field
  // from an untouched one: no case expects 55/66 to remain.
  s.localNet = 55;
  s.localNode = 66;
  s.nationalNet = c.net;
  s.nationalNode = c.node;
  ConvertReportState(s);
  EXPECT_EQ(console_->output, c.output);
  EXPECT_EQ(s.currentFormat, 1);
  EXPECT_EQ(s.formatVersion, "1");
  EXPECT_EQ(s.localNet, c.localNet);
  EXPECT_EQ(s.localNode, c.localNode);
  EXPECT_EQ(s.nationalNet, c.nationalNet);
  EXPECT_EQ(s.nationalNode, c.nationalNode);
}

// The old national address moves to the local fields only when neither half equals the default's
// 100. So 123/45 becomes local 123/45 and national 100/100, with the extra console line, while
// 100/45 and 7/100 each match in one half, stay national and leave local at 0/0.
INSTANTIATE_TEST_SUITE_P(
    State, Conversion,
    ::testing::Values(
        ConversionCase{"OtherCollectorBecomesLocal", 123, 45,
                       " updating control file \n national report will now go to 100/100 !!!! \n",
                       123, 45, 100, 100},
        ConversionCase{"SameNetKeepsNational", 100, 45, " updating control file \n", 0, 0, 100, 45},
        ConversionCase{"SameNodeKeepsNational", 7, 100, " updating control file \n", 0, 0, 7, 100},
        ConversionCase{"DefaultKeepsNational", 100, 100, " updating control file \n", 0, 0, 100,
                       100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State, SaveThenLoadRoundTrips) {
  run.state.lastRunDay = 1433;
  run.state.nodeCount = 1;
  run.state.nodes(1) = 1002;
  SaveReportState(run);
  const std::string onDisk = ReadFile("GT/linkstdb.bin");
  EXPECT_EQ(onDisk, StateBytes(run.state));

  // A second LinkRun is loaded, so the equality below can only come from the file and not from
  // values still held in run.
  LinkRun other;
  LoadReportState(other);
  EXPECT_TRUE(other.stateLoaded);
  EXPECT_EQ(StateBytes(other.state), onDisk);
  // A record in the current layout loads silently; a conversion would have printed its updating
  // line.
  EXPECT_EQ(console_->output, "");
  // Nothing but the record is left in the home directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "GT"), {}), 1);
}

// The converted values appear in the loaded state, while the file keeps the old bytes until
// something saves the state.
TEST_F(State, LoadConvertsAnOldRecordInMemoryOnly) {
  run.state.currentFormat = 0;
  run.state.nationalNet = 123;
  run.state.nationalNode = 45;
  const std::string old = StateBytes(run.state);
  WriteFile("GT/linkstdb.bin", old);
  LinkRun other;
  LoadReportState(other);
  EXPECT_EQ(other.state.localNet, 123);
  EXPECT_EQ(other.state.nationalNet, 100);
  EXPECT_EQ(ReadFile("GT/linkstdb.bin"), old);
}

TEST_F(State, MissingFileStopsWithInstallAdvice) {
  MakeSysopArea();
  EXPECT_EQ(Stops([&] { LoadReportState(run); }), 1);
  EXPECT_EQ(console_->output,
            " the main data file C:\\GT\\linkstdb.bin is missing \n"
            " please run the install procedure to fix this.\n"
            "\n"
            " ******************* ERROR *****************\n"
            "         No report sent/data taken \n"
            "  please fix this so the program can run \n"
            " *******************************************\n"
            "\n");
  // Before the state is loaded no sysop message is left.
  EXPECT_EQ(ReadFile("GT/MSGS/message.ctl").size(), 128u);
}

// Describes one damaged file: a full record gets a 16-bit value at offset, is then cut to size,
// and must stop the load with exitCode.
struct DamageCase {
  const char* name;
  std::size_t size;  // bytes of the file
  std::size_t offset;
  std::int16_t value;  // put at offset
  int exitCode;
};

class Damaged : public LinkstatTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, StopsWithARunTimeError) {
  const DamageCase& c = GetParam();
  std::string b = StateBytes(run.state);
  // The value goes in low byte first, so 1001 (0x03E9) is written as E9 03 and -1 as FF FF. This
  // has to precede the resize: in the Empty case offset 414 would no longer exist.
  b[c.offset] = static_cast<char>(c.value & 0xFF);
  b[c.offset + 1] = static_cast<char>((c.value >> 8) & 0xFF);
  b.resize(c.size);
  WriteFile("GT/linkstdb.bin", b);
  EXPECT_EQ(Stops([&] { LoadReportState(run); }), c.exitCode);
  EXPECT_NE(console_->output.find("Runtime error " + std::to_string(c.exitCode) + " at "),
            std::string::npos);
  // A refused load must leave the damaged file as it found it.
  EXPECT_EQ(ReadFile("GT/linkstdb.bin"), b);
}

// Offset 414 holds the echo count and 416 the node count. A file even one byte short of 13423
// stops with 100; a full-sized file with a count out of range stops with 201. The two size cases
// write a count of 0, so only the length can be at fault.
INSTANTIATE_TEST_SUITE_P(
    State, Damaged,
    ::testing::Values(DamageCase{"Short", 13422, 414, 0, 100}, DamageCase{"Empty", 0, 414, 0, 100},
                      DamageCase{"EchoCountTooBig", 13423, 414, 1001, 201},
                      DamageCase{"EchoCountNegative", 13423, 414, -1, 201},
                      DamageCase{"NodeCountTooBig", 13423, 416, 32767, 201},
                      DamageCase{"NodeCountNegative", 13423, 416, -32768, 201}),
    [](const auto& info) { return std::string(info.param.name); });

// linkstdb.bin is opened for reading and writing, so a file that cannot be
// written stops the run before any work, not at its save.
TEST_F(State, ReadOnlyDataFileStopsAtLoad) {
  // The file has to exist before its permissions are narrowed, otherwise the load would stop with
  // the missing-file advice and exit code 1 instead.
  SaveReportState(run);
  std::filesystem::permissions(root_ / "GT" / "linkstdb.bin", std::filesystem::perms::owner_read);
  EXPECT_EQ(Stops([&] { LoadReportState(run); }), 5);
  EXPECT_EQ(console_->output, "Runtime error 5 at LoadReportState.\n");
}

// Only a file that is too short is refused: here eight extra bytes follow the record and are
// ignored.
TEST_F(State, LongerFileLoadsItsFirstRecord) {
  run.state.lastRunDay = 77;
  WriteFile("GT/linkstdb.bin", StateBytes(run.state) + "trailing");
  LinkRun other;
  LoadReportState(other);
  EXPECT_EQ(other.state.lastRunDay, 77);
}

TEST_F(State, ClearNodeTableEmptiesEveryPosition) {
  run.state.nodeCount = 3;
  // Position 1000 lies far beyond the nodeCount of 3, so clearing only the counted entries would
  // fail here. The echo table must keep its value.
  run.state.nodes(1000) = 5;
  run.state.nodeDays(1) = 3;
  run.state.echoCount = 1;
  run.state.echoes(1) = 4;
  ClearNodeTable(run.state);
  EXPECT_EQ(run.state.nodeCount, 0);
  EXPECT_EQ(run.state.nodes(1000), 0);
  EXPECT_EQ(run.state.nodeDays(1), 0);
  EXPECT_EQ(run.state.echoes(1), 4);
}

}  // namespace
}  // namespace linkstat::testing

namespace linkstat::testing {
namespace {

// With the state loaded, messageOnError alone decides. The exit code is 1 either way, but
// message.ctl grows by one 128-byte record, from 128 to 256, only when the flag is set.
TEST_F(State, FatalStopLeavesAMessageOnlyWhenTheStateAsksForOne) {
  MakeSysopArea();
  run.stateLoaded = true;
  run.state.messageOnError = false;
  EXPECT_EQ(Stops([&] { FatalStop(run, " the reason "); }), 1);
  EXPECT_EQ(ReadFile("GT/MSGS/message.ctl").size(), 128u);
  run.state.messageOnError = true;
  EXPECT_EQ(Stops([&] { FatalStop(run, " the reason "); }), 1);
  EXPECT_EQ(ReadFile("GT/MSGS/message.ctl").size(), 256u);
  const std::string text = ReadFile("GT/MSGS/GTMSGS/00001.MES");
  // The new message is in slot 1, since slot 0 belongs to the one already in the area. Comparing
  // from its mark to the end of the file also catches stray text after the last line.
  EXPECT_EQ(text.substr(text.find("\x18SOM1")),
            "\x18SOM1\r\n  \r\n"
            "  \r\n"
            " There has been an error running linkstat.exe. \r\n"
            " This error is keeping the program from running properly.\r\n"
            "  \r\n"
            " The error found was : \r\n"
            "\r\n"
            " the reason \r\n"
            "  \r\n"
            " When linkstat runs more error diagnostic information is shown on the screen.\r\n"
            "  \r\n"
            "  \r\n"
            " If you need more help please let me know .\r\n"
            "  \r\n"
            " Ask your report collector's sysop by netmail for help.\r\n"
            "  \r\n"
            "Linkstat.exe version x.03 beta  12/5/90\r\n");
}

}  // namespace
}  // namespace linkstat::testing

namespace linkstat::testing {
namespace {

// The explanation is a text of 100 characters (a routing file's long name
// can make it longer); the sysop message carries it cut.
TEST_F(State, FatalStopCutsTheExplanationToItsCapacity) {
  MakeSysopArea();
  run.stateLoaded = true;
  run.state.messageOnError = true;
  EXPECT_EQ(Stops([&] { FatalStop(run, " routing file " + std::string(120, 'r') + " not found"); }),
            1);
  const std::string text = ReadFile("GT/MSGS/GTMSGS/00001.MES");
  // The opening " routing file " takes 14 characters, which leaves 86 of the 120 r's within the
  // 100. The line break right after them proves that the rest, including " not found", is gone.
  EXPECT_NE(text.find("\r\n routing file " + std::string(86, 'r') + "\r\n  \r\n"),
            std::string::npos);
}

TEST_F(State, StartRunLoadsSetsTheMailDrivePathAndCountsBags) {
  AddBags({"F8384001.E01"});
  // The drive letter is lower case on purpose: it reaches consolidationPath unchanged, as the c:
  // expected below shows.
  run.state.netmailDrive = 'c';
  SaveReportState(run);
  LinkRun fresh;
  // The new run takes over the fixture's Today; its state comes from the file saved above.
  fresh.Today = run.Today;
  StartRun(fresh);
  EXPECT_TRUE(fresh.stateLoaded);
  EXPECT_EQ(host::Consolidation().consolidationPath, "c:\\mailout\\gconsol.ctl");
  EXPECT_EQ(fresh.fbagCount, 1);
  EXPECT_EQ(console_->output, " found 1 F bags \n");
}

// A summary header after the mark counts as sent only with a block of its
// own slot: a slot mark inside a line of another message is that message's
// text.
TEST_F(State, ASummaryCountsAsSentOnlyWithItsOwnText) {
  MakeSysopArea();  // record 0 holds number 1, so the summary below is number 2
  formats::MessageHeader summary;
  // Numbers count from 1 and slots from 0, so number 2 is looked up under the mark SOM1.
  summary.number = 2;
  summary.from = "Linkstat.exe ";
  summary.subject = "Routing Report";
  const formats::MessageRecord r = formats::EncodeMessageHeader(summary);
  WriteFile("GT/MSGS/message.ctl",
            ReadFile("GT/MSGS/message.ctl") + std::string(r.begin(), r.end()));
  struct Case {
    const char* name;
    std::string text;  // of GTMSGS\00001.MES, where slot 1 is the summary's
    bool sent;
  };
  // The header is the same in each case; only the text file differs. A mark counts at the start of
  // a line and before any Ctrl-Z, which ends the text: the last case has a proper block, but
  // behind that character.
  const Case cases[] = {
      {"its block", "\x18SOM0\r\n  \r\nfirst\r\n\x18SOM1\r\n  \r\nsummary\r\n", true},
      {"no block of its slot", "\x18SOM0\r\n  \r\nfirst\r\n", false},
      {"its mark inside a line of another message", "\x18SOM0\r\n  \r\nsee \x18SOM1\r\n", false},
      {"its block after a Ctrl-Z", "\x18SOM0\r\n  \r\nfirst\r\n\x1A\x18SOM1\r\n  \r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("GT/MSGS/GTMSGS/00001.MES", c.text);
    // An unsent case leaves the mark at 2, past the summary's header, so without this reset the
    // next case would not examine that header at all.
    run.summaryMark = 0;
    EXPECT_EQ(SummaryAlreadySent(run, "Linkstat.exe ", "Routing Report"), c.sent);
    // Not sent: the mark moves to the area's end, for the summary about to go.
    EXPECT_EQ(run.summaryMark, c.sent ? 0 : 2);
  }
}

}  // namespace
}  // namespace linkstat::testing
