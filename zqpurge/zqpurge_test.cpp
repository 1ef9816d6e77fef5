#include "zqpurge/zqpurge.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "dos/testing/bytes.h"

namespace zqpurge {
namespace {

using dos::testing::Le16;
using dos::testing::Le32;

// The value is signed so that tests can also write negative counts.
std::string Item(std::int32_t value, std::uint8_t code) {
  return Le32(value) + static_cast<char>(code);
}

// A report data file as the link report writes it: one node record per send
// count, echoCount echo records and as many send records as the counts add up to.
std::string ReportFile(const std::vector<std::int16_t>& sendCounts, int echoCount,
                       std::uint8_t type = 3) {
  std::string f = Item(0x3B2A5000, type) + Item(12045, 4) +
                  Item(static_cast<std::int32_t>(sendCounts.size()), 0xFF);
  // The counts are added with their sign: {3, -1} leaves 2 send records to write.
  int sends = 0;
  for (std::size_t i = 0; i < sendCounts.size(); ++i) {
    f += Le32(static_cast<std::int32_t>(1000 + i)) + '\x07' + Le16(1) + Le16(sendCounts[i]);
    sends += sendCounts[i];
  }
  f += Item(echoCount, 0xFF);
  for (int i = 0; i < echoCount; ++i) f += Le32(1000 + i) + '\xFE';
  // Numbers run from 1 to echoCount and start again: 5 sends over 4 echoes give 1, 2, 3, 4, 1. The
  // inner choice avoids a remainder by zero when there are no echoes.
  for (int i = 0; i < sends; ++i)
    f += Le16(static_cast<std::int16_t>(1 + i % (echoCount ? echoCount : 1)));
  return f;
}

// Offsets of the bytes the damage cases change.
constexpr std::size_t kBoardCode = 9;
// The code byte of the node count item: 10 + 4.
constexpr std::size_t kFirstSignature = 14;
constexpr std::size_t kNodeCount = 10;

std::string With(std::string f, std::size_t off, std::uint8_t b) {
  f[off] = static_cast<char>(b);
  return f;
}
// Replaces only the four value bytes, so the file size and the code byte after them stay valid and
// the count alone is wrong.
std::string WithCount(std::string f, std::size_t off, std::int32_t n) {
  return f.replace(off, 4, Le32(n));
}

class ZqpurgeTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& bytes) { drives_.Write('C', name, bytes); }
  std::string Get(const std::string& name) { return drives_.Read('C', name); }
  bool Exists(const std::string& name) { return drives_.Exists('C', name); }

  dos::testing::ScratchDrives drives_;  // the current directory is the C: root
  dos::testing::FakeConsole console_;
};

TEST(ReportFileBuilderTest, SizesOfTheLinkReportLayout) {
  // 15 header bytes, 3 x 9 for nodes, 5 for the echo count, 4 x 5 for echoes and 5 x 2 for sends
  // make 77.
  EXPECT_EQ(ReportFile({1, 2, 2}, 4).size(), 77u);
  EXPECT_EQ(ReportFile({}, 0).size(), 20u);
}

TEST_F(ZqpurgeTest, ChecksEachFileAndDeletesTheBadOnes) {
  const std::string whole = ReportFile({1, 2, 2}, 4);
  struct Case {
    const char* what;
    std::string bytes;
    std::string messages;  // after the TYPE line
    bool deleted;
  };
  const Case cases[] = {
      {"whole", whole, "", false},
      {"empty week", ReportFile({}, 0), "", false},
      {"negative send count", ReportFile({3, -1}, 2), "", false},
      {"type 1", ReportFile({1}, 1, 1), "", true},
      {"type 2", ReportFile({1}, 1, 2), "", true},
      {"type 255", Item(0, 255), "", true},
      {"one byte added", whole + "x", "", true},
      {"one send byte missing", whole.substr(0, whole.size() - 1), "", true},
      {"only the type item", whole.substr(0, 5), "", true},
      {"ends before the node count", whole.substr(0, 10), "", true},
      {"ends before the echo count", ReportFile({}, 0).substr(0, 15),
       " file to short -- first section \n", true},
      {"board code not 4", With(whole, kBoardCode, 5), "", true},
      {"bad first signature", With(whole, kFirstSignature, 0xFE), " bad first signature \n", true},
      {"cut in the node records", whole.substr(0, 30), " file to short -- first section \n", true},
      {"cut after the node records", whole.substr(0, 42), " file to short -- first section \n",
       true},
      {"bad second signature", With(whole, 46, 0), " bad second signature \n", true},
      {"negative node count", WithCount(ReportFile({}, 0), kNodeCount, -1), "", true},
      // 15 - 9 + 5 x (2 + 1) is 21, the size of these bytes: still damage.
      {"negative node count of a fitting size",
       Item(0, 3) + Item(12045, 4) + Item(-1, 0xFF) + Item(2, 0xFF) + "x", "", true},
      // 15 + 9N wraps to 20 in 32 bits; it must not pass as a short file.
      {"node count wrapping", WithCount(ReportFile({}, 1), kNodeCount, 477218589),
       " file to short -- first section \n", true},
      {"largest node count", WithCount(whole, kNodeCount, 2147483647),
       " file to short -- first section \n", true},
      {"largest echo count", WithCount(ReportFile({}, 0), 15, 2147483647), "", true},
  };
  // By its name, and as the purge finds it: opened by the folder its search
  // listed.
  const std::pair<const char*, std::function<bool()>> routes[] = {
      {"by name", [] { return CheckReportFile("ag012045.rrr"); }},
      {"found",
       [this] {
         PurgeReportFiles();
         return !Exists("ag012045.rrr");
       }},
  };
  for (const auto& [route, check] : routes) {
    SCOPED_TRACE(route);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Put("ag012045.rrr", c.bytes);
      console_.output.clear();
      EXPECT_EQ(check(), c.deleted);
      const std::uint8_t type = c.bytes.size() > 4 ? static_cast<std::uint8_t>(c.bytes[4]) : 0;
      EXPECT_EQ(console_.output, "ag012045.rrr TYPE " + std::to_string(type) + "\n" + c.messages +
                                     (c.deleted ? " file is bad -- zap it \n" : ""));
      EXPECT_EQ(Exists("ag012045.rrr"), !c.deleted);
      if (!c.deleted) {
        EXPECT_EQ(Get("ag012045.rrr"), c.bytes);
      }
    }
  }
}

// A folder that cannot be read is no folder without report files: the run
// stops with the layer's code instead of ending as if all were checked.
TEST_F(ZqpurgeTest, AFolderThatCannotBeReadStopsTheRun) {
  // The sanitizer reads the process's maps at its first caught error and
  // checks an object's type through a pipe at its first virtual call: both
  // done here, while descriptors can be had.
  EXPECT_EQ(dos::testing::ErrorCodeOf([] { dos::RuntimeError(4, "Test"); }), 4);
  PurgeReportFiles();
  Put("zq000001.lll", "");
  int code = 0;
  {
    dos::testing::NoFreeDescriptors limit;
    code = dos::testing::ErrorCodeOf([] { PurgeReportFiles(); });
  }
  EXPECT_EQ(code, dos::kTooManyOpenFiles);
  EXPECT_TRUE(Exists("zq000001.lll"));
}

// Reading nothing at all counts as type 0 and a bad file, unlike the 3-byte file in the next test,
// which is a run-time error.
TEST_F(ZqpurgeTest, EmptyFileShowsTypeZeroAndIsDeleted) {
  Put("zq000001.lll", "");
  EXPECT_TRUE(CheckReportFile("zq000001.lll"));
  EXPECT_EQ(console_.output, "zq000001.lll TYPE 0\n file is bad -- zap it \n");
  EXPECT_FALSE(Exists("zq000001.lll"));
}

TEST_F(ZqpurgeTest, FileEndingInsideAnItemIsAReadPastItsEnd) {
  const std::string whole = ReportFile({2}, 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::string out;
  };
  // With one node the records end at 24, so 25 bytes leave one byte of the echo count item. Three
  // bytes do not reach the code byte at offset 4, so not even the file name is printed.
  const Case cases[] = {
      {"inside the first item", whole.substr(0, 3), ""},
      {"inside the board item", whole.substr(0, 7), "TYPE 3\n"},
      {"inside the node count", whole.substr(0, 14), "TYPE 3\n"},
      {"inside the echo count", whole.substr(0, 25), "TYPE 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("ag012045.lll", c.bytes);
    console_.output.clear();
    try {
      CheckReportFile("ag012045.lll");
      ADD_FAILURE() << "no run-time error";
    } catch (const dos::RunError& e) {
      EXPECT_FALSE(e.isHalt());
      EXPECT_EQ(e.code(), 100);
    }
    EXPECT_EQ(console_.output, c.out.empty() ? "" : "ag012045.lll " + c.out);
    EXPECT_EQ(Get("ag012045.lll"), c.bytes);
  }
}

TEST_F(ZqpurgeTest, NodeCountAbove32767ReadsAtMost32767Records) {
  // Big enough to hold every record the count claims; the check stops
  // reading after 32767 of them and finds no signature where it looks.
  const std::int32_t n = 40000;
  std::string f = Item(0, 3) + Item(12045, 4) + Item(n, 0xFF);
  f.append(static_cast<std::size_t>(9) * n, '\0');
  // A check that followed all 40000 records would find this valid item at 15 + 360000 and accept
  // the file. Stopping after 32767 puts it at 15 + 294903 = 294918, among the zeros.
  f += Item(0, 0xFF);
  Put("zq123456.rrr", f);
  EXPECT_TRUE(CheckReportFile("zq123456.rrr"));
  EXPECT_EQ(console_.output,
            "zq123456.rrr TYPE 3\n bad second signature \n file is bad -- zap it \n");
}

}  // namespace
}  // namespace zqpurge
