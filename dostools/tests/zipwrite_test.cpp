// The records pkzip writes, byte by byte, and read back by the one reader:
// zip64 fields exactly where a value needs them (and in the local header of
// streamed data that might outgrow 4 GiB), names without the UTF-8 flag.
#include "dostools/zipwrite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/testing/bytes.h"
#include "formats/zipdir.h"

namespace dostools {
namespace {

using dos::testing::Le16;
using dos::testing::Le32;
using dos::testing::Le64;

constexpr std::uint64_t k4G = 1ull << 32;
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

NewEntry Entry(std::uint64_t size, std::uint64_t packed, bool force = false) {
  NewEntry e;
  e.name = "GT.LOG";
  e.time = 0x5003;
  e.date = 0x3B90;
  e.attributes = 0x20;
  e.crc = 0x38E6C41A;
  e.size = size;
  e.packed = packed;
  e.forceZip64 = force;
  return e;
}

std::string Local(std::uint16_t needed, std::uint32_t packed32, std::uint32_t size32,
                  const std::string& extra) {
  return Le32(0x04034b50) + Le16(needed) + Le16(0) + Le16(8)   // version, flags, deflated
         + Le16(0x5003) + Le16(0x3B90) + Le32(0x38E6C41A)      // time, date, crc
         + Le32(packed32) + Le32(size32)                        // sizes
         + Le16(6) + Le16(static_cast<std::uint16_t>(extra.size())) + "GT.LOG" + extra;
}

std::string Central(std::uint16_t needed, std::uint32_t packed32, std::uint32_t size32,
                    std::uint32_t offset32, const std::string& extra) {
  return Le32(0x02014b50) + Le16(0x003F) + Le16(needed) + Le16(0) + Le16(8)  // 6.3 on DOS
         + Le16(0x5003) + Le16(0x3B90) + Le32(0x38E6C41A)                    // time, date, crc
         + Le32(packed32) + Le32(size32)                                      // sizes
         + Le16(6) + Le16(static_cast<std::uint16_t>(extra.size())) + Le16(0)  // lengths
         + Le16(0) + Le16(0) + Le32(0x20) + Le32(offset32)  // disk, attributes, offset
         + "GT.LOG" + extra;
}

std::string Z64(const std::string& values) {
  return Le16(1) + Le16(static_cast<std::uint16_t>(values.size())) + values;
}

TEST(ZipWrite, NewEntriesGetZip64FieldsWhereTheirValuesNeedThem) {
  struct Case {
    const char* what;
    NewEntry entry;
    std::uint64_t offset;
    std::string local, central;
  } cases[] = {
      {"small", Entry(13, 18), 40, Local(20, 18, 13, ""), Central(20, 18, 13, 40, "")},
      // Streamed data above the limit: the local header has both sizes in a
      // zip64 field though they fit, the central header none.
      {"streamed, might outgrow 4 GiB", Entry(4294000000, 4357165, true), 0,
       Local(45, 4357165, 4294000000u, Z64(Le64(4294000000) + Le64(4357165))),
       Central(45, 4357165, 4294000000u, 0, "")},
      {"4 GiB", Entry(k4G, 4358140, true), 0,
       Local(45, kMax32, kMax32, Z64(Le64(k4G) + Le64(4358140))),
       Central(45, 4358140, kMax32, 0, Z64(Le64(k4G)))},
      // Exactly the escape: the value is in the zip64 field (where the
      // archives so far had an empty field the reader refuses).
      {"the escape itself", Entry(kMax32, 4358140, true), 0,
       Local(45, kMax32, kMax32, Z64(Le64(kMax32) + Le64(4358140))),
       Central(45, 4358140, kMax32, 0, Z64(Le64(kMax32)))},
      {"a small entry far out", Entry(13, 18), 5 * k4G, Local(20, 18, 13, ""),
       Central(45, 18, 13, kMax32, Z64(Le64(5 * k4G)))},
      {"everything big", Entry(6 * k4G, 5 * k4G, true), 7 * k4G,
       Local(45, kMax32, kMax32, Z64(Le64(6 * k4G) + Le64(5 * k4G))),
       Central(45, kMax32, kMax32, kMax32, Z64(Le64(6 * k4G) + Le64(5 * k4G) + Le64(7 * k4G)))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalHeaderOf(c.entry), c.local) << c.what;
    EXPECT_EQ(CentralHeaderOf(c.entry, c.offset), c.central) << c.what;
    EXPECT_EQ(NeedsZip64(c.entry.size, c.entry.packed, c.offset), c.central.size() > 52) << c.what;
  }
  // The header written before the data has the length of the final one.
  NewEntry before = Entry(4294000000, 0, true);
  before.crc = 0;
  EXPECT_EQ(LocalHeaderOf(before).size(), LocalHeaderOf(Entry(4294000000, 4357165, true)).size());
}


// A name whose bytes happen to be valid UTF-8 is a code page name like any
// other: no entry pkzip writes has the UTF-8 flag.
TEST(ZipWrite, ArchivesReadBackWithNamesAsTheirBytes) {
  std::string zip;
  std::vector<std::string> centrals;
  for (const std::string name : {"\xC3\xA9.TXT", "\x8E\x99.TXT", "USER.DAT"}) {
    NewEntry e = Entry(2, 2);
    e.name = name;
    centrals.push_back(CentralHeaderOf(e, zip.size()));
    zip += LocalHeaderOf(e) + std::string("\x03\x00", 2);
  }
  const std::uint64_t offset = zip.size();
  for (const std::string& c : centrals) zip += c;
  zip += EndRecordsOf(centrals.size(), offset, zip.size() - offset, false, "");
  formats::zip::MemoryBytes source(zip);
  formats::zip::Directory dir;
  std::vector<formats::zip::Entry> entries;
  ASSERT_EQ(formats::zip::FindDirectory(source, dir), formats::zip::Fault::kNone);
  ASSERT_EQ(formats::zip::ReadEntries(source, dir, 10, entries), formats::zip::Fault::kNone);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "\xC3\xA9.TXT");
  EXPECT_EQ(entries[1].name, "\x8E\x99.TXT");
  for (const auto& e : entries) {
    EXPECT_EQ(e.header.flags & formats::zip::kUtf8Flag, 0) << e.name;
    formats::zip::LocalRecord record;
    EXPECT_EQ(formats::zip::ReadLocal(source, e, dir, record), formats::zip::Fault::kNone);
    EXPECT_EQ(record.flags & formats::zip::kUtf8Flag, 0) << e.name;
  }
}

TEST(ZipWrite, EndRecordsTakeZip64WhereAValueNeedsIt) {
  const std::string plain = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(2) + Le16(2) + Le32(116) +
                            Le32(4358238) + Le16(3) + "abc";
  EXPECT_EQ(EndRecordsOf(2, 4358238, 116, false, "abc"), plain);
  auto zip64 = [](std::uint64_t entries, std::uint64_t offset, std::uint64_t size,
                  std::uint16_t entries16, std::uint32_t offset32) {
    return Le32(0x06064b50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(entries) +
           Le64(entries) + Le64(size) + Le64(offset)                              // the record
           + Le32(0x07064b50) + Le32(0) + Le64(offset + size) + Le32(1)          // its locator
           + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(entries16) + Le16(entries16) +
           Le32(static_cast<std::uint32_t>(size)) + Le32(offset32) + Le16(0);
  };
  // An entry's zip64 values alone: the 32-bit fields stay as they fit.
  EXPECT_EQ(EndRecordsOf(2, 4358238, 116, true, ""), zip64(2, 4358238, 116, 2, 4358238));
  EXPECT_EQ(EndRecordsOf(2, 5 * k4G, 116, false, ""), zip64(2, 5 * k4G, 116, 2, kMax32));
  // Exactly 65535 entries: the count is escaped, so the record must be there.
  EXPECT_EQ(EndRecordsOf(65535, 100, 200, false, ""), zip64(65535, 100, 200, 0xFFFF, 100));
  EXPECT_EQ(EndRecordsOf(65534, 100, 200, false, "").size(), 22u);
}

TEST(ZipWrite, OldCentralHeadersMoveToTheirNewOffset) {
  const std::string foreign = Le16(0x5455) + Le16(1) + "x";
  auto header = [](std::uint32_t size32, std::uint32_t offset32, const std::string& extra) {
    return Le32(0x02014b50) + Le16(0x031E) + Le16(10) + Le16(0) + Le16(0) + Le16(0) + Le16(0) +
           Le32(7) + Le32(5) + Le32(size32) + Le16(1) +
           Le16(static_cast<std::uint16_t>(extra.size())) + Le16(2)  // name, extra, comment
           + Le16(0) + Le16(0) + Le32(0) + Le32(offset32) + "A" + extra + "hi";
  };
  struct Case {
    const char* what;
    std::string before;
    std::uint64_t offset;
    std::string after;
  } cases[] = {
      {"plain", header(5, 900, foreign), 40, header(5, 40, foreign)},
      {"escaped offset", header(5, kMax32, foreign + Z64(Le64(6 * k4G))), 40,
       header(5, kMax32, foreign + Z64(Le64(40)))},
      {"escaped size and offset", header(kMax32, kMax32, Z64(Le64(k4G) + Le64(6 * k4G))), 7 * k4G,
       header(kMax32, kMax32, Z64(Le64(k4G) + Le64(7 * k4G)))},
      {"moved out far, no zip64 field", header(5, 900, foreign), 5 * k4G,
       header(5, kMax32, foreign + Z64(Le64(5 * k4G)))},
      {"moved out far, the size in a zip64 field", header(kMax32, 900, Z64(Le64(k4G)) + foreign),
       5 * k4G, header(kMax32, kMax32, Z64(Le64(k4G) + Le64(5 * k4G)) + foreign)},
  };
  for (const Case& c : cases) {
    std::string h = c.before;
    ASSERT_TRUE(MoveCentralHeader(h, c.offset)) << c.what;
    EXPECT_EQ(h, c.after) << c.what;
  }
  std::string noField = header(5, kMax32, foreign);
  EXPECT_FALSE(MoveCentralHeader(noField, 40));
}

}  // namespace
}  // namespace dostools
