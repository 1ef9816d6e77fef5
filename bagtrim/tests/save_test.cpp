// bagtrim's save against another program's change or lock, and the kept
// copy of an edit it could not save.
#include "bagtrim/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "formats/consolidation.h"
#include "hostlib/consolidation.h"

namespace {

using namespace std::chrono_literals;

std::string Entry(std::int16_t net, std::int16_t node, std::int16_t group, std::int16_t index,
                  std::int16_t day) {
  const formats::ConsolidationRecord r =
      formats::EncodeConsolidationEntry({net, node, group, index, day});
  return {r.begin(), r.end()};
}

const std::string kLoaded = Entry(12, 45, 1, 2, 1395) + Entry(12, 45, 1, 7, 9999);
// The load above with its first entry deleted.
const std::string kEdited = Entry(12, 45, 1, 7, 9999);

// A console whose every read first runs a hook (another program acting
// while the sysop thinks).
class HookedConsole : public dos::testing::FakeConsole {
 public:
  HookedConsole(std::string input, std::function<void()> hook)
      : FakeConsole(std::move(input)), hook_(std::move(hook)) {}
  bool ReadLine(std::string& line) override {
    if (hook_) hook_();
    return FakeConsole::ReadLine(line);
  }

 private:
  std::function<void()> hook_;
};

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MakeDir('C', "mailout");
    host::InitConsolidationTable();
    host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
    drives_.Write('C', kCtl, kLoaded);
    host::LoadConsolidation();
    host::Consolidation().entries(1).node = host::kDeletedNode;
  }
  void TearDown() override { Unlock(); }
  // Another program's lock on the file.
  void Lock() {
    fd_ = ::open(drives_.Path('C', kCtl).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd_, F_OFD_SETLK, &fl), 0);
  }
  void Unlock() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The exit code of a stop, or -1 when the save returned.
  struct Outcome {
    int code = -1;
    bool halt = false;
  };
  static Outcome Save() {
    Outcome o;
    try {
      bagtrim::SaveOrKeepEdit(30ms);
    } catch (const dos::RunError& e) {
      o.code = e.code();
      o.halt = e.isHalt();
    }
    return o;
  }

  static constexpr const char* kCtl = "mailout/gconsol.ctl";
  dos::testing::ScratchDrives drives_;
  int fd_ = -1;
};

TEST(KeptEditPathTest, BesideTheFileWithANumberedExtension) {
  host::InitConsolidationTable();
  EXPECT_EQ(bagtrim::KeptEditPath(1), "\\mailout\\gconsol.k01");
  EXPECT_EQ(bagtrim::KeptEditPath(42), "\\mailout\\gconsol.k42");
  host::Consolidation().consolidationPath = "D:\\MAIL.BOX\\GCONSOL";
  EXPECT_EQ(bagtrim::KeptEditPath(9), "D:\\MAIL.BOX\\GCONSOL.k09");
}

TEST_F(SaveTest, UnchangedFileIsSaved) {
  dos::testing::FakeConsole console;
  EXPECT_EQ(Save().code, -1);
  EXPECT_EQ(drives_.Read('C', kCtl), kEdited);
  EXPECT_FALSE(drives_.Exists('C', "mailout/gconsol.k01"));
  EXPECT_EQ(console.output, "");
}

// Whatever another program left under the name (new entries, a restored
// copy, one stray byte, nothing at all) is neither overwritten nor lost.
TEST_F(SaveTest, FileChangedSinceTheLoadIsNotOverwritten) {
  struct Case {
    const char* name;
    std::string bytes;
    bool removed;
  };
  const Case cases[] = {
      {"an entry added", kLoaded + Entry(20, 1, 1, 2, 1400), false},
      {"a restored older copy", Entry(12, 45, 1, 2, 1395), false},
      {"the same entries and a trailing byte", kLoaded + "\x01", false},
      {"emptied", "", false},
      {"removed", "", true},
  };
  for (const Case& c : cases) {
    if (c.removed)
      ::unlink(drives_.Path('C', kCtl).c_str());
    else
      drives_.Write('C', kCtl, c.bytes);
    ::unlink(drives_.Path('C', "mailout/gconsol.k01").c_str());
    dos::testing::FakeConsole console;
    const Outcome o = Save();
    EXPECT_EQ(o.code, 5) << c.name;
    EXPECT_TRUE(o.halt) << c.name;
    EXPECT_EQ(drives_.Exists('C', kCtl), !c.removed) << c.name;
    if (!c.removed) {
      EXPECT_EQ(drives_.Read('C', kCtl), c.bytes) << c.name;
    }
    EXPECT_EQ(drives_.Read('C', "mailout/gconsol.k01"), kEdited) << c.name;
    EXPECT_EQ(console.output,
              " gconsol.ctl was changed by another program since bagtrim read it, \n"
              " so it was not saved: saving would undo that change \n"
              " your edited table is kept in C:\\mailout\\gconsol.k01 \n"
              " compare it with gconsol.ctl before you copy it back \n")
        << c.name;
  }
}

// A copy kept earlier and not yet looked at stays as it is.
TEST_F(SaveTest, KeptCopyTakesTheFirstFreeName) {
  drives_.Write('C', "mailout/gconsol.k01", "older edit");
  drives_.Write('C', "mailout/GCONSOL.K02", "");
  drives_.Write('C', kCtl, "");
  dos::testing::FakeConsole console;
  EXPECT_EQ(Save().code, 5);
  EXPECT_EQ(drives_.Read('C', "mailout/gconsol.k01"), "older edit");
  EXPECT_EQ(drives_.Read('C', "mailout/GCONSOL.K02"), "");
  EXPECT_EQ(drives_.Read('C', "mailout/gconsol.k03"), kEdited);
  EXPECT_NE(console.output.find(" kept in C:\\mailout\\gconsol.k03 \n"), std::string::npos);
}

TEST_F(SaveTest, LockHeldPastTheWaitKeepsTheEditAndOffersTheSaveAgain) {
  const std::string busy =
      " gconsol.ctl is held by another program, so it was not saved \n"
      " your edited table is kept in C:\\mailout\\gconsol.k01 \n"
      " try the save again (n) ? \n";
  struct Case {
    const char* input;
    int code;
  };
  // No, anything but y, and answers that ran out all end as the failed save.
  for (const Case& c : {Case{"n\n", 5}, Case{"\n", 5}, Case{"", 5}}) {
    Lock();
    ::unlink(drives_.Path('C', "mailout/gconsol.k01").c_str());
    dos::testing::FakeConsole console(c.input);
    const Outcome o = Save();
    EXPECT_EQ(o.code, c.code) << c.input;
    EXPECT_FALSE(o.halt) << c.input;
    EXPECT_EQ(console.output, busy) << c.input;
    EXPECT_EQ(drives_.Read('C', kCtl), kLoaded) << c.input;
    EXPECT_EQ(drives_.Read('C', "mailout/gconsol.k01"), kEdited) << c.input;
    Unlock();
  }
}

TEST_F(SaveTest, SaveAgainOnceTheLockIsFreeDropsTheKeptCopy) {
  Lock();
  // The other program lets go while the sysop reads the question.
  HookedConsole console("y\n", [this] { Unlock(); });
  EXPECT_EQ(Save().code, -1);
  EXPECT_EQ(drives_.Read('C', kCtl), kEdited);
  EXPECT_FALSE(drives_.Exists('C', "mailout/gconsol.k01"));
  EXPECT_EQ(console.output,
            " gconsol.ctl is held by another program, so it was not saved \n"
            " your edited table is kept in C:\\mailout\\gconsol.k01 \n"
            " try the save again (n) ? \n");
}

// The holder changed the file before letting go: the second try refuses,
// the copy kept at the first.
TEST_F(SaveTest, SaveAgainAfterTheHolderChangedTheFileRefuses) {
  Lock();
  HookedConsole console("y\n", [this] {
    drives_.Write('C', kCtl, Entry(1, 1, 1, 1, 1));
    Unlock();
  });
  const Outcome o = Save();
  EXPECT_EQ(o.code, 5);
  EXPECT_TRUE(o.halt);
  EXPECT_EQ(drives_.Read('C', kCtl), Entry(1, 1, 1, 1, 1));
  EXPECT_EQ(drives_.Read('C', "mailout/gconsol.k01"), kEdited);
  EXPECT_FALSE(drives_.Exists('C', "mailout/gconsol.k02"));
  EXPECT_NE(console.output.find(" try the save again (n) ? \n"
                                " gconsol.ctl was changed by another program since bagtrim read it, \n"),
            std::string::npos);
}

}  // namespace
