/*
 * Checks the ARC entry header in both directions against one header written out by hand, then its
 * variants: a name that fills its field, the end marker, the older and shorter header, and damaged
 * bytes. The other tests that need a valid header as raw bytes copy kStoredHeader and change or
 * cut it, so an edit there reaches them too.
 */
#include "formats/arc.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats::arc {
namespace {

// A stored entry GT.LOG, 0x1234 bytes, 16 Dec 2009 10:00:00, CRC 0xBB3D.
const std::vector<std::uint8_t> kStoredHeader = {
    0x1A,                                                   // mark
    0x02,                                                   // method: stored
    'G',  'T',  '.',  'L',  'O', 'G', 0, 0, 0, 0, 0, 0, 0,  // name
    0x34, 0x12, 0x00, 0x00,                                 // packed size
    0x90, 0x3B,                                             // date 2009-12-16
    0x00, 0x50,                                             // time 10:00:00
    0x3D, 0xBB,                                             // CRC
    0x34, 0x12, 0x00, 0x00,                                 // original size
};
// Date in the high word, time in the low one: (2009 - 1980) * 512 + 12 * 32 + 16 = 0x3B90, and 10
// * 2048 = 0x5000.
constexpr std::uint32_t kStamp = (0x3B90u << 16) | 0x5000u;

// The method is not set, so the expected 0x02 also pins the default of Header to stored.
TEST(ArcHeader, EncodesAStoredEntry) {
  Header h;
  h.name = "GT.LOG";
  h.packedSize = 0x1234;
  h.originalSize = 0x1234;
  h.stamp = kStamp;
  h.crc = 0xBB3D;
  const HeaderBytes b = Encode(h);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), kStoredHeader);
}

TEST(ArcHeader, DecodesAStoredEntry) {
  const auto h = Decode(kStoredHeader.data(), kStoredHeader.size());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->method, kMethodStored);
  EXPECT_EQ(h->name, "GT.LOG");
  EXPECT_EQ(h->packedSize, 0x1234u);
  EXPECT_EQ(h->originalSize, 0x1234u);
  EXPECT_EQ(h->stamp, kStamp);
  EXPECT_EQ(h->crc, 0xBB3D);
}

// Twelve characters take bytes 0 to 11 of the 13-byte name field, so byte 12 is the last place for
// the NUL that Decode insists on.
TEST(ArcHeader, TwelveCharacterNameKeepsItsNul) {
  Header h;
  h.name = "AG123045.RRR";
  const HeaderBytes b = Encode(h);
  EXPECT_EQ(b[kOffName + 11], 'R');
  EXPECT_EQ(b[kOffName + 12], 0);
  EXPECT_EQ(Decode(b.data(), b.size())->name, "AG123045.RRR");
}

TEST(ArcHeader, EndMarker) {
  const auto end = EncodeEnd();
  EXPECT_EQ(end[0], 0x1A);
  EXPECT_EQ(end[1], 0x00);
  const auto h = Decode(end.data(), end.size());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->method, kMethodEnd);
  EXPECT_EQ(HeaderSizeFor(kMethodEnd), 2u);
}

// The old header is the same one without the last four bytes, 29 - 4 = 25. Decode has to accept
// that length for this method and fill originalSize from packedSize.
TEST(ArcHeader, OldStoredEntryHasNoOriginalSize) {
  std::vector<std::uint8_t> old(kStoredHeader.begin(), kStoredHeader.begin() + kOldHeaderSize);
  old[kOffMethod] = kMethodOldStored;
  const auto h = Decode(old.data(), old.size());
  ASSERT_TRUE(h);
  EXPECT_EQ(HeaderSizeFor(kMethodOldStored), 25u);
  EXPECT_EQ(h->originalSize, h->packedSize);
}

TEST(ArcHeader, DamageIsRefused) {
  // Each case spoils its own copy in one way: overwriting all 13 name bytes leaves no NUL, 20
  // bytes end inside the fixed fields, and a lone mark has no method byte.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"WrongMark",
       [] {
         auto b = kStoredHeader;
         b[0] = 'P';
         return b;
       }()},
      {"NameWithoutNul",
       [] {
         auto b = kStoredHeader;
         for (int i = 0; i < 13; ++i) b[kOffName + i] = 'X';
         return b;
       }()},
      {"Truncated", std::vector<std::uint8_t>(kStoredHeader.begin(), kStoredHeader.begin() + 20)},
      {"OneByte", {0x1A}},
      {"Empty", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size())) << c.what;
}

}  // namespace
}  // namespace formats::arc
