// The ARC entry reader: whole archives give their entries; every kind of
// damage gives false, never a read past the data.
#include "hostlib/arclist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/testing/bytes.h"
#include "dos/testing/fakes.h"

namespace {

using dos::testing::Le16;
using dos::testing::Le32;

// Builds small ARC archives in memory, writes them to a scratch drive and checks what the reader
// makes of them. MakeArc turns Member values into archive bytes; the tests hand these whole, cut
// or altered to Read, which stores them as T.ARC and calls ReadArcDirectory. The damage test
// patches fixed offsets that follow from MakeArc's layout, so the two have to change together.
struct Member {
  std::string name, data;
  int method = 2;  // 1: the oldest stored form, without the original size
};

// A header is 0x1A, the method, 13 name bytes, the packed size, two 16-bit words, the checksum
// and, except for method 1, the original size: 29 bytes, or 25 for method 1.
std::string MakeArc(const std::vector<Member>& members) {
  std::string b;
  for (const Member& m : members) {
    std::string name = m.name;
    // A 12-character name such as AG012045.RRR keeps one NUL at its end; a longer one would lose
    // it.
    name.resize(13, '\0');
    b += "\x1A" + std::string(1, static_cast<char>(m.method)) + name +
         Le32(static_cast<std::uint32_t>(m.data.size())) + Le16(0x3B21) + Le16(0) +
         Le16(host::ArcCrc(reinterpret_cast<const std::uint8_t*>(m.data.data()), m.data.size()));
    if (m.method != 1) b += Le32(static_cast<std::uint32_t>(m.data.size()));
    b += m.data;
  }
  // The length is given because the string would otherwise stop before the NUL of the end mark.
  return b + std::string("\x1A\x00", 2);
}

class ArcDirectory : public ::testing::Test {
 protected:
  bool Read(const std::string& bytes, std::vector<host::ZipEntry>& entries) {
    drives_.Write('C', "T.ARC", bytes);
    return host::ReadArcDirectory("C:\\T.ARC", entries);
  }
  dos::testing::ScratchDrives drives_;
};

TEST_F(ArcDirectory, WholeArchivesGiveTheirEntries) {
  std::vector<host::ZipEntry> entries;
  ASSERT_TRUE(Read(MakeArc({{"OLD.TXT", "last week\r\n"}, {"AG012045.RRR", "12345"}}), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "OLD.TXT");
  EXPECT_EQ(entries[0].size, 11u);
  EXPECT_EQ(entries[1].name, "AG012045.RRR");
  EXPECT_TRUE(host::HoldsFile(entries, "ag012045.rrr", 5));
  // The stated checksum tells these bytes from others of the same size.
  EXPECT_EQ(entries[1].crc, host::ArcCrc(reinterpret_cast<const std::uint8_t*>("12345"), 5));
  EXPECT_TRUE(host::HoldsFile(entries, "ag012045.rrr", 5, entries[1].crc));
  EXPECT_FALSE(host::HoldsFile(entries, "ag012045.rrr", 5,
                               host::ArcCrc(reinterpret_cast<const std::uint8_t*>("12346"), 5)));

  // The oldest stored form: its packed size is its size.
  ASSERT_TRUE(Read(MakeArc({{"A.TXT", "abc", 1}, {"B.TXT", "de"}}), entries));
  // B.TXT is found only if the reader takes 25 header bytes for A.TXT; its mark stands at 25 + 3 =
  // 28.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size, 3u);
  EXPECT_EQ(entries[1].size, 2u);

  // Padding after the end mark is not the archive's.
  ASSERT_TRUE(Read(MakeArc({{"A.TXT", "abc"}}) + std::string(7, '\0'), entries));
  EXPECT_EQ(entries.size(), 1u);

  // The end mark alone: whole, holding nothing.
  ASSERT_TRUE(Read(MakeArc({}), entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(ArcDirectory, DamageGivesFalse) {
  const std::string good = MakeArc({{"AG012045.RRR", "report bytes"}, {"B.TXT", "b"}});
  std::string badMark = good;
  badMark[29 + 12] = 'X';  // the second header's mark
  std::string longData = good;
  // Offset 15 is the low byte of the packed size: 12 becomes 112, in an archive of 73 bytes.
  longData[15] = 0x70;  // the first entry's data runs past the end
  std::string noNul = good;
  // Bytes 2 to 14 are the whole name field, so no NUL is left in it.
  for (int i = 2; i < 15; ++i) noNul[i] = 'N';
  std::string zip = "PK\x03\x04" + good.substr(4);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"one byte", "\x1A"},
      {"not an archive", "a text file, not an archive\r\n"},
      {"a zip's start", zip},
      {"no end mark", good.substr(0, good.size() - 2)},
      {"cut in the data", good.substr(0, 35)},
      {"cut in a header", good.substr(0, 10)},
      {"second header damaged", badMark},
      {"data beyond the end", longData},
      {"name without its end", noNul},
  };
  for (const Case& c : cases) {
    // The stale entry shows that a failed read empties the caller's vector.
    std::vector<host::ZipEntry> entries{{"stale", 1}};
    EXPECT_FALSE(Read(c.bytes, entries)) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
  }
}

TEST_F(ArcDirectory, ReadingStaysBounded) {
  std::vector<Member> many(host::kMaxArcEntries + 1, Member{"E.TXT", ""});
  std::vector<host::ZipEntry> entries;
  EXPECT_FALSE(Read(MakeArc(many), entries));
  // One entry fewer is exactly the limit, which must still be read.
  many.pop_back();
  EXPECT_TRUE(Read(MakeArc(many), entries));
  EXPECT_EQ(entries.size(), host::kMaxArcEntries);
}

TEST(ArcCrc, TheCheckValueOfItsKind) {
  // The standard check value of CRC-16/ARC; its start value is 0, so no bytes give 0.
  EXPECT_EQ(host::ArcCrc(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xBB3D);
  EXPECT_EQ(host::ArcCrc(nullptr, 0), 0);
}

TEST_F(ArcDirectory, MissingFilesAndDirectoriesAreNoArchives) {
  std::vector<host::ZipEntry> entries;
  EXPECT_FALSE(host::ReadArcDirectory("C:\\NONE.ARC", entries));
  drives_.MakeDir('C', "D.ARC");
  EXPECT_FALSE(host::ReadArcDirectory("C:\\D.ARC", entries));
  EXPECT_FALSE(host::ReadArcDirectory("Q:\\D.ARC", entries));
}

}  // namespace
