// The zip records byte by byte, and the one directory reading over them:
// which end record counts, zip64 values, and the fault each damage gives.
#include "formats/zip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/testing/bytes.h"
#include "formats/zipdir.h"

namespace formats::zip {
namespace {

using dos::testing::Le16;
using dos::testing::Le32;
using dos::testing::Le64;

// Takes the length explicitly, so zero bytes inside a record do not end the text.
std::string Text(const std::uint8_t* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}
template <std::size_t N>
std::string Text(const std::array<std::uint8_t, N>& a) {
  return Text(a.data(), N);
}
// Passes on no length, and the pointer holds only while the string lives unchanged. The string
// must therefore be a named one or outlast the call.
const std::uint8_t* Data(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(ZipRecords, EncodeAndDecodeByteForByte) {
  // The values stand in the order of the bytes. Compressed size 18 and size 13 differ on purpose
  // of the check: swapped fields would show in the comparison.
  LocalHeader l{20, 0x0002, 8, 0x5003, 0x3B90, 0x38E6C41A, 18, 13, 5, 0};
  const std::string local = Le32(0x04034b50) + Le16(20) + Le16(2) + Le16(8)  // version, flags, method
                            + Le16(0x5003) + Le16(0x3B90) + Le32(0x38E6C41A)  // time, date, crc
                            + Le32(18) + Le32(13) + Le16(5) + Le16(0);        // sizes, lengths
  EXPECT_EQ(Text(Encode(l)), local);
  const std::optional<LocalHeader> l2 = DecodeLocal(Data(local));
  ASSERT_TRUE(l2);
  EXPECT_EQ(Text(Encode(*l2)), local);

  // The three lengths 5, 12 and 3 differ, so an exchange of name, extra and comment length cannot
  // pass unnoticed.
  CentralHeader c{0x003F, 20, 0, 8, 0x5003, 0x3B90, 0x38E6C41A, 18, 13, 5, 12, 3, 0, 1, 0x21, 77};
  const std::string central = Le32(0x02014b50) + Le16(0x3F) + Le16(20) + Le16(0) + Le16(8)
                              + Le16(0x5003) + Le16(0x3B90) + Le32(0x38E6C41A)  // time .. crc
                              + Le32(18) + Le32(13)                             // sizes
                              + Le16(5) + Le16(12) + Le16(3)  // name, extra, comment lengths
                              + Le16(0) + Le16(1) + Le32(0x21) + Le32(77);  // disk .. offset
  EXPECT_EQ(Text(Encode(c)), central);
  const std::optional<CentralHeader> c2 = DecodeCentral(Data(central));
  ASSERT_TRUE(c2);
  EXPECT_EQ(Text(Encode(*c2)), central);

  const EndRecord e{0, 0, 2, 2, 116, 4358238, 11};
  const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(2) + Le16(2) + Le32(116) +
                          Le32(4358238) + Le16(11);
  EXPECT_EQ(Text(Encode(e)), end);
  EXPECT_EQ(Text(Encode(*DecodeEnd(Data(end)))), end);

  // The struct has no member for the record's own size, yet the bytes carry it: 44, which is the
  // 56 bytes of the record less the signature (4) and the size field itself (8).
  End64Record r{45, 45, 0, 0, 2, 2, 116, 4358238};
  const std::string end64 = Le32(0x06064b50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) +
                            Le64(2) + Le64(2) + Le64(116) + Le64(4358238);
  EXPECT_EQ(Text(Encode(r)), end64);
  EXPECT_EQ(Text(Encode(*DecodeEnd64(Data(end64)))), end64);

  // 4358354 is 4358238 + 116, the end of the directory described above, where the zip64 end record
  // would stand.
  const Locator64 loc{0, 4358354, 1};
  const std::string locator = Le32(0x07064b50) + Le32(0) + Le64(4358354) + Le32(1);
  EXPECT_EQ(Text(Encode(loc)), locator);
  EXPECT_EQ(Text(Encode(*DecodeLocator64(Data(locator)))), locator);

  // Each decode refuses a record of another kind.
  EXPECT_FALSE(DecodeLocal(Data(central)));
  EXPECT_FALSE(DecodeCentral(Data(local)));
  EXPECT_FALSE(DecodeEnd(Data(end64)));
  // The zeros bring the 22 bytes of the end record to 62, more than the 56 of a zip64 end record,
  // so the refusal rests on the signature and not on a lack of bytes.
  EXPECT_FALSE(DecodeEnd64(Data(end + std::string(40, '\0'))));
  EXPECT_FALSE(DecodeLocator64(Data(end)));
}

// The extra field holds values only for those fields that are escaped, in the order size,
// compressed size, offset. A lone escaped offset therefore takes the first value, as the row with
// the foreign field shows. That foreign field is stepped over by its length; if it claims 9 bytes
// where 1 follows, the result is false even though nothing was escaped.
TEST(ZipRecords, Zip64ValuesFillTheEscapedFieldsInTheirOrder) {
  constexpr std::uint64_t E = kEscape32;
  struct Case {
    const char* what;
    std::string extra;
    std::uint64_t size, compressed, offset;  // as the 32-bit fields hold them
    bool ok;
    std::uint64_t wantSize, wantCompressed, wantOffset;
  } cases[] = {
      {"none needed", "", 5, 7, 9, true, 5, 7, 9},
      {"size only", Zip64Extra({1ull << 32}), E, 7, 9, true, 1ull << 32, 7, 9},
      {"offset after a foreign field", Le16(0x5455) + Le16(1) + "x" + Zip64Extra({5ull << 32}), 5,
       7, E, true, 5, 7, 5ull << 32},
      {"all three", Zip64Extra({1, 2, 3}), E, E, E, true, 1, 2, 3},
      {"an empty zip64 field", Zip64Extra({}), E, 7, 9, false, 0, 0, 0},
      {"escaped without a field", "", 5, E, 9, false, 0, 0, 0},
      {"a field cut short", Zip64Extra({1}).substr(0, 8), E, 7, 9, false, 0, 0, 0},
      {"a foreign field cut short", Le16(0x5455) + Le16(9) + "x", 5, 7, 9, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // ResolveZip64 replaces the escaped values in place, so each case works on copies.
    std::uint64_t size = c.size, compressed = c.compressed, offset = c.offset;
    EXPECT_EQ(ResolveZip64(Data(c.extra), c.extra.size(), size, compressed, offset), c.ok) << c.what;
    // After a refusal the three values are not checked; the zeros in those rows are only fillers.
    if (!c.ok) continue;
    EXPECT_EQ(size, c.wantSize) << c.what;
    EXPECT_EQ(compressed, c.wantCompressed) << c.what;
    EXPECT_EQ(offset, c.wantOffset) << c.what;
  }
}


// One entry for MakeZip. The constructor's defaults let a row give just name and data. The flags
// go into both headers, while the descriptor is raw text put behind the data, so a test can set
// the flag and the descriptor independently.
struct Member {
  Member(std::string n, std::string d, std::uint16_t f = 0, std::string after = "")
      : name(std::move(n)), data(std::move(d)), flags(f), descriptor(std::move(after)) {}
  std::string name, data;
  std::uint16_t flags;
  std::string descriptor;  // after the data
};

// A stored archive; prefix stands before the first entry.
std::string MakeZip(const std::vector<Member>& members, const std::string& comment = "",
                    const std::string& prefix = "") {
  // Local records and directory grow side by side, since each central header needs the offset of
  // its local record. The prefix is in the body from the start, so all offsets count from the
  // start of the file.
  std::string body = prefix, directory;
  for (const Member& m : members) {
    const auto size = static_cast<std::uint32_t>(m.data.size());
    // Must be taken before the local header is appended, or it would point behind the record.
    const auto offset = static_cast<std::uint32_t>(body.size());
    const auto nameLength = static_cast<std::uint16_t>(m.name.size());
    // Method and checksum are 0 whatever the data, and both sizes are the length of the data.
    body += Text(Encode(LocalHeader{20, m.flags, 0, 0, 0x3B21, 0, size, size, nameLength, 0})) +
            m.name + m.data + m.descriptor;
    directory += Text(Encode(CentralHeader{20, 20, m.flags, 0, 0, 0x3B21, 0, size, size, nameLength,
                                           0, 0, 0, 0, 0, offset})) +
                 m.name;
  }
  const auto count = static_cast<std::uint16_t>(members.size());
  // The directory begins where the body ends, so body.size() is its offset. The comment comes
  // last, with its length in the end record.
  return body + directory +
         Text(Encode(EndRecord{0, 0, count, count, static_cast<std::uint32_t>(directory.size()),
                               static_cast<std::uint32_t>(body.size()),
                               static_cast<std::uint16_t>(comment.size())})) +
         comment;
}

// The faults of each step: directory, entries, then every local record.
Fault Read(const std::string& bytes, std::vector<Entry>& entries, Directory& dir) {
  MemoryBytes source(bytes);
  entries.clear();
  Fault f = FindDirectory(source, dir);
  // Needs the directory that FindDirectory filled in. The limit of 100 is far above the entry
  // counts used with this helper.
  if (f == Fault::kNone) f = ReadEntries(source, dir, 100, entries);
  // The first fault is kept: once f is set, the remaining steps are skipped for this entry and
  // those after it. ReadLocal has to come first, as DescriptorLength works from the record it
  // fills.
  for (const Entry& e : entries) {
    LocalRecord record;
    std::uint64_t descriptor = 0;
    if (f == Fault::kNone) f = ReadLocal(source, e, dir, record);
    if (f == Fault::kNone) f = DescriptorLength(source, e, record, dir, descriptor);
  }
  return f;
}

TEST(ZipDirectoryReading, WholeArchivesGiveTheirEntries) {
  std::vector<Entry> entries;
  Directory dir;
  const std::string zip = MakeZip({{"GT.LOG", "line\r\n"}, {"dir/\x8E.TXT", "x"}}, "comment", "SFX");
  ASSERT_EQ(Read(zip, entries, dir), Fault::kNone);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "GT.LOG");
  EXPECT_EQ(entries[0].size, 6u);
  // The three bytes of the prefix "SFX" stand before the first local header.
  EXPECT_EQ(entries[0].localOffset, 3u);
  EXPECT_EQ(entries[1].name, "dir/\x8E.TXT");
  // The entries lie back to back, so one entry's position plus its length gives the next one's.
  EXPECT_EQ(entries[1].at, entries[0].at + entries[0].length);
  EXPECT_EQ(dir.commentLength, 7u);
  // The comment begins right after the fixed part of the end record and runs to the end of the
  // file.
  EXPECT_EQ(zip.substr(dir.endRecord + eocd::kSize), "comment");

  // Of two end records, the one nearest the end counts, as long as its
  // comment fits in the file: here one of an empty archive in the comment.
  const std::string empty = Text(Encode(EndRecord{}));
  // The comment is a complete end record with all counts 0 and no comment of its own, so it ends
  // exactly at the end of the file and wins over the outer one: no entries.
  ASSERT_EQ(Read(MakeZip({{"OUTER.TXT", "o"}}, empty), entries, dir), Fault::kNone);
  EXPECT_TRUE(entries.empty());
  // With its last byte gone the inner record is no longer whole, so the search goes on to the
  // outer one.
  ASSERT_EQ(Read(MakeZip({{"OUTER.TXT", "o"}}, empty.substr(0, 21)), entries, dir), Fault::kNone);
  ASSERT_EQ(entries.size(), 1u);
  const std::string outer = MakeZip({{"OUTER.TXT", "o"}});
  // The outer record declares a comment length of 0, yet 18 bytes follow it. Such trailing bytes
  // do not hide the record.
  ASSERT_EQ(Read(outer + "junk after the end", entries, dir), Fault::kNone);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "OUTER.TXT");
}

TEST(ZipDirectoryReading, DataDescriptorsWithAndWithoutTheirSignature) {
  struct Case {
    std::string descriptor;
    std::uint64_t length;
  } cases[] = {
      {Le32(0x08074b50) + Le32(0) + Le32(1) + Le32(1), 16},
      {Le32(0) + Le32(1) + Le32(1), 12},
  };
  for (const Case& c : cases) {
    // The second member gives a fixed point behind the descriptor, against which its length can be
    // checked.
    const std::string zip = MakeZip({{"A.TXT", "a", kDescriptorFlag, c.descriptor}, {"B.TXT", "b"}});
    MemoryBytes source(zip);
    Directory dir;
    std::vector<Entry> entries;
    ASSERT_EQ(FindDirectory(source, dir), Fault::kNone);
    ASSERT_EQ(ReadEntries(source, dir, 10, entries), Fault::kNone);
    LocalRecord record;
    ASSERT_EQ(ReadLocal(source, entries[0], dir, record), Fault::kNone);
    std::uint64_t length = 0;
    EXPECT_EQ(DescriptorLength(source, entries[0], record, dir, length), Fault::kNone);
    EXPECT_EQ(length, c.length);
    // The 1 is the single byte of data. Data and descriptor together must reach exactly to the
    // next local header, with either spelling.
    EXPECT_EQ(record.dataAt + 1 + length, entries[1].localOffset);
  }
}

TEST(ZipDirectoryReading, EachDamageGivesItsFault) {
  // The local record takes 30 + 6 + 13 = 49 bytes, the directory 46 + 6 = 52, so the end record
  // starts at 101 and the file has 123 bytes.
  const std::string good = MakeZip({{"GT.LOG", "some log text"}});
  const std::size_t centralAt = good.find("PK\x01\x02");
  // Holds because this archive has no comment: the end record is the last thing in the file.
  const std::size_t endAt = good.size() - eocd::kSize;
  // Overwrites as many bytes as it is given, so the length and the offsets of everything behind
  // stay as they were.
  auto within = [](std::string z, std::size_t at, const std::string& bytes) {
    z.replace(at, bytes.size(), bytes);
    return z;
  };
  auto with = [&](std::size_t at, const std::string& bytes) { return within(good, at, bytes); };
  // An end record whose fields are escaped, with its locator and record.
  const std::string zip64End =
      good.substr(0, endAt) +
      Text(Encode(End64Record{45, 45, 0, 0, 1, 1, endAt - centralAt, centralAt})) +
      Text(Encode(Locator64{0, endAt, 1})) +
      Text(Encode(EndRecord{0, 0, kEscape16, kEscape16, kEscape32, kEscape32, 0}));
  // The zip64 record takes the place of the old end record at endAt, and its locator follows
  // directly, at 101 + 56 = 157.
  const std::size_t locatorAt = endAt + eocd64::kSize;
  // Each damaged row changes one spot of an archive that reads without fault, so the fault belongs
  // to that change. A local offset of 40, for example, leaves no room for a 30-byte header before
  // the directory at 49, and a zip64 record moved to 109 would end at 165, past its locator at
  // 157. The descriptor row sets the flag in the local header alone, where the data ends right at
  // the directory.
  struct Case {
    const char* what;
    std::string bytes;
    Fault fault;
  } cases[] = {
      {"whole", good, Fault::kNone},
      {"zip64 end records", zip64End, Fault::kNone},
      {"empty", "", Fault::kNotZip},
      {"no end record", "gt.log is a text file, not an archive\r\n", Fault::kNotZip},
      {"cut short", good.substr(0, good.size() - 5), Fault::kNotZip},
      {"comment beyond the end", with(endAt + eocd::kCommentLength, Le16(40)), Fault::kNotZip},
      {"another disk", with(endAt + eocd::kThisDisk, Le16(1)), Fault::kMultiDisk},
      {"directory beyond its end", with(endAt + eocd::kDirectoryOffset, Le32(0x7F000000)),
       Fault::kInconsistent},
      {"more entries than the directory holds", with(endAt + eocd::kTotalEntries, Le16(2)),
       Fault::kInconsistent},
      {"central header damaged", with(centralAt, "X"), Fault::kNotZip},
      {"name beyond the directory", with(centralAt + central::kNameLength, Le16(200)),
       Fault::kInconsistent},
      {"zip64 size without its field", with(centralAt + central::kSize32, Le32(kEscape32)),
       Fault::kInconsistent},
      {"local header damaged", with(0, "X"), Fault::kNotZip},
      {"data beyond the directory", with(centralAt + central::kCompressedSize, Le32(1000)),
       Fault::kInconsistent},
      {"local header beyond the directory", with(centralAt + central::kLocalOffset, Le32(40)),
       Fault::kInconsistent},
      {"descriptor beyond the directory", with(local::kFlags, Le16(kDescriptorFlag)),
       Fault::kInconsistent},
      {"zip64 locator missing", within(zip64End, locatorAt, "X"), Fault::kInconsistent},
      {"zip64 record damaged", within(zip64End, endAt, "X"), Fault::kInconsistent},
      {"zip64 record past its locator",
       within(zip64End, locatorAt + locator64::kRecordOffset, Le64(endAt + 8)),
       Fault::kInconsistent},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    Directory dir;
    EXPECT_EQ(Read(c.bytes, entries, dir), c.fault) << c.what;
  }
  // More entries than the caller takes.
  const std::string two = MakeZip({{"A", "a"}, {"B", "b"}});
  // Read has a fixed limit of 100, so the steps are called directly here to pass a smaller one.
  MemoryBytes source(two);
  Directory dir;
  std::vector<Entry> entries;
  ASSERT_EQ(FindDirectory(source, dir), Fault::kNone);
  // Two entries against a limit of 1 give a fault, not a shortened list.
  EXPECT_EQ(ReadEntries(source, dir, 1, entries), Fault::kInconsistent);
}

}  // namespace
}  // namespace formats::zip
