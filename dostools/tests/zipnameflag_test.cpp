/*
 * Runs ClearUtf8Flags against real archives that libzip writes into a fresh temporary directory.
 * MakeArchive builds the file, ReadAll takes its raw bytes, and Flags decodes the header flags by
 * itself, so the result is judged without the code under test. The failure test feeds it files
 * that hold no archive and one whose central header is damaged.
 */
#include "dostools/zipnameflag.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace dostools {
namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/zipflag.XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() {
    // rmdir takes only an empty directory, so the archive goes first; a test that creates a file
    // of another name would leave both behind.
    std::remove((path_ + "/a.zip").c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Name -> UTF-8 flag of the central and of the local header.
std::map<std::string, std::pair<bool, bool>> Flags(const std::string& path) {
  const std::string z = ReadAll(path);
  // Little-endian: the bytes 00 08 give 0x0800.
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(z[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(z[at + 1])) << 8;
  };
  std::map<std::string, std::pair<bool, bool>> flags;
  // Finds central headers by signature alone, which works because the names and data used here
  // never contain it.
  for (std::size_t at = 0; (at = z.find("PK\x01\x02", at)) != std::string::npos; at += 4) {
    // The local header's offset is 32 bits, joined here from two words. The name follows the 46
    // fixed bytes; 0x800 is bit 11.
    const std::size_t local = word(at + 42) | static_cast<std::size_t>(word(at + 44)) << 16;
    flags[z.substr(at + 46, word(at + 28))] = {(word(at + 8) & 0x800) != 0,
                                               (word(local + 6) & 0x800) != 0};
  }
  return flags;
}

void MakeArchive(const std::string& path, const std::vector<std::string>& names) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  static const char kData[] = "data";
  for (const std::string& name : names) {
    // The last 0 tells libzip not to free the buffer. It reads the bytes as late as zip_close,
    // hence the static array.
    zip_source_t* src = zip_source_buffer(za, kData, 4, 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_GUESS), 0) << name;
  }
  // An archive comment: the end record is found behind it.
  const std::string comment = "made by the test";
  ASSERT_EQ(zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size())),
            0);
  ASSERT_EQ(zip_close(za), 0);
}

TEST(ClearUtf8Flags, ClearsOnlyTheNamedEntries) {
  TempDir dir;
  const std::string path = dir.path() + "/a.zip";
  const std::string e = "\xC3\xA9.TXT", ee = "\xC3\xA9\xC3\xA9.TXT";
  MakeArchive(path, {"A.TXT", e, ee});
  using F = std::pair<bool, bool>;
  ASSERT_EQ(Flags(path), (std::map<std::string, F>{{"A.TXT", {false, false}},
                                                   {e, {true, true}},
                                                   {ee, {true, true}}}));
  const std::string before = ReadAll(path);
  // An entry without the flag and a name the archive lacks are no failures.
  EXPECT_TRUE(ClearUtf8Flags(path, {e, "A.TXT", "MISSING.TXT"}));
  EXPECT_EQ(Flags(path), (std::map<std::string, F>{{"A.TXT", {false, false}},
                                                   {e, {false, false}},
                                                   {ee, {true, true}}}));
  // Only the two flag bytes changed.
  const std::string after = ReadAll(path);
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  // Going from 0x0800 to 0 alters one byte of a flag word, once in the central and once in the
  // local header.
  EXPECT_EQ(changed, 2u);
}

TEST(ClearUtf8Flags, NoArchiveIsFalse) {
  TempDir dir;
  const std::string path = dir.path() + "/a.zip";
  // The first two are shorter than an end record; the third is long enough to be searched but has
  // no signature.
  for (const std::string& bytes : {std::string(), std::string("no zip"), std::string(40, 'x')}) {
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_FALSE(ClearUtf8Flags(path, {"A.TXT"})) << bytes;
    EXPECT_EQ(ReadAll(path), bytes);
  }
  MakeArchive(path, {"\xC3\xA9.TXT"});
  std::string cut = ReadAll(path);
  const std::size_t central = cut.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The end record still leads here, so it is the central header's signature check that must fail.
  cut[central] = 'X';
  std::ofstream(path, std::ios::binary) << cut;
  EXPECT_FALSE(ClearUtf8Flags(path, {"\xC3\xA9.TXT"}));
}

}  // namespace
}  // namespace dostools
