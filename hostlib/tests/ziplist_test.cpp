// The zip central directory reader: whole archives give their entries; every
// kind of damage gives false, never a read past the data.
#include "hostlib/ziplist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/testing/fakes.h"
#include "dos/testing/bytes.h"

namespace {

using dos::testing::Le16;
using dos::testing::Le32;
using dos::testing::Le64;


struct Member {
  std::string name, data;
  bool zip64 = false;  // sizes escaped, the real ones in a zip64 extra field
};

// A stored (uncompressed) archive as an archiver writes it.
std::string MakeZip(const std::vector<Member>& members, const std::string& comment = "") {
  std::string body, directory;
  for (const Member& m : members) {
    std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    std::uint32_t size32 = m.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(m.data.size());
    std::string extra = m.zip64 ? Le16(1) + Le16(16) + Le64(m.data.size()) + Le64(m.data.size())
                                : std::string();
    body += Le32(0x04034b50) + Le16(20) + Le16(0) + Le16(0)  // signature, version, flags, stored
            + Le16(0) + Le16(0x3B21) + Le32(0)                // time, date, crc (not checked)
            + Le32(size32) + Le32(size32)                     // compressed, uncompressed
            + Le16(static_cast<unsigned>(m.name.size())) + Le16(0) + m.name + m.data;
    directory += Le32(0x02014b50) + Le16(20) + Le16(20) + Le16(0) + Le16(0)  // signature .. method
                 + Le16(0) + Le16(0x3B21) + Le32(0)                          // time, date, crc
                 + Le32(size32) + Le32(size32)                               // sizes
                 + Le16(static_cast<unsigned>(m.name.size()))                // name length
                 + Le16(static_cast<unsigned>(extra.size())) + Le16(0)       // extra, comment
                 + Le16(0) + Le16(0) + Le32(0)                               // disk, attributes
                 + Le32(offset) + m.name + extra;
  }
  std::string end = Le32(0x06054b50) + Le16(0) + Le16(0)                         // disks
                    + Le16(static_cast<unsigned>(members.size()))                // entries here
                    + Le16(static_cast<unsigned>(members.size()))                // entries in all
                    + Le32(static_cast<std::uint32_t>(directory.size()))         // directory size
                    + Le32(static_cast<std::uint32_t>(body.size()))              // directory offset
                    + Le16(static_cast<unsigned>(comment.size())) + comment;
  return body + directory + end;
}

class ZipDirectory : public ::testing::Test {
 protected:
  bool Read(const std::string& bytes, std::vector<host::ZipEntry>& entries) {
    drives_.Write('C', "T.ZIP", bytes);
    return host::ReadZipDirectory("C:\\T.ZIP", entries);
  }
  dos::testing::ScratchDrives drives_;
};

TEST_F(ZipDirectory, WholeArchivesGiveTheirEntries) {
  std::vector<host::ZipEntry> entries;
  ASSERT_TRUE(Read(MakeZip({{"GT.LOG", "line one\r\n"}, {"dir/USER.BBS", "u"}}), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "GT.LOG");
  EXPECT_EQ(entries[0].size, 10u);
  EXPECT_EQ(entries[1].name, "dir/USER.BBS");
  EXPECT_EQ(host::BareName(entries[1].name), "USER.BBS");

  // A trailing archive comment is passed over.
  ASSERT_TRUE(Read(MakeZip({{"GBAG.LOG", "abc"}}, "made by \xE9 archiver"), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "GBAG.LOG");

  // Zip64 sizes are read from the extra field.
  ASSERT_TRUE(Read(MakeZip({{"GTNET.LOG", "12345", true}}), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 5u);

  // An archive without entries is whole but holds nothing.
  ASSERT_TRUE(Read(MakeZip({}), entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(ZipDirectory, DamageGivesFalse) {
  std::string good = MakeZip({{"GT.LOG", "some log text"}});
  std::string badLocal = good;
  badLocal[0] = 'X';  // local header signature
  std::string badCentral = good;
  badCentral[30 + 6 + 13] = 'X';  // central header signature
  std::string shortDirectory = good;
  shortDirectory[good.size() - 22 + 10] = 2;  // two entries claimed, one present
  std::string farOffset = good;
  farOffset[good.size() - 22 + 19] = 0x7F;  // directory offset beyond the file
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"not a zip", "gt.log is a text file, not an archive\r\n"},
      {"signature only", "PK\x05\x06"},
      {"cut short", good.substr(0, good.size() - 5)},
      {"cut before the directory", good.substr(0, 30)},
      {"local header damaged", badLocal},
      {"central header damaged", badCentral},
      {"fewer entries than claimed", shortDirectory},
      {"directory offset outside", farOffset},
      {"comment length beyond the end", good.substr(0, good.size() - 2) + Le16(40)},
  };
  for (const Case& c : cases) {
    std::vector<host::ZipEntry> entries{{"stale", 1}};
    EXPECT_FALSE(Read(c.bytes, entries)) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
  }
}

TEST_F(ZipDirectory, MissingFilesAndDirectoriesAreNoArchives) {
  std::vector<host::ZipEntry> entries;
  EXPECT_FALSE(host::ReadZipDirectory("C:\\NONE.ZIP", entries));
  drives_.MakeDir('C', "1L.ZIP");
  EXPECT_FALSE(host::ReadZipDirectory("C:\\1L.ZIP", entries));
  EXPECT_FALSE(host::ReadZipDirectory("Q:\\1L.ZIP", entries));
}

TEST(HoldsFile, NameInAnyCaseAndTheExactSize) {
  std::vector<host::ZipEntry> entries{{"GT.LOG", 100}, {"OTHER.TXT", 5}};
  EXPECT_TRUE(host::HoldsFile(entries, "gt.log", 100));
  EXPECT_FALSE(host::HoldsFile(entries, "gt.log", 99));
  EXPECT_FALSE(host::HoldsFile(entries, "gtnet.log", 100));
  EXPECT_FALSE(host::HoldsFile({{"LOGS/GT.LOG", 100}}, "gt.log", 100));
  EXPECT_FALSE(host::HoldsFile({}, "gt.log", 0));
}

TEST(HoldsFile, WithTheChecksumTheSameBytesOnly) {
  std::vector<host::ZipEntry> entries{{"AG012045.RRR", 9, 0xCBF43926}};
  EXPECT_EQ(host::ZipCrc(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
  EXPECT_TRUE(host::HoldsFile(entries, "ag012045.rrr", 9, 0xCBF43926));
  EXPECT_FALSE(host::HoldsFile(entries, "ag012045.rrr", 9, 0xCBF43927));
  EXPECT_FALSE(host::HoldsFile(entries, "ag012045.rrr", 8, 0xCBF43926));
}

TEST_F(ZipDirectory, TheStatedChecksumIsRead) {
  std::string zip = MakeZip({{"GT.LOG", "line"}});
  zip.replace(30 + 6 + 4 + 16, 4, Le32(0x12345678));  // the central header's crc
  std::vector<host::ZipEntry> entries;
  ASSERT_TRUE(Read(zip, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].crc, 0x12345678u);
}

}  // namespace
