// gconsol.ctl: the entry layout, load and save limits, the backup, and the
// typed-number reader.
#include "hostlib/consolidation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"

namespace {

// Checks how gconsol.ctl and its backup are loaded into, and saved from, one table that all calls
// share through host::Consolidation(). Entry spells out the ten bytes of one file entry
// independently of the encoder, so the tests can write files with it and compare saved bytes
// against it. A typical test writes the file, loads it, changes the table in memory, saves and
// reads the file back. Because the table and the host configuration outlive a test, the fixture
// resets both before each one. The entry layout, display text and typed-number reader are tested
// without files.
std::string Entry(int net, int node, int group, int index, int day) {
  std::string s;
  for (int v : {net, node, group, index, day}) {
    // Low byte first; a negative value gives its two's complement bytes, so -2 becomes FE FF.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  return s;
}

// Drive C: is a fresh temporary directory holding \mailout.
class ConsolidationFile : public ::testing::Test {
 protected:
  // Both paths are set after the table is initialised, and they must name the same files as kCtl
  // and kBackup below. The backup's directories are not made here, since the first backup save has
  // to create them.
  void SetUp() override {
    drives_.MakeDir('C', "mailout");
    host::ResetHostConfig();
    host::Host().gtPath = "C:\\GT\\";
    host::InitConsolidationTable();
    host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
    host::Consolidation().backupPath = "C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  }
  void WriteCtl(const std::string& bytes) { drives_.Write('C', kCtl, bytes); }
  std::string ReadCtl() { return drives_.Read('C', kCtl); }
  // Counts whatever stands in the directory, so a leftover of a save shows up under any name.
  std::size_t FilesInMailout() {
    const std::filesystem::directory_iterator dir(drives_.Path('C', "mailout"));
    return static_cast<std::size_t>(std::distance(dir, std::filesystem::directory_iterator()));
  }
  // The halt's exit code, or -1 when the call returned.
  template <typename F>
  static int HaltCode(F f) {
    // A halt or run-time error arrives as a dos::RunError, so the test goes on afterwards and can
    // look at the console text and the files.
    try {
      f();
    } catch (const dos::RunError& e) {
      return e.code();
    }
    return -1;
  }

  static constexpr const char* kCtl = "mailout/gconsol.ctl";
  static constexpr const char* kBackup = "gt_e_dir.all/lnkhold/gconsol.bbk";
  dos::testing::ScratchDrives drives_;
  dos::testing::FakeConsole console_;
};

TEST(ConsolidationEntryTest, EncodesFiveLittleEndianWords) {
  const host::ConsolidationEntry e{123, 45, 1, 2, -2};
  const host::ConsolidationRecord r = host::EncodeConsolidationEntry(e);
  EXPECT_EQ(std::string(r.begin(), r.end()), Entry(123, 45, 1, 2, -2));
  // The day must come back as -2 and not 65534: the words are signed.
  const host::ConsolidationEntry d = host::DecodeConsolidationEntry(r.data());
  EXPECT_EQ(d.net, 123);
  EXPECT_EQ(d.node, 45);
  EXPECT_EQ(d.echoGroup, 1);
  EXPECT_EQ(d.echoIndex, 2);
  EXPECT_EQ(d.echoDay, -2);
}

// Net, node and echo index are padded with zeros to three digits and the group to two, while the
// day is padded with blanks to four places. A longer day is not cut: 12345 takes five places.
TEST(ConsolidationEntryTest, DisplayForm) {
  struct Case {
    host::ConsolidationEntry e;
    const char* text;
  };
  const Case cases[] = {
      {{123, 45, 1, 2, 1395}, "123/045<-E01/002 on 1395"},
      {{0, 0, 0, 0, 0}, "000/000<-E00/000 on    0"},
      {{5, 999, 99, 999, 9999}, "005/999<-E99/999 on 9999"},
      {{1, 2, 3, 4, 12345}, "001/002<-E03/004 on 12345"},
      {{1, 2, 3, 4, -7}, "001/002<-E03/004 on   -7"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::EntryDisplayText(c.e), c.text);
}

// Typed numbers wrap at 16 bits: stored tables and the routing parser rely on
// the same value coming out for the same text.
TEST(ReadNumberFieldTest, ReadsDigitsAndSkipsOneSeparator) {
  // The position counts from 1 and ends one past the character that stopped the number, even at
  // the end of the text. For "12/345" the first call reads 12, stops at position 3 and leaves 4;
  // the second reads 345, stops at 7 and leaves 8. Where no digit stands the value is -1 and the
  // position still moves by one, so "12//45" gives -1 for the empty field.
  struct Step {
    std::int16_t value, posAfter;
  };
  struct Case {
    const char* text;
    std::int16_t start;
    // The results of two calls in a row that share one position.
    Step first, second;
  };
  const Case cases[] = {
      {"12/345", 1, {12, 4}, {345, 8}},   {"/5", 1, {-1, 2}, {5, 4}},
      {"", 1, {-1, 2}, {-1, 3}},          {"513", 1, {513, 5}, {-1, 6}},
      {"12//45", 1, {12, 4}, {-1, 5}},    {"65537/1", 1, {1, 7}, {1, 9}},
      {"40000", 1, {-25536, 7}, {-1, 8}}, {"x9y", 2, {9, 4}, {-1, 5}},
      {"007", 1, {7, 5}, {-1, 6}},
  };
  for (const Case& c : cases) {
    std::int16_t pos = c.start, v = 0;
    host::ReadNumberField(c.text, pos, v);
    EXPECT_EQ(v, c.first.value) << c.text;
    EXPECT_EQ(pos, c.first.posAfter) << c.text;
    // The value is not reset between the calls, so a -1 here was written by the second call
    // itself.
    host::ReadNumberField(c.text, pos, v);
    EXPECT_EQ(v, c.second.value) << c.text;
    EXPECT_EQ(pos, c.second.posAfter) << c.text;
  }
}

TEST_F(ConsolidationFile, LoadsWholeEntriesInFileOrder) {
  // Out of order and negative fields load as they stand.
  WriteCtl(Entry(7, 1, 2, 3, 100) + Entry(-1, -2, -3, -4, -5) + "\x01\x02\x03");
  host::LoadConsolidation();
  const host::ConsolidationTable& t = host::Consolidation();
  // The file has 23 bytes: two entries of ten, and three bytes that make no entry and are passed
  // over without a message. Entries are numbered from 1.
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.entries(1).net, 7);
  EXPECT_EQ(t.entries(1).echoDay, 100);
  EXPECT_EQ(t.entries(2).net, -1);
  EXPECT_EQ(t.entries(2).echoDay, -5);
  EXPECT_EQ(console_.output, "");
}

// Nine bytes are one short of an entry. Such a file counts as present but empty, unlike a missing
// one, which halts.
TEST_F(ConsolidationFile, EmptyAndShortFilesLoadNothing) {
  for (const std::string& bytes :
       {std::string(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)}) {
    WriteCtl(bytes);
    host::LoadConsolidation();
    EXPECT_EQ(host::Consolidation().count, 0);
  }
}

TEST_F(ConsolidationFile, MissingFileHalts) {
  EXPECT_EQ(HaltCode([] { host::LoadConsolidation(); }), 1);
  EXPECT_EQ(console_.output,
            " sorry, but I can not find a gconsol.ctl on this dirve \n"
            " either you are not setup properly, or gconsol is \n"
            " missing from the \\mailout directory \n"
            "\n"
            " program halted \n");
}

TEST_F(ConsolidationFile, ThreeThousandLoadAndOneMoreHalts) {
  std::string bytes;
  // Each entry carries its own loop number as echo index, so entry 3000 must show 2999.
  for (int i = 0; i < 3000; ++i) bytes += Entry(i / 10, i % 10, 1, i, 5);
  WriteCtl(bytes);
  host::LoadConsolidation();
  EXPECT_EQ(host::Consolidation().count, 3000);
  EXPECT_EQ(host::Consolidation().entries(3000).echoIndex, 2999);

  bytes += Entry(999, 9, 1, 1, 1);
  WriteCtl(bytes);
  EXPECT_EQ(HaltCode([] { host::LoadConsolidation(); }), 1);
  EXPECT_EQ(console_.output,
            " your gconsole.ctl file has more than 3000 entries in it \n"
            " this is more than this program or sackmkr can cope with \n"
            " program halted \n");
  // The halt must leave the oversized file as it was.
  EXPECT_EQ(ReadCtl(), bytes);
}

// A save tells another program's change by the whole file's bytes, so a
// restored copy of the same size or one trailing byte counts too.
TEST_F(ConsolidationFile, ChangeSinceTheLoadIsToldByTheBytes) {
  // Two entries and one stray byte, 21 in all; cutting to 20 drops only the stray byte, which no
  // entry field would show.
  const std::string loaded = Entry(1, 1, 1, 1, 5) + Entry(2, 2, 2, 2, 6) + "\x07";
  struct Case {
    const char* name;
    std::string now;
    bool removed;
    bool changed;
  };
  const Case cases[] = {
      {"as loaded", loaded, false, false},
      {"same size, one day moved", Entry(1, 1, 1, 1, 5) + Entry(2, 2, 2, 2, 7) + "\x07", false,
       true},
      {"trailing byte gone", loaded.substr(0, 20), false, true},
      {"an entry more", loaded + Entry(3, 3, 3, 3, 3), false, true},
      {"emptied", "", false, true},
      {"removed", "", true, true},
  };
  for (const Case& c : cases) {
    // Every case loads afresh, so that the comparison starts from the same bytes and not from the
    // previous case's.
    WriteCtl(loaded);
    host::LoadConsolidation();
    if (c.removed)
      std::filesystem::remove(drives_.Path('C', kCtl));
    else
      WriteCtl(c.now);
    EXPECT_EQ(host::ConsolidationChangedSinceLoad(), c.changed) << c.name;
  }
  // What a save wrote is the new starting point.
  WriteCtl(loaded);
  host::LoadConsolidation();
  host::Consolidation().entries(1).node = host::kDeletedNode;
  // The bytes a save would write, here without the entry just marked deleted; asking for them
  // writes nothing to the file itself.
  const dos::Bytes toWrite = host::ConsolidationSaveBytes();
  EXPECT_EQ(std::string(toWrite.begin(), toWrite.end()), Entry(2, 2, 2, 2, 6));
  host::SaveConsolidation();
  EXPECT_EQ(ReadCtl(), Entry(2, 2, 2, 2, 6));
  // The file now differs from what was loaded, so this holds only if the save also renews the
  // bytes compared against.
  EXPECT_FALSE(host::ConsolidationChangedSinceLoad());
}

TEST_F(ConsolidationFile, SaveLeavesOutDeletedEntriesAndTrailingBytes) {
  WriteCtl(Entry(1, 1, 1, 1, 1) + Entry(1, 2, 1, 1, 2) + Entry(2, 1, 1, 1, 3) + "xyz");
  host::LoadConsolidation();
  // Deleting is only a mark in the node field; the entry keeps its place in the table until a save
  // leaves it out of the file.
  host::Consolidation().entries(2).node = host::kDeletedNode;
  host::SaveConsolidation();
  EXPECT_EQ(ReadCtl(), Entry(1, 1, 1, 1, 1) + Entry(2, 1, 1, 1, 3));
  // The table in memory is left as it was.
  EXPECT_EQ(host::Consolidation().count, 3);
  EXPECT_EQ(host::Consolidation().entries(2).node, host::kDeletedNode);
  // No temporary file is left beside it.
  EXPECT_EQ(FilesInMailout(), 1u);
}

TEST_F(ConsolidationFile, SaveOfAllDeletedWritesEmptyFile) {
  WriteCtl(Entry(1, 1, 1, 1, 1) + Entry(1, 2, 1, 1, 2));
  host::LoadConsolidation();
  host::Consolidation().entries(1).node = host::kDeletedNode;
  host::Consolidation().entries(2).node = host::kDeletedNode;
  host::SaveConsolidation();
  // The file must stay, with no bytes in it: the next load then finds zero entries, where a
  // missing file would halt.
  EXPECT_TRUE(drives_.Exists('C', kCtl));
  EXPECT_EQ(ReadCtl(), "");
}

TEST_F(ConsolidationFile, FailedSaveIsARuntimeError) {
  WriteCtl(Entry(1, 1, 1, 1, 1));
  host::LoadConsolidation();
  // The path is turned to a directory that does not exist only after the load, so it is the save
  // that fails.
  host::Consolidation().consolidationPath = "C:\\nodir\\gconsol.ctl";
  const int code = HaltCode([] { host::SaveConsolidation(); });
  // HaltCode gives -1 for a call that returned, so a save that failed silently would not pass.
  EXPECT_GT(code, 0);
  EXPECT_EQ(ReadCtl(), Entry(1, 1, 1, 1, 1));
}

TEST_F(ConsolidationFile, BackupCreatesItsDirectoriesAndKeepsMarkedEntries) {
  WriteCtl(Entry(1, 1, 1, 1, 1) + Entry(1, 2, 1, 1, 2));
  host::LoadConsolidation();
  host::Consolidation().entries(2).node = host::kDeletedNode;
  host::SaveConsolidationBackup();
  // Unlike the save of gconsol.ctl, the backup keeps the deleted entry, with the mark 9999 as its
  // node.
  EXPECT_EQ(drives_.Read('C', kBackup), Entry(1, 1, 1, 1, 1) + Entry(1, 9999, 1, 1, 2));
  // A second save finds the directories in place.
  host::Consolidation().count = 1;
  // The table now counts one entry, so the backup must shrink from 20 bytes to 10 with nothing of
  // the old second entry left.
  host::SaveConsolidationBackup();
  EXPECT_EQ(drives_.Read('C', kBackup), Entry(1, 1, 1, 1, 1));
}

// The backup is created anew on every run, when it holds the same entries
// too; one that differs, if only by a piece past the last entry, is mended.
TEST_F(ConsolidationFile, BackupIsWrittenAnewEveryRun) {
  const std::string both = Entry(1, 1, 1, 1, 1) + Entry(1, 2, 1, 1, 2);
  WriteCtl(both);
  host::LoadConsolidation();
  // A file rewritten in place keeps its inode number, so a changed number shows that a new file
  // has taken the name.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(stat(drives_.Path('C', kBackup).c_str(), &st), 0);
    return st.st_ino;
  };
  host::SaveConsolidationBackup();
  const auto first = inode();
  host::SaveConsolidationBackup();
  EXPECT_NE(inode(), first);
  EXPECT_EQ(drives_.Read('C', kBackup), both);
  // One stray byte too many, the same size with another day, and one entry too few.
  for (const std::string& before : {both + "\x01", Entry(1, 1, 1, 1, 1) + Entry(1, 2, 1, 1, 3),
                                    Entry(1, 1, 1, 1, 1)}) {
    drives_.Write('C', kBackup, before);
    host::SaveConsolidationBackup();
    EXPECT_EQ(drives_.Read('C', kBackup), both);
  }
}

TEST_F(ConsolidationFile, BackupLoadsIntoSpareOnly) {
  WriteCtl(Entry(1, 1, 1, 1, 1));
  host::LoadConsolidation();
  drives_.Write('C', kBackup, Entry(5, 5, 5, 5, 5) + Entry(6, 6, 6, 6, 6) + "\x01");
  // The result is the number of whole backup entries; the table's own count and entries stay as
  // loaded, and the backup is reached through spare, also numbered from 1.
  EXPECT_EQ(host::LoadConsolidationBackup(), 2);
  const host::ConsolidationTable& t = host::Consolidation();
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.entries(1).net, 1);
  EXPECT_EQ(t.spare(1).net, 5);
  EXPECT_EQ(t.spare(2).echoDay, 6);
}

TEST_F(ConsolidationFile, MissingBackupHalts) {
  // The fixture makes no backup file; the first line of the message names the path set in
  // backupPath.
  EXPECT_EQ(HaltCode([] { host::LoadConsolidationBackup(); }), 1);
  EXPECT_EQ(console_.output,
            "  ---- can not find C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk ---- \n"
            " sorry, but I can not find a backup gconsol.ctl on this dirve \n"
            " either you are not on your netmail drive, or gconsol is \n"
            " missing from the \\mailout directory \n"
            "\n"
            " program halted \n");
}

TEST_F(ConsolidationFile, OversizedBackupHalts) {
  // 30010 bytes are 3001 entries of ten, one over the limit that gconsol.ctl has too.
  drives_.Write('C', kBackup, std::string(30010, '\0'));
  EXPECT_EQ(HaltCode([] { host::LoadConsolidationBackup(); }), 1);
  EXPECT_EQ(console_.output,
            " your gconsole.ctl file has more than 3000 entries in it \n"
            " this is more than this program or sackmkr can cope with \n"
            " program halted \n");
}

}  // namespace
