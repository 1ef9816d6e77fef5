// msglist on a board tree: what the sysop sees of an area after opnote.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harness.h"

namespace {

// The board already holds one message, so the note becomes number 2 and the listing shows both in
// order.
TEST(MsglistE2e, ListsTheSysopAreaAfterANote) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions note;
  note.args = {"tape", "backup", "done"};
  // A fixed clock makes the Date line predictable; 10:04:05 is listed as 10:04, without its
  // seconds.
  note.fakeTime = "2009-12-16 10:04:05";
  ASSERT_EQ(e2e::Run(tree, "opnote", note).exitCode, 0);

  e2e::RunOptions o;
  // Given without a closing backslash: the heading must show one added and keep the lower case.
  o.args = {"c:\\gt\\msgs"};
  auto r = e2e::Run(tree, "msglist", o);
  // The empty line before the note's words and the blank after them are part of the stored text,
  // so the listing keeps them.
  EXPECT_EQ(r.out,
            "Message area c:\\gt\\msgs\\\n"
            "\n"
            "Message 1\n"
            "  From:     GT\n"
            "  To:       Pat Sample\n"
            "  Subject:  Welcome\n"
            "  Date:     12/01/09 09:30\n"
            "  Net/node: 000/000\n"
            "  Text:\n"
            "    Welcome to your new board.\n"
            "\n"
            "Message 2\n"
            "  From:     Opnote.exe \n"
            "  To:       Pat Sample\n"
            "  Subject:   Information \n"
            "  Date:     12/16/09 10:04\n"
            "  Net/node: 000/000\n"
            "  Text:\n"
            "\n"
            "    tape backup done \n"
            "\n"
            "\n"
            "2 messages\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(MsglistE2e, UsageAndMissingArea) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  auto usage = e2e::Run(tree, "msglist");
  EXPECT_EQ(usage.out,
            "usage: msglist AREA\n"
            "  lists every message of a host message area, for example:\n"
            "  msglist C:\\GT\\MSGS\\\n");
  EXPECT_EQ(usage.exitCode, 1);

  e2e::RunOptions o;
  o.args = {"C:\\GT\\FILES\\"};
  auto missing = e2e::Run(tree, "msglist", o);
  EXPECT_EQ(missing.out, "msglist: C:\\GT\\FILES\\message.ctl not found\n");
  EXPECT_EQ(missing.exitCode, 2);
}

TEST(MsglistE2e, SurvivesGarbageInTheArea) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  // The fixed seed yields the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(1990);
  for (int round = 0; round < 5; ++round) {
    // Forty records of 128 bytes; rounds 1 to 4 add 7 to 28 stray bytes, so the area then ends
    // inside a record.
    std::string ctl(128 * 40 + round * 7, '\0');
    for (char& c : ctl) c = static_cast<char>(random());
    // Small numbers so that some records find text files.
    for (std::size_t off = 0; off + 3 <= ctl.size(); off += 128) ctl[off + 2] = 0;
    std::string mes(3000, '\0');
    // At least about a quarter of the bytes are 0x18, the byte that opens a SOM line, so false
    // marks turn up all through the text.
    for (char& c : mes) c = static_cast<char>(random() % 4 == 0 ? 0x18 : random());
    tree.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
    for (int f = 1; f <= 26; f += 5) {
      char name[32];
      std::snprintf(name, sizeof name, "GT\\MSGS\\GTMSGS\\%05d.MES", f);
      tree.WriteFile('C', name, mes);
    }
    e2e::RunOptions o;
    o.args = {"C:\\GT\\MSGS\\"};
    auto r = e2e::Run(tree, "msglist", o);
    // The listing depends on random bytes, so only the exit code and an empty stderr are pinned.
    EXPECT_EQ(r.exitCode, 10) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
