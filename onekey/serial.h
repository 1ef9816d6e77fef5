// The caller's serial port: the 8250 UART of ComPort polled through its I/O
// addresses, exactly as the host left it set up. Only the data register is
// ever written. Everything sent also goes to the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace onekey {

struct ComPortAddresses {
  std::uint16_t data;
  std::uint16_t lineStatus;
  std::uint16_t modemStatus;
};

// The row of ComPortTable for a port number 1..4 (run-time error 201 for
// any other).
const ComPortAddresses& ComPortRow(int comPort);

// False once a send failed, the modem status changed, a key wait timed out
// or the carrier changed; never true again within a run.
bool ComActive();
// The reference copy of a port's modem status register (port 1..4).
std::uint8_t SavedModemStatus(int comPort);
// Back to the state at program start (tests).
void ResetSerial();

void ComInit();
void ComSendByte(std::uint8_t ch);
void ComPutChar(std::uint8_t ch);
void ComNewLine();
void ComSendText(std::string_view text);
// One key from the caller or the local keyboard, upper-cased; 0 after a
// time-out. Called only while ComActive.
int ComWaitKey();

bool LocalKeyWaiting();
// One local key without echo; an extended key gives 0 (its second code is
// read and dropped).
int LocalReadKey();

}  // namespace onekey
