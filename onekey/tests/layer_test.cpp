// The DOS layer's serial ports over real devices and its keyboard over
// pipes, files and terminals on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/keyboard.h"
#include "dos/ports.h"

namespace {

using namespace std::chrono_literals;

// The registers of the first port, which is tied to the device named in DOS_COM1.
constexpr std::uint16_t kData = 0x3F8;
constexpr std::uint16_t kLsr = 0x3FD;
constexpr std::uint16_t kMsr = 0x3FE;

// A pseudo-terminal pair; the slave's name is the caller's "device".
struct Pty {
  Pty() {
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  void CloseMaster() {
    close(master);
    master = -1;
  }
  // Gives back fewer bytes than wanted after five seconds or when the line closes, so the
  // comparison in the test fails instead of hanging.
  std::string ReadMaster(std::size_t want) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      // Waits in slices of 50 ms so that the deadline is looked at again even when nothing
      // arrives.
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int master = -1, slave = -1;
  char name[256] = {};
};

// Polls a register until it shows the bits (or five seconds pass).
std::uint8_t AwaitBits(std::uint16_t address, std::uint8_t mask) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  std::uint8_t v = dos::PortIn(address);
  while ((v & mask) != mask && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    v = dos::PortIn(address);
  }
  return v;
}

// Clears DOS_COM1 and resets the ports before and after each test, so that no device setting or
// open line passes from one test to the next. Use resets them again after setting the variable, so
// the new device is taken up.
class PortsTest : public ::testing::Test {
 protected:
  PortsTest() {
    unsetenv("DOS_COM1");
    dos::ResetPorts();
  }
  ~PortsTest() override {
    unsetenv("DOS_COM1");
    dos::ResetPorts();
  }
  void Use(const std::string& device) {
    setenv("DOS_COM1", device.c_str(), 1);
    dos::ResetPorts();
  }
};

TEST_F(PortsTest, WithoutADeviceEveryRegisterReadsFF) {
  // Besides registers of the known ports, the list holds 0x300 and 0x80, which belong to none of
  // them.
  for (std::uint16_t a : {kData, kLsr, kMsr, std::uint16_t{0x2F8}, std::uint16_t{0x2E5},
                          std::uint16_t{0x2E6}, std::uint16_t{0x300}, std::uint16_t{0x80}})
    EXPECT_EQ(dos::PortIn(a), 0xFF) << a;
  dos::PortOut(kData, 'x');  // goes nowhere
  EXPECT_EQ(dos::PortIn(kLsr), 0xFF);
}

TEST_F(PortsTest, ADeviceThatIsNoTerminalIsNoUart) {
  auto dir = std::filesystem::temp_directory_path() / ("onekey-ports-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "plain").string();
  std::ofstream(file) << "keep";
  // Three kinds of wrong device: a missing path, a directory and a regular file. The file is the
  // one that could be damaged, so its content is checked after the writes.
  for (const std::string& device : {(dir / "missing").string(), dir.string(), file}) {
    Use(device);
    EXPECT_EQ(dos::PortIn(kMsr), 0xFF) << device;
    EXPECT_EQ(dos::PortIn(kLsr), 0xFF) << device;
    dos::PortOut(kData, 'x');
  }
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep");
  std::filesystem::remove_all(dir);
}

TEST_F(PortsTest, PseudoTerminalCarriesBytesBothWays) {
  Pty pty;
  Use(pty.name);
  EXPECT_EQ(dos::PortIn(kMsr), 0xB0);  // carrier, data set ready, clear to send
  // 0x20 alone means that the transmitter is empty and no byte has been received.
  EXPECT_EQ(dos::PortIn(kLsr), 0x20);
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
  // Each of these flags would alter or swallow bytes: echo would send the caller's keys back, and
  // OPOST or ICRNL would translate line ends.
  EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);

  // The length of 5 is given because the text ends in a zero byte, which would otherwise be left
  // out. Line feed, carriage return, 0xFF and zero are the bytes a terminal mode is most likely to
  // change.
  for (char c : std::string("\n\rA\xFF\0", 5)) dos::PortOut(kData, static_cast<std::uint8_t>(c));
  EXPECT_EQ(pty.ReadMaster(5), std::string("\n\rA\xFF\0", 5));

  ASSERT_EQ(write(pty.master, "\r", 1), 1);
  // 0x21 is data ready (0x01) with the transmitter empty (0x20). Reading the data register takes
  // the byte, and the status falls back to 0x20.
  EXPECT_EQ(AwaitBits(kLsr, 0x01), 0x21);
  EXPECT_EQ(dos::PortIn(kData), '\r');
  EXPECT_EQ(dos::PortIn(kLsr), 0x20);
  EXPECT_EQ(dos::PortIn(kMsr), 0xB0);
}

TEST_F(PortsTest, EachPortAtItsOwnAddresses) {
  struct Row {
    const char* variable;
    std::uint16_t data, lineStatus, modemStatus;
  };
  // Port 3 is at 0x2E8 (not 0x3E8), port 4 at 0x2E0 (not 0x2E8).
  const Row rows[] = {{"DOS_COM1", 0x3F8, 0x3FD, 0x3FE},
                      {"DOS_COM2", 0x2F8, 0x2FD, 0x2FE},
                      {"DOS_COM3", 0x2E8, 0x2ED, 0x2EE},
                      {"DOS_COM4", 0x2E0, 0x2E5, 0x2E6}};
  // One variable is set at a time, so the other three ports must read 0xFF; a port that answered
  // at another's addresses would show up here.
  for (const Row& r : rows) {
    Pty pty;
    setenv(r.variable, pty.name, 1);
    dos::ResetPorts();
    EXPECT_EQ(dos::PortIn(r.modemStatus), 0xB0) << r.variable;
    EXPECT_EQ(dos::PortIn(r.lineStatus), 0x20) << r.variable;
    for (const Row& other : rows) {
      if (&other != &r) {
        EXPECT_EQ(dos::PortIn(other.lineStatus), 0xFF) << other.variable;
      }
    }
    dos::PortOut(r.data, 'p');
    EXPECT_EQ(pty.ReadMaster(1), "p") << r.variable;
    EXPECT_EQ(write(pty.master, "q", 1), 1);
    EXPECT_EQ(AwaitBits(r.lineStatus, 0x01), 0x21) << r.variable;
    EXPECT_EQ(dos::PortIn(r.data), 'q') << r.variable;
    unsetenv(r.variable);
    dos::ResetPorts();
  }
}

TEST_F(PortsTest, LikeThe8250ItHoldsOneReceivedByte) {
  Pty pty;
  Use(pty.name);
  // Touches the port first, so that the bytes reach a line already in use.
  dos::PortIn(kLsr);
  ASSERT_EQ(write(pty.master, "abc", 3), 3);
  std::this_thread::sleep_for(100ms);
  // Bytes that came together reach the register one by one: the first at once.
  EXPECT_EQ(dos::PortIn(kLsr), 0x21);
  EXPECT_EQ(dos::PortIn(kData), 'a');
  // Looked away for longer than the others take at 38400 bit/s: the last
  // one stands in the register; the overrun shows once.
  std::this_thread::sleep_for(20ms);
  // 0x23 is the overrun bit (0x02) on top of 0x21. At ten bits a character, 38400 bit/s takes
  // about 0.26 ms for each, so 'b' and 'c' are both in well within 20 ms and 'c' has replaced 'b'.
  // The read clears the overrun, and the next one gives 0x21.
  EXPECT_EQ(dos::PortIn(kLsr), 0x23);
  EXPECT_EQ(dos::PortIn(kLsr), 0x21);
  EXPECT_EQ(dos::PortIn(kData), 'c');
  EXPECT_EQ(dos::PortIn(kLsr), 0x20);
}

// The line speed as the host left it (a slow one, so that the test's own
// polls are far quicker than the line).
void SetSpeed(int fd, speed_t speed) {
  termios mode{};
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &mode), 0);
}

TEST_F(PortsTest, APollingProgramGetsEveryByteOfABurstInTurn) {
  Pty pty;
  // Set before the port is used, so the layer finds the slow speed on the line. A character of ten
  // bits at 50 bit/s takes 200 ms.
  SetSpeed(pty.slave, B50);  // 200 ms a character
  Use(pty.name);
  dos::PortIn(kLsr);
  ASSERT_EQ(write(pty.master, "\x1b[A", 3), 3);
  std::string got;
  // Gathers the bits of every status read, because an overrun shows in one read only and would be
  // gone by the end.
  std::uint8_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (got.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::uint8_t lsr = dos::PortIn(kLsr);
    seen |= lsr;
    if (lsr & 0x01) got.push_back(static_cast<char>(dos::PortIn(kData)));
    // About 200 polls fit into one character time, so a byte is taken long before the next can
    // replace it.
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(got, "\x1b[A");
  EXPECT_EQ(seen & 0x02, 0) << "no overrun";
}

TEST_F(PortsTest, WhatTheProgramDidNotTakeStaysOnTheLine) {
  Pty pty;
  SetSpeed(pty.slave, B50);
  Use(pty.name);
  dos::PortIn(kLsr);
  ASSERT_EQ(write(pty.master, "y\r\n", 3), 3);
  EXPECT_EQ(AwaitBits(kLsr, 0x01), 0x21);
  // Only 'y' is taken. The next character is due 200 ms later, so the carriage return and line
  // feed have not reached the register when the ports are reset.
  EXPECT_EQ(dos::PortIn(kData), 'y');
  dos::ResetPorts();  // the program ends
  std::string left(8, '\0');
  pollfd p{pty.slave, POLLIN, 0};
  // The two bytes must still be there for whoever reads the line next, with neither lost nor
  // changed.
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  ssize_t n = read(pty.slave, left.data(), left.size());
  ASSERT_GT(n, 0);
  left.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(left, "\r\n");
}

TEST_F(PortsTest, OtherSideClosingDropsTheLinesWithTheirChangeBits) {
  Pty pty;
  Use(pty.name);
  // This first read gives the layer a state to compare with; the change bits below tell the
  // difference from it.
  EXPECT_EQ(dos::PortIn(kMsr), 0xB0);
  pty.CloseMaster();
  std::this_thread::sleep_for(20ms);
  // The upper half is 0, as carrier, data set ready and clear to send are gone. The lower half
  // holds their change bits: 0x08 + 0x02 + 0x01 = 0x0B. Reading clears them, so the next read
  // gives 0x00.
  EXPECT_EQ(dos::PortIn(kMsr), 0x0B);
  EXPECT_EQ(dos::PortIn(kMsr), 0x00);
  // Bytes still go out, to nobody.
  dos::PortOut(kData, 'x');
  EXPECT_EQ(dos::PortIn(kLsr) & 0x21, 0x20);
}

TEST_F(PortsTest, StoppedOutputLeavesTheTransmitterFull) {
  Pty pty;
  Use(pty.name);
  // With output stopped, the byte stays in the terminal's queue, and the layer must show that as a
  // transmitter still full. Once output is let go, the bit returns and the byte arrives.
  ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
  dos::PortOut(kData, 'x');
  EXPECT_EQ(dos::PortIn(kLsr) & 0x20, 0);
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  EXPECT_EQ(AwaitBits(kLsr, 0x20) & 0x20, 0x20);
  EXPECT_EQ(pty.ReadMaster(1), "x");
}

TEST_F(PortsTest, TheModeGoesBackWithoutHangUpOnClose) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // Set on purpose, so that finding it cleared afterwards proves the layer did it. With HUPCL the
  // last close of the line would drop the modem lines and with them the caller.
  before.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
  Use(pty.name);
  dos::PortIn(kMsr);
  dos::ResetPorts();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  // These three groups of flags must come back exactly as they were; of the control flags only
  // HUPCL is checked, as it is meant to differ.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
}

// Standard input replaced for one test.
class StdinFrom {
 public:
  // Keeps a copy of the real standard input and puts fd in its place. The caller may close fd
  // afterwards, since descriptor 0 is a copy of its own.
  explicit StdinFrom(int fd) : saved_(dup(0)) {
    dup2(fd, 0);
    dos::ResetKeyboard();
  }
  ~StdinFrom() {
    // The keyboard is reset while descriptor 0 is still the test's input, so a terminal's mode is
    // put back on that terminal and not on the real standard input.
    dos::ResetKeyboard();
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

// Ends as soon as no key is waiting, so an input at its end must report none or this would loop
// forever.
std::vector<int> ReadAllKeys() {
  std::vector<int> keys;
  while (dos::KeyboardKeyWaiting()) keys.push_back(dos::KeyboardReadKey());
  return keys;
}

TEST(Keyboard, PipeKeysThenItsEndIsNoKey) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "ab", 2), 2);
  // Closing the write end lets the reader meet the end of the pipe after the two keys.
  close(p[1]);
  StdinFrom in(p[0]);
  close(p[0]);
  EXPECT_EQ(ReadAllKeys(), (std::vector<int>{'a', 'b'}));
  EXPECT_FALSE(dos::KeyboardKeyWaiting());
  // 26 is Ctrl-Z, the end-of-file character of DOS.
  EXPECT_EQ(dos::KeyboardReadKey(), 26);
}

TEST(Keyboard, EscapeSequencesAreExtendedKeys) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  // An extended key is a 0 followed by its scan code: the up arrow gives 0 and 72, F1 gives 0 and
  // 59. A modifier as in "1;5A" changes nothing, and a sequence that stands for no key gives 0 and
  // 0. An escape that begins no sequence stays 27, and the 'q' after an arrow is a key of its own.
  const std::vector<Case> cases = {
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1bOP", {0, 59}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[1;5A", {0, 72}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[200~", {0, 0}},
      {"\x1b", {27}},
      {"\x1bx", {27, 'x'}},
      {std::string("\0", 1), {0, 3}},
      {"\x1b[Aq", {0, 72, 'q'}},
  };
  for (const Case& c : cases) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The length is passed because one case is a single zero byte.
    ASSERT_EQ(write(p[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    close(p[1]);
    StdinFrom in(p[0]);
    close(p[0]);
    // The message leaves out the first byte, which is mostly the escape; for a case of one byte it
    // is empty.
    EXPECT_EQ(ReadAllKeys(), c.keys) << c.bytes.substr(1);
  }
}

TEST(Keyboard, RegularFileOnStandardInput) {
  std::string path =
      std::filesystem::temp_directory_path() / ("onekey-keys-" + std::to_string(getpid()));
  std::ofstream(path) << "k";
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    StdinFrom in(fd);
    close(fd);
    EXPECT_EQ(ReadAllKeys(), (std::vector<int>{'k'}));
  }
  std::filesystem::remove(path);
}

TEST(Keyboard, TerminalInKeyModeWhileUsedAndRestoredAfter) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // A terminal already out of line mode would make the checks below pass without the layer doing
  // anything, so this must hold first.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    StdinFrom in(pty.slave);
    // No key is there yet; the call is made because the first look at the keyboard is what puts
    // the terminal into key mode.
    EXPECT_FALSE(dos::KeyboardKeyWaiting());
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl-C still stops the program
    ASSERT_EQ(write(pty.master, "\x1b[Bz", 4), 4);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!dos::KeyboardKeyWaiting() && std::chrono::steady_clock::now() < deadline) {
    }
    // The down arrow is read as 0 and then 80, and 'z' follows as a plain key.
    EXPECT_EQ(dos::KeyboardReadKey(), 0);
    EXPECT_EQ(dos::KeyboardReadKey(), 80);
    EXPECT_EQ(dos::KeyboardReadKey(), 'z');
    // Nothing was echoed.
    pollfd p{pty.master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 50), 0);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // The minimum read count is compared as well, since restoring the flags alone would leave it
  // changed for later readers.
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

}  // namespace
