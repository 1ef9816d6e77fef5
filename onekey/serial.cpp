/*
 * Sends bytes and waits for one key by polling the UART, with comActive as the state that links
 * the two. Text passes from ComSendText through ComPutChar, which also writes the console, to
 * ComSendByte, which compares the modem status with the copy saved by ComInit or ComSendText. A
 * failed send leaves comActive false, and from then on characters reach only the console.
 * ComWaitKey takes references of its own and can turn comActive off as well.
 */
#include "onekey/serial.h"

#include <array>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/ports.h"
#include "hostlib/hostconfig.h"

namespace onekey {
namespace {

const std::array<ComPortAddresses, 4> ComPortTable = {{
    {0x3F8, 0x3FD, 0x3FE},
    {0x2F8, 0x2FD, 0x2FE},
    {0x2E8, 0x2ED, 0x2EE},
    {0x2E0, 0x2E5, 0x2E6},
}};

constexpr std::uint8_t kTransmitterEmpty = 0x20;
constexpr std::uint8_t kLineInput = 0x1F;  // data ready and the line errors
constexpr std::uint8_t kCarrierDetect = 0x80;

constexpr std::uint32_t kSendPolls = 4000000;
constexpr std::int32_t kKeyWaitPolls = 4000;
constexpr int kCyclesPerClockRead = 20;
constexpr std::int32_t kKeyWaitSeconds = 60;

std::array<std::uint8_t, 4> savedModemStatus{};
bool comActive = true;

int Port() { return host::Host().comPort; }
const ComPortAddresses& Row() { return ComPortRow(Port()); }

std::uint8_t& SavedOf(int comPort) {
  if (comPort < 1 || comPort > 4) dos::RuntimeError(dos::kRangeError, "SavedModemStatus");
  return savedModemStatus[static_cast<std::size_t>(comPort - 1)];
}

// Waits for the clock's second to move on from lastSecond.
void AwaitNextSecond(int& lastSecond) {
  // Tests for a different second, not a greater one, so the step from 59 to 0 ends the wait too.
  for (;;) {
    int second = dos::Now().second;
    if (second != lastSecond) {
      lastSecond = second;
      return;
    }
    dos::PortIdle();
  }
}

}  // namespace

const ComPortAddresses& ComPortRow(int comPort) {
  if (comPort < 1 || comPort > 4) dos::RuntimeError(dos::kRangeError, "ComPortTable");
  return ComPortTable[static_cast<std::size_t>(comPort - 1)];
}

bool ComActive() { return comActive; }
std::uint8_t SavedModemStatus(int comPort) { return SavedOf(comPort); }

void ResetSerial() {
  savedModemStatus.fill(0);
  comActive = true;
}

void ComInit() {
  const ComPortAddresses& port = Row();
  // These reads clear pending input, line errors and the change bits.
  dos::PortIn(port.modemStatus);
  dos::PortIn(port.lineStatus);
  dos::PortIn(port.data);
  dos::PortIn(port.modemStatus);
  // Reading the register clears its change bits, so the copy is taken last; with those bits still
  // set, the next comparison would differ and the send would fail.
  SavedOf(Port()) = dos::PortIn(port.modemStatus);
}

void ComSendByte(std::uint8_t ch) {
  if (!comActive) return;
  const ComPortAddresses& port = Row();
  const std::uint8_t saved = SavedOf(Port());
  const bool written = dos::PortIn(port.modemStatus) == saved;
  if (written) dos::PortOut(port.data, ch);
  // Off until the byte is proven sent: only a poll that finds the modem status unchanged and the
  // transmitter empty turns it on again. When kSendPolls runs out it stays off.
  comActive = false;
  std::uint32_t polls = 0;
  // A change seen before the write fails the send even when the next read no
  // longer shows it (reading cleared a change bit): the wait for the
  // transmitter must not pass off a byte that was never written as sent.
  while (written && !(polls >= kSendPolls || comActive || dos::PortIn(port.modemStatus) != saved)) {
    ++polls;
    comActive = dos::PortIn(port.modemStatus) == saved &&
                (dos::PortIn(port.lineStatus) & kTransmitterEmpty) != 0;
  }
  if (dos::PortIn(port.modemStatus) != saved || !written)
    dos::WriteLn(" error -- port status changed");
}

void ComPutChar(std::uint8_t ch) {
  if (comActive) ComSendByte(ch);
  dos::Write(std::string(1, static_cast<char>(ch)));
  dos::FlushConsole();
}

void ComNewLine() {
  ComPutChar(0x0A);
  ComPutChar(0x0D);
}

void ComSendText(std::string_view text) {
  const ComPortAddresses& port = Row();
  // Read twice, as the first read clears the change bits and the second shows the steady lines.
  // The fresh reference is taken even for empty text.
  SavedOf(Port()) = dos::PortIn(port.modemStatus);
  SavedOf(Port()) = dos::PortIn(port.modemStatus);
  if (text.empty()) return;
  ComNewLine();
  ComNewLine();
  for (char c : text) ComPutChar(static_cast<std::uint8_t>(c));
  if (!comActive) dos::WriteLn(" error port timed out ");
}

int ComWaitKey() {
  const ComPortAddresses& port = Row();
  // The 60 seconds count from here, so the settling below uses up part of them.
  dos::DateTime now = dos::Now();
  int startMinute = now.minute;
  const std::int32_t startSecond = now.second;
  std::int32_t minuteCredit = 0;

  // Settling: whatever the caller sent before the wait is dropped.
  int lastSecond = now.second;
  // Waits for two changes of the second, which takes between one and two seconds, and empties the
  // receiver after each.
  for (int i = 0; i < 2; ++i) {
    AwaitNextSecond(lastSecond);
    dos::PortIn(port.data);
    dos::PortIn(port.lineStatus);
  }
  dos::PortIn(port.data);
  dos::PortIn(port.lineStatus);
  // The references are taken only after the receiver was emptied, because any later difference
  // from them counts as input or as a carrier change.
  const std::uint8_t lineReference = dos::PortIn(port.lineStatus) & kLineInput;
  const std::uint8_t carrierReference = dos::PortIn(port.modemStatus) & kCarrierDetect;

  bool noInput = true;
  bool inTime = true;
  bool noLocalKey = true;
  bool sameCarrier = true;
  std::int32_t polls = 0;
  int cycles = 0;

  // A change of the line status means input; once seen it stays seen.
  auto testLine = [&] {
    if (noInput) noInput = (dos::PortIn(port.lineStatus) & kLineInput) == lineReference;
  };
  // The poll budget is for the whole wait, not for each cycle.
  auto poll = [&] {
    while (polls < kKeyWaitPolls && noInput) {
      ++polls;
      noInput = (dos::PortIn(port.lineStatus) & kLineInput) == lineReference;
    }
  };

  while (noInput && inTime && noLocalKey && sameCarrier) {
    noLocalKey = !LocalKeyWaiting();
    if (noLocalKey) {
      poll();
      testLine();
      ++cycles;
      // The clock is read on every 21st cycle only; the line is polled in between.
      if (cycles > kCyclesPerClockRead) {
        testLine();
        now = dos::Now();
        if (now.minute != startMinute) {
          startMinute = now.minute;
          minuteCredit += 60;
        }
        // With a start at second 50, second 49 of the next minute gives 60 + 49 - 50 = 59 and the
        // wait goes on; one second later it is 60 and time is up.
        inTime = (minuteCredit + now.second - startSecond) < kKeyWaitSeconds;
        cycles = 0;
        testLine();
      }
      testLine();
      if (inTime) poll();
    }
    sameCarrier = (dos::PortIn(port.modemStatus) & kCarrierDetect) == carrierReference;
  }

  int key = 0;
  if (!noInput) key = dos::PortIn(port.data);
  if (!noLocalKey) key = LocalReadKey();
  // Only a to z are changed: 'y' is 121 and becomes 89, 'Y'.
  if (key >= 'a' && key <= 'z') key -= 32;
  if (!inTime) {
    dos::WriteLn(" error -- time out ");
    comActive = false;
  }
  if (!sameCarrier) {
    dos::WriteLn(" error -- carrier dropped ");
    comActive = false;
  }
  // The echo goes to the caller and the console. It can itself turn comActive off if the send
  // fails, so callers must ask ComActive again afterwards.
  if (comActive) {
    ComPutChar(static_cast<std::uint8_t>(key));
    ComNewLine();
    ComNewLine();
  }
  return key;
}

bool LocalKeyWaiting() { return dos::TheConsole().KeyWaiting(); }

int LocalReadKey() {
  int key = dos::TheConsole().ReadKey();
  if (key == 0) dos::TheConsole().ReadKey();
  return key;
}

}  // namespace onekey
