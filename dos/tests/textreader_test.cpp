#include "dos/textreader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "dos/testing/memoryfs.h"
#include "dos/testing/textlines.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::ScratchDrives;
using dos::testing::LinesByByte;
using dos::testing::MemoryFs;
using Lines = std::vector<std::string>;

// The lines of C:\T.TXT by NextLine; ForEachLine must give the same, also
// after a few lines or half of them by NextLine, by either search.
Lines ReadBack(std::size_t capacity, std::size_t bufferSize) {
  Lines lines;
  {
    dos::TextReader in("C:\\T.TXT", "Test", bufferSize);
    while (!in.Eof()) lines.emplace_back(in.NextLine(capacity));
    EXPECT_EQ(in.NextLine(capacity), "");  // at the end every line is empty
  }
  const std::size_t n = lines.size();
  for (bool avx2 : {true, false}) {
    for (std::size_t first : {std::size_t{0}, std::min<std::size_t>(1, n), std::min<std::size_t>(2, n), n / 2, n}) {
      dos::TextReader in("C:\\T.TXT", "Test", bufferSize);
      if (!avx2) in.SearchWithoutAvx2();
      Lines each;
      for (std::size_t i = 0; i < first; ++i) each.emplace_back(in.NextLine(capacity));
      in.ForEachLine(capacity, [&](std::string_view line) { each.emplace_back(line); });
      EXPECT_EQ(each, lines) << first << " lines by NextLine first" << (avx2 ? "" : ", without AVX2");
      EXPECT_TRUE(in.Eof());
    }
  }
  return lines;
}

Lines ReadAll(const std::string& bytes, std::size_t capacity, std::size_t bufferSize) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", bytes);
  return ReadBack(capacity, bufferSize);
}

struct Case {
  const char* what;
  std::string bytes;
  std::size_t capacity;
  Lines lines;
};

// Every case at every small buffer size puts each line end, CR LF pair and
// Ctrl-Z on a refill boundary somewhere.
TEST(TextReader, LineRulesAtEveryBufferBoundary) {
  const std::vector<Case> cases = {
      {"CR LF, LF and a lone CR end lines", "a\r\nb\nc\rd", 255, {"a", "b", "c", "d"}},
      {"empty lines", "a\r\n\r\n", 255, {"a", ""}},
      {"a lone CR before CR LF", "a\r\r\nb", 255, {"a", "", "b"}},
      {"LF CR is two ends", "a\n\rb", 255, {"a", "", "b"}},
      {"a CR at the very end", "abc\r", 255, {"abc"}},
      {"Ctrl-Z ends the text", "one\x1Atwo\r\n", 255, {"one"}},
      {"Ctrl-Z after the last line", "one\r\n\x1A", 255, {"one"}},
      {"Ctrl-Z between CR and LF", "one\r\x1A\ntwo", 255, {"one"}},
      {"an empty file", "", 255, {}},
      {"Ctrl-Z alone", "\x1A", 255, {}},
      {"a long line cut, its rest skipped", "abcdef\r\nxy", 3, {"abc", "xy"}},
      {"a cut line ended by a lone CR", "abcdef\rxy\r", 3, {"abc", "xy"}},
      {"capacity 0", "ab\ncd", 0, {"", ""}},
      {"8-bit bytes and NUL pass", std::string("n\0ul\xE9\xFF\r\n\x80", 9), 255,
       {std::string("n\0ul\xE9\xFF", 6), "\x80"}},
  };
  for (const Case& c : cases) {
    for (std::size_t size : {1, 2, 3, 4, 5, 7, 64 * 1024}) {
      SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(size));
      EXPECT_EQ(ReadAll(c.bytes, c.capacity, size), c.lines);
    }
  }
}

TEST(TextReader, LinesStraddlingTheDefaultBuffer) {
  // A CR as the last byte of the first block, its LF the first of the next.
  std::string bytes(dos::TextReader::kBufferSize - 1, 'x');
  bytes += "\r\nnext\r\n";
  bytes += std::string(200000, 'y') + "\rend";
  EXPECT_EQ(ReadAll(bytes, 250, dos::TextReader::kBufferSize),
            (Lines{std::string(250, 'x'), "next", std::string(250, 'y'), "end"}));
  EXPECT_EQ(ReadAll(bytes, 1u << 20, dos::TextReader::kBufferSize),
            (Lines{std::string(dos::TextReader::kBufferSize - 1, 'x'), "next",
                   std::string(200000, 'y'), "end"}));
}

// Each kind of line end on each side of the 64-byte blocks the reader
// searches, with the block on either side of a refill.
TEST(TextReader, LineEndsAroundSearchBlocks) {
  for (const char* end : {"\r\n", "\n", "\r", "\n\r", "\r\r\n"}) {
    for (std::size_t at = 0; at < 136; at = at == 4 ? 58 : at == 70 ? 122 : at + 1) {
      const std::string bytes = std::string(at, 'x') + end + "tail\r\n" + std::string(at, 'y');
      for (std::size_t size : {64u, 100u, 128u, 64u * 1024}) {
        SCOPED_TRACE(std::to_string(at) + " bytes before the end, buffer " + std::to_string(size));
        ASSERT_EQ(ReadAll(bytes, 1000, size), LinesByByte(bytes, 1000));
      }
    }
  }
}

// The whole-file search takes the buffer a few kilobytes at a time: each
// kind of line end on each side of those windows, a CR LF split by one.
TEST(TextReader, LineEndsAroundSearchWindows) {
  for (const char* end : {"\r\n", "\n", "\r", "\n\r", "\r\r\n"}) {
    for (std::size_t at : {4093u, 4094u, 4095u, 4096u, 8189u, 8190u, 8191u, 8192u}) {
      std::string bytes;
      // Lines of every length up to the window edge, then the end on it.
      for (std::size_t i = 0; bytes.size() + 72 < at; ++i) bytes += std::string(i % 70, 'a') + "\r\n";
      bytes += std::string(at - bytes.size(), 'x') + end + "tail\r\n" + std::string(at, 'y');
      for (std::size_t size : {5000u, 64u * 1024}) {
        SCOPED_TRACE(std::to_string(at) + " bytes before the end, buffer " + std::to_string(size));
        ASSERT_EQ(ReadAll(bytes, 255, size), LinesByByte(bytes, 255));
      }
    }
  }
}

// The AVX2 search against the line rules a byte at a time, from every
// start to every end in texts of CRs and LFs alone and side by side.
TEST(FindLineEndsAvx2, FindsTheEndsTheRulesGive) {
  if (!dos::HasAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(20);
  for (int round = 0; round < 100; ++round) {
    std::string text(static_cast<std::size_t>(random() % 200), 'x');
    for (char& c : text) {
      const unsigned r = random() % 12;
      c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(0x80 + r);
    }
    // The search reads up to 63 bytes past its end.
    const std::string padded = text + std::string(64, '\r');
    for (std::size_t from = 0; from <= text.size(); from += 1 + from / 16) {
      for (std::size_t to = from; to <= text.size(); ++to) {
        std::vector<std::uint16_t> want;
        for (std::size_t i = from; i < to; ++i)
          if (text[i] == '\r' || (text[i] == '\n' && (i == from || text[i - 1] != '\r')))
            want.push_back(static_cast<std::uint16_t>(i - from));
        std::vector<std::uint16_t> got(to - from + 1);
        got.resize(dos::FindLineEndsAvx2(padded.data(), from, to, got.data()));
        ASSERT_EQ(got, want) << round << " " << from << " " << to;
      }
    }
  }
}

// A kept view shows its line through every later call, whether the line
// lay in the buffer or straddled a refill, and whatever the reader read
// since.
TEST(TextReader, AKeptViewOutlivesRefills) {
  std::string bytes;
  for (int i = 0; i < 60; ++i) bytes += std::string(static_cast<std::size_t>(i % 13), 'a' + i % 26) + "\r\n";
  for (std::size_t size : {1u, 2u, 5u, 16u, 64u, 100u, 64u * 1024}) {
    SCOPED_TRACE("buffer " + std::to_string(size));
    ScratchDrives drives("C");
    drives.Write('C', "t.txt", bytes);
    dos::TextReader in("C:\\T.TXT", "Test", size);
    std::string_view kept;
    std::string expected;
    in.Keep(kept);
    std::string_view line;
    for (int i = 0; in.NextLine(line, 255); ++i) {
      ASSERT_EQ(kept, expected) << "line " << i;
      if (i % 3 == 0) {
        kept = line;
        expected = std::string(line);
      }
    }
    EXPECT_EQ(kept, expected);
    // The same through a whole-file loop, by either search.
    for (bool avx2 : {true, false}) {
      dos::TextReader each("C:\\T.TXT", "Test", size);
      if (!avx2) each.SearchWithoutAvx2();
      kept = {};
      expected.clear();
      each.Keep(kept);
      int i = 0;
      each.ForEachLine(255, [&](std::string_view text) {
        EXPECT_EQ(kept, expected) << "line " << i << (avx2 ? "" : ", without AVX2");
        if (i++ % 3 == 0) {
          kept = text;
          expected = std::string(text);
        }
      });
      EXPECT_EQ(kept, expected);
    }
  }
}

// Random texts of line ends, Ctrl-Z and 8-bit bytes, bounded in count.
TEST(TextReader, RandomTextsReadAsByteByByte) {
  std::mt19937 random(12);
  const std::string alphabet = std::string("\r\n\x1A\xFF" "ab", 6);
  for (int round = 0; round < 1000; ++round) {
    // Every other text is long, with lines of up to a few hundred bytes, so
    // that line ends fall on every side of the reader's 64-byte blocks.
    const bool longText = round % 2 == 1;
    const int length = static_cast<int>(longText ? random() % 600 : random() % 40);
    std::string bytes;
    for (int i = 0; i < length; ++i) {
      char c = alphabet[random() % alphabet.size()];
      if (longText && (c == '\r' || c == '\n') && random() % 8 != 0) c = 'y';
      // Ctrl-Z seldom, so that most texts go on past a few lines.
      if (c == '\x1A' && random() % (longText ? 100 : 4) != 0) c = 'z';
      bytes += c;
    }
    const std::size_t capacity = longText ? random() % 300 : random() % 6;
    const std::size_t sizes[] = {1 + random() % 9, 63, 64, 65, 127 + random() % 3, 1024};
    const std::size_t size = sizes[random() % std::size(sizes)];
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(ReadAll(bytes, capacity, size), LinesByByte(bytes, capacity));
  }
}

// Both searches, at every start and end within texts with line ends
// sixteen bytes and more apart and side by side.
TEST(FindLineEnd, FindsTheFirstCrOrLfWhereverItLies) {
  std::mt19937 random(16);
  for (int round = 0; round < 200; ++round) {
    std::string text(static_cast<std::size_t>(random() % 70), 'x');
    for (char& c : text) {
      const unsigned r = random() % 40;
      c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(0x80 + r);
    }
    const char* begin = text.data();
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const char* end = begin + text.size();
      const std::size_t expected = text.find_first_of("\r\n", from);
      const char* want = expected == std::string::npos ? end : begin + expected;
      ASSERT_EQ(dos::FindLineEnd(begin + from, end), want) << round << " " << from;
      ASSERT_EQ(dos::FindLineEndByMemchr(begin + from, end), want) << round << " " << from;
    }
  }
}

// Reads go to a buffer on a page boundary, whatever its size and the heap:
// the first line's view shows where.
TEST(TextReader, ReadsIntoABufferOnAPageBoundary) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", "first\r\n");
  for (std::size_t size : {7u, 64u * 1024, 128u * 1024, 200u * 1024}) {
    dos::TextReader in("C:\\T.TXT", "Test", size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(in.NextLine().data()) % 4096, 0u) << size;
  }
}

TEST(TextReader, CopiesAndViewsMix) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", "first\r\nsecond\nthird");
  dos::TextReader in("C:\\T.TXT", "Test", 4);
  const std::string first = in.ReadLine();
  EXPECT_EQ(in.NextLine(), "second");
  EXPECT_EQ(in.ReadLine(3), "thi");
  EXPECT_EQ(first, "first");
  EXPECT_TRUE(in.Eof());
}

TEST(TextReader, ReadingAfterCloseIsFileNotOpen) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", "ab\n" + std::string(10, 'x'));
  dos::TextReader in("C:\\T.TXT", "Test", 4);
  EXPECT_EQ(in.NextLine(), "ab");
  in.Close();
  EXPECT_EQ(ErrorCodeOf([&] { in.NextLine(); }), dos::kFileNotOpen);
}

// With a stand-in file system installed the reader reads the stand-in's
// file: the real one of the same path holds other lines.
TEST(TextReader, ReadsThroughTheInstalledFileSystem) {
  ScratchDrives drives("C");
  drives.Write('C', "t.txt", "on the disk\r\n");
  MemoryFs memory;
  memory.MakeDirs(drives.Path('C'));
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  bytes += "last\x1A" "after";
  const int fd = memory.Open(drives.Path('C', "t.txt"), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(memory.Write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(memory.Close(fd), 0);
  for (std::size_t size : {1u, 7u, 64u, 100u, 64u * 1024}) {
    SCOPED_TRACE("buffer " + std::to_string(size));
    EXPECT_EQ(ReadBack(255, size), LinesByByte(bytes, 255));
  }
}

}  // namespace
