// gconsol.ctl entries against their bytes.
#include "formats/consolidation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Entries are five 16-bit words, low byte first: day 1395 is 0x0573 and is stored as 73 05. The
// expected bytes are literals, so a mistake made alike in encoder and decoder cannot cancel itself
// out.
TEST(ConsolidationEntry, BytesOfKnownEntries) {
  struct Case {
    formats::ConsolidationEntry entry;
    std::string bytes;
  };
  using namespace std::string_literals;
  // The s suffix keeps the whole literal; without it the string would end at the first zero byte,
  // after 7B in the first case.
  const Case cases[] = {
      {{123, 45, 1, 2, 1395}, "\x7B\x00\x2D\x00\x01\x00\x02\x00\x73\x05"s},
      {{0, 0, 0, 0, 0}, std::string(10, '\0')},
      {{12, formats::kDeletedNode, 99, 999, formats::kHeldDay},
       "\x0C\x00\x0F\x27\x63\x00\xE7\x03\x0F\x27"s},
      // A damaged file's words come back as they are, signs included.
      {{-1, -32768, 32767, -2, -3}, "\xFF\xFF\x00\x80\xFF\x7F\xFE\xFF\xFD\xFF"s},
  };
  for (const Case& c : cases) {
    const formats::ConsolidationRecord r = formats::EncodeConsolidationEntry(c.entry);
    EXPECT_EQ(std::string(r.begin(), r.end()), c.bytes);
    const formats::ConsolidationEntry d = formats::DecodeConsolidationEntry(r.data());
    EXPECT_EQ(d.net, c.entry.net);
    EXPECT_EQ(d.node, c.entry.node);
    EXPECT_EQ(d.echoGroup, c.entry.echoGroup);
    EXPECT_EQ(d.echoIndex, c.entry.echoIndex);
    EXPECT_EQ(d.echoDay, c.entry.echoDay);
  }
}

}  // namespace
