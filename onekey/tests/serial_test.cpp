#include "onekey/serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/ports.h"
#include "hostlib/hostconfig.h"
#include "onekey/tests/fakes.h"

namespace onekey {
namespace {

using testing::KeyConsole;
using testing::StepClock;

constexpr std::uint16_t kData = 0x3F8;
constexpr std::uint16_t kLsr = 0x3FD;
constexpr std::uint16_t kMsr = 0x3FE;
constexpr std::uint8_t kOnLine = 0xB0;  // carrier, data set ready, clear to send

class SerialTest : public ::testing::Test {
 protected:
  SerialTest() : clock(10, 0, 0, 10), console(clock) {
    host::ResetHostConfig();
    host::Host().comPort = 1;
    ResetSerial();
    ports.Set(kMsr, kOnLine);
    ports.Set(kLsr, 0x60);
    ports.Set(kData, 0x00);
  }
  ~SerialTest() override {
    host::ResetHostConfig();
    ResetSerial();
  }
  std::string Sent() const {
    std::string s;
    for (auto [address, value] : ports.writes) {
      EXPECT_EQ(address, kData) << "only the data register is ever written";
      s.push_back(static_cast<char>(value));
    }
    return s;
  }
  // The line status shows a received byte from the given time on, until the
  // data register has been read.
  void CallerSendsAt(std::uint8_t byte, long long atMs) {
    taken = false;
    ports.OnRead(kLsr, [this, atMs] {
      return static_cast<std::uint8_t>(clock.Ms() >= atMs && !taken ? 0x61 : 0x60);
    });
    ports.OnRead(kData, [this, byte, atMs] {
      if (clock.Ms() < atMs) return std::uint8_t{0};
      taken = true;
      return byte;
    });
  }

  StepClock clock;
  KeyConsole console;
  dos::FakePorts ports;
  bool taken = false;
};

TEST(ComPortTable, AddressesOfTheFourPorts) {
  struct Row {
    int port;
    std::uint16_t data, lineStatus, modemStatus;
  };
  // Port 3 is at 0x2E8 (not 0x3E8), port 4 at 0x2E0 (not 0x2E8).
  for (Row r : {Row{1, 0x3F8, 0x3FD, 0x3FE}, Row{2, 0x2F8, 0x2FD, 0x2FE},
                Row{3, 0x2E8, 0x2ED, 0x2EE}, Row{4, 0x2E0, 0x2E5, 0x2E6}}) {
    EXPECT_EQ(ComPortRow(r.port).data, r.data) << r.port;
    EXPECT_EQ(ComPortRow(r.port).lineStatus, r.lineStatus) << r.port;
    EXPECT_EQ(ComPortRow(r.port).modemStatus, r.modemStatus) << r.port;
  }
  for (int bad : {0, 5, -1}) {
    try {
      ComPortRow(bad);
      ADD_FAILURE() << bad;
    } catch (const dos::RunError& e) {
      EXPECT_EQ(e.code(), 201);
    }
  }
}

TEST_F(SerialTest, InitReadsInItsOrderAndKeepsTheLastModemStatus) {
  host::Host().comPort = 3;
  ports.logReads = true;
  ports.Queue(0x2EE, {0xBB, 0xB3, 0xB1});
  ComInit();
  EXPECT_EQ(ports.readLog, (std::vector<std::uint16_t>{0x2EE, 0x2ED, 0x2E8, 0x2EE, 0x2EE}));
  EXPECT_EQ(SavedModemStatus(3), 0xB1);
  EXPECT_EQ(SavedModemStatus(1), 0x00);
  EXPECT_TRUE(ComActive());
  EXPECT_TRUE(ports.writes.empty());
}

TEST_F(SerialTest, InitStoresTheWholeByteChangeBitsIncluded) {
  ports.Queue(kMsr, {0xBB, 0xB3, 0xB9});
  ComInit();
  EXPECT_EQ(SavedModemStatus(1), 0xB9);
  // Later reads without the change bit differ from it.
  ComSendByte('A');
  EXPECT_FALSE(ComActive());
}

TEST_F(SerialTest, SendByteWritesThenWaitsForTheTransmitter) {
  ComInit();
  ports.Queue(kLsr, {0x00, 0x00, 0x00});
  ComSendByte('A');
  EXPECT_TRUE(ComActive());
  EXPECT_EQ(Sent(), "A");
  EXPECT_EQ(ports.Reads(kLsr), 1u /*ComInit*/ + 4u);
  EXPECT_EQ(console.output, "");
}

TEST_F(SerialTest, SendByteWithTheModemStatusChangedSendsNothing) {
  ComInit();
  ports.Set(kMsr, 0x3B);  // carrier gone, change bits set
  ComSendByte('A');
  EXPECT_FALSE(ComActive());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(console.output, " error -- port status changed\n");
  ComSendByte('B');  // the port is off: nothing more, no second message
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(console.output, " error -- port status changed\n");
}

TEST_F(SerialTest, ChangeGoneByTheNextReadStillFailsTheSend) {
  struct Case {
    std::uint8_t before;  // the read before the write
    std::uint8_t after;   // every read after it
  };
  // Clear to send dropped and came back, a ring ended: only the change bit
  // shows, and reading the register clears it.
  for (Case c : {Case{0xB1, 0xB0}, Case{0xB4, 0xB0}, Case{0x38, 0xB0}}) {
    ResetSerial();
    ports.writes.clear();
    console.output.clear();
    ports.Set(kMsr, kOnLine);
    ComInit();
    ports.Set(kMsr, c.after);
    ports.Queue(kMsr, {c.after, c.after, c.before});  // the text's refresh, then the send
    ComSendText("ok");
    EXPECT_EQ(Sent(), "") << int(c.before);
    EXPECT_FALSE(ComActive());
    EXPECT_EQ(console.output, " error -- port status changed\n\n\r\n\rok error port timed out \n")
        << int(c.before);
  }
}

TEST_F(SerialTest, SendByteSeesAChangeWhileWaitingForTheTransmitter) {
  ComInit();
  ports.Set(kLsr, 0x00);
  ports.OnWrite([this](std::uint16_t, std::uint8_t) { ports.Set(kMsr, 0x3B); });
  ComSendByte('A');
  EXPECT_FALSE(ComActive());
  EXPECT_EQ(Sent(), "A");
  EXPECT_EQ(console.output, " error -- port status changed\n");
}

TEST_F(SerialTest, StuckTransmitterGivesUpAfterFourMillionPollsSilently) {
  ComInit();
  ports.Set(kLsr, 0x00);
  unsigned long before = ports.Reads(kLsr);
  ComSendByte('A');
  EXPECT_FALSE(ComActive());
  EXPECT_EQ(ports.Reads(kLsr) - before, 4000000u);
  EXPECT_EQ(console.output, "");
}

TEST_F(SerialTest, PutCharAlwaysReachesTheConsole) {
  ComInit();
  ComPutChar('x');
  ComNewLine();
  EXPECT_EQ(Sent(), "x\n\r");
  ports.Set(kMsr, 0x00);
  ComPutChar('y');
  ComPutChar('z');
  EXPECT_EQ(Sent(), "x\n\r");
  EXPECT_EQ(console.output, "x\n\r error -- port status changed\nyz");
}

TEST_F(SerialTest, EmptyTextOnlyRefreshesTheReference) {
  ComInit();
  ports.Queue(kMsr, {0x3B, 0x30});
  ComSendText("");
  EXPECT_EQ(SavedModemStatus(1), 0x30);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(console.output, "");
  EXPECT_TRUE(ComActive());
}

TEST_F(SerialTest, TextComesAfterTwoLineBreaks) {
  ComInit();
  ComSendText("Do you agree ");
  EXPECT_EQ(Sent(), "\n\r\n\rDo you agree ");
  EXPECT_EQ(console.output, "\n\r\n\rDo you agree ");
}

TEST_F(SerialTest, TextRefreshTakesInAChangeMadeBeforeIt) {
  ComInit();
  ports.Set(kMsr, 0xF0);  // a ring since the last text: the new reference
  ComSendText("ok");
  EXPECT_TRUE(ComActive());
  EXPECT_EQ(Sent(), "\n\r\n\rok");
}

TEST_F(SerialTest, HangUpWhileTextIsSent) {
  ComInit();
  int written = 0;
  ports.OnWrite([&](std::uint16_t, std::uint8_t) {
    if (++written == 6) ports.Set(kMsr, 0x3B);
  });
  ComSendText("hello");
  EXPECT_EQ(Sent(), "\n\r\n\rhe");
  EXPECT_EQ(console.output, "\n\r\n\rh error -- port status changed\nello error port timed out \n");
  EXPECT_FALSE(ComActive());
}

TEST_F(SerialTest, StuckTransmitterTimesTheTextOut) {
  ComInit();
  ports.Set(kLsr, 0x00);
  ComSendText("ab");
  EXPECT_EQ(Sent(), "\n");
  EXPECT_EQ(console.output, "\n\r\n\rab error port timed out \n");
}

TEST_F(SerialTest, WaitReturnsTheCallersKeyUpperCasedAndEchoesIt) {
  struct Case {
    std::uint8_t byte;
    int key;
  };
  for (Case c : {Case{'y', 'Y'}, Case{'Y', 'Y'}, Case{'z', 'Z'}, Case{'{', '{'}, Case{'`', '`'},
                 Case{'1', '1'}, Case{0xE9, 0xE9}, Case{0x00, 0}}) {
    ResetSerial();
    ports.writes.clear();
    console.output.clear();
    ComInit();
    CallerSendsAt(c.byte, clock.Ms() + 5000);
    EXPECT_EQ(ComWaitKey(), c.key) << int(c.byte);
    EXPECT_TRUE(ComActive());
    std::string echo(1, static_cast<char>(c.key));
    echo += "\n\r\n\r";
    EXPECT_EQ(Sent(), echo);
    EXPECT_EQ(console.output, echo);
  }
}

TEST_F(SerialTest, SettlingDropsWhatTheCallerSentBefore) {
  ComInit();
  // A byte waits at the start: the settling reads take it, and the wait
  // then runs into its time-out.
  ports.Set(kLsr, 0x61);
  ports.OnRead(kData, [this] {
    ports.Set(kLsr, 0x60);
    return std::uint8_t{'n'};
  });
  EXPECT_EQ(ComWaitKey(), 0);
  EXPECT_FALSE(ComActive());
  EXPECT_EQ(console.output, " error -- time out \n");
  EXPECT_EQ(Sent(), "");
}

TEST_F(SerialTest, SettlingTakesTwoSecondChangesAndGivesUpTheProcessor) {
  ComInit();
  ports.logReads = true;
  console.Type("k");
  clock.Reset(10, 0, 0, 100);  // 10:00:00.000
  EXPECT_EQ(ComWaitKey(), 'K');
  // Ten readings take the clock to the second 1, ten more to 2.
  EXPECT_EQ(clock.Ms(), (10 * 3600 + 2) * 1000LL + 100);
  EXPECT_GT(ports.idles, 0u);
  std::vector<std::uint16_t> first(ports.readLog.begin(), ports.readLog.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::uint16_t>{kData, kLsr, kData, kLsr, kData, kLsr, kLsr, kMsr}));
}

TEST_F(SerialTest, LocalKeyTypedBeforeTheWaitComesRightAfterSettling) {
  ComInit();
  console.Type("q");
  EXPECT_EQ(ComWaitKey(), 'Q');
  EXPECT_EQ(Sent(), "Q\n\r\n\r");
  EXPECT_EQ(console.statusQueries, 1);
}

TEST_F(SerialTest, LocalFunctionKeyGivesZeroAndIsEchoedAsANulByte) {
  ComInit();
  console.Type(std::string("\0H", 2), clock.Ms() + 3000);
  EXPECT_EQ(ComWaitKey(), 0);
  EXPECT_TRUE(ComActive());
  EXPECT_EQ(Sent(), std::string("\0\n\r\n\r", 5));
  EXPECT_FALSE(console.KeyWaiting());  // the second code was read and dropped
}

TEST_F(SerialTest, LocalKeyWinsOverTheCallersInTheSameCycle) {
  ComInit();
  // Both are there when the cycle begins: the caller's byte is not even looked at.
  ports.OnRead(kLsr, [this] { return std::uint8_t(console.statusQueries >= 50 ? 0x61 : 0x60); });
  ports.Set(kData, 'c');
  console.TypeAtQuery("l", 50);
  EXPECT_EQ(ComWaitKey(), 'L');
  EXPECT_EQ(console.statusQueries, 50);
}

TEST_F(SerialTest, CallersKeyIsSeenAfterThePollBudgetIsSpent) {
  ComInit();
  CallerSendsAt('a', clock.Ms() + 30000);
  EXPECT_EQ(ComWaitKey(), 'A');
  EXPECT_GT(ports.Reads(kLsr), 4000u);
  EXPECT_TRUE(ComActive());
}

TEST_F(SerialTest, TimeOutSixtySecondsAfterTheStartSecond) {
  struct Case {
    int hour, minute, second;
  };
  // Across a minute, across the hour, and across midnight.
  for (Case c : {Case{10, 0, 30}, Case{10, 59, 30}, Case{23, 59, 45}, Case{7, 15, 0}}) {
    ResetSerial();
    console.output.clear();
    ports.writes.clear();
    ComInit();
    clock.Reset(c.hour, c.minute, c.second, 10);
    long long start = clock.Ms();
    EXPECT_EQ(ComWaitKey(), 0);
    EXPECT_FALSE(ComActive());
    EXPECT_EQ(console.output, " error -- time out \n");
    EXPECT_EQ(Sent(), "");
    // Ended as soon as the start second of the next minute was seen.
    long long waited = clock.Ms() - start;
    EXPECT_GE(waited, 60000) << c.hour << ":" << c.minute;
    EXPECT_LE(waited, 61000) << c.hour << ":" << c.minute;
  }
}

TEST_F(SerialTest, CarrierChangeEndsTheWait) {
  struct Case {
    std::uint8_t before, after;
  };
  // Drops or rises; the other lines do not count.
  for (Case c : {Case{0xB0, 0x30}, Case{0x30, 0xB0}}) {
    ResetSerial();
    console.output.clear();
    ports.writes.clear();
    ports.Set(kMsr, c.before);
    ComInit();
    long long at = clock.Ms() + 5000;
    ports.OnRead(kMsr, [this, at, c] { return clock.Ms() >= at ? c.after : c.before; });
    EXPECT_EQ(ComWaitKey(), 0);
    EXPECT_FALSE(ComActive());
    EXPECT_EQ(console.output, " error -- carrier dropped \n");
    EXPECT_EQ(Sent(), "");
    ports.OnRead(kMsr, nullptr);
  }
}

TEST_F(SerialTest, RingDuringTheWaitIsNoCarrierChange) {
  ComInit();
  long long at = clock.Ms() + 5000;
  ports.OnRead(kMsr, [this, at] { return std::uint8_t(clock.Ms() >= at ? 0xF4 : 0xB0); });
  CallerSendsAt('r', clock.Ms() + 8000);
  EXPECT_EQ(ComWaitKey(), 'R');
  // The ring changed the modem status: the echo fails.
  EXPECT_FALSE(ComActive());
  EXPECT_EQ(console.output, " error -- port status changed\nR\n\r\n\r");
}

TEST_F(SerialTest, TimeOutAndCarrierChangeInTheSameCycle) {
  ComInit();
  // The carrier goes with the reading of the clock that ends the minute.
  long long at = clock.Ms() + 60010;
  ports.OnRead(kMsr, [this, at] { return std::uint8_t(clock.Ms() >= at ? 0x30 : 0xB0); });
  EXPECT_EQ(ComWaitKey(), 0);
  EXPECT_EQ(console.output, " error -- time out \n error -- carrier dropped \n");
}

TEST_F(SerialTest, NoUartWaitsForTheLocalKey) {
  // Without a device every register reads 0xFF: sends go nowhere, the
  // caller never sends.
  dos::FakePorts none;
  ComInit();
  EXPECT_EQ(SavedModemStatus(1), 0xFF);
  ComSendText("hi");
  EXPECT_TRUE(ComActive());
  console.Type("x", clock.Ms() + 10000);
  EXPECT_EQ(ComWaitKey(), 'X');
  EXPECT_EQ(console.output, "\n\r\n\rhiX\n\r\n\r");
}

TEST_F(SerialTest, LocalReadKeyDropsTheSecondCodeOfAnExtendedKey) {
  console.Type(std::string("\0;a", 3));
  EXPECT_TRUE(LocalKeyWaiting());
  EXPECT_EQ(LocalReadKey(), 0);
  EXPECT_EQ(LocalReadKey(), 'a');
  EXPECT_FALSE(LocalKeyWaiting());
}

}  // namespace
}  // namespace onekey
