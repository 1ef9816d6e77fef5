// Port access: one byte in from, or out to, an I/O address.
//
// The 8250 UARTs of COM1..COM4 (bases 0x3F8, 0x2F8, 0x2E8, 0x2E0) are
// emulated over the Linux serial device or pseudo-terminal that DOS_COM1..4
// names; any other address, and a port whose device is not set or cannot be
// opened as a terminal, reads 0xFF and drops writes, as on a PC without that
// UART. Tests install a fake backend that scripts register values.
//
// Like the 8250 the emulation has one receiver buffer register (a byte that
// arrives before the last one was read replaces it and shows as an overrun,
// 0x02, until the line status is read); bytes waiting in the device reach it
// one per character time of the device's line speed, taken in by line
// status reads, as off a wire. It has one transmitter holding register
// (a byte the device cannot take yet waits there; line status 0x20 shows
// when it is free). A pseudo-terminal's modem lines are carrier, data set
// ready and clear to send while its other side is open.
//
// Timing: the emulation paces status polls so that a poll finding nothing
// new costs about a microsecond of wall time (the backend waits up to a
// millisecond, for input or room to send, after each thousand of them), so
// a loop of N polls lasts about N microseconds without keeping a core busy,
// and input is seen within a millisecond.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dos {

std::uint8_t PortIn(std::uint16_t address);
void PortOut(std::uint16_t address, std::uint8_t value);
// Gives up the processor for up to a millisecond: for loops that wait on the
// clock rather than on a port.
void PortIdle();

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t In(std::uint16_t address) = 0;
  virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
  virtual void Idle() = 0;
};

// Installs a backend (nullptr restores the devices). Tests only.
void SetPortBackend(PortBackend* backend);
// Closes the devices, putting their modes back; the next access opens them
// again from DOS_COMn (tests).
void ResetPorts();

// A scripted backend: each address reads its queued values one by one, then
// its set value (0xFF when none was set), or what its read function gives.
class FakePorts : public PortBackend {
 public:
  FakePorts();
  ~FakePorts() override;
  FakePorts(const FakePorts&) = delete;
  FakePorts& operator=(const FakePorts&) = delete;

  void Set(std::uint16_t address, std::uint8_t value) { values_[address] = value; }
  void Queue(std::uint16_t address, std::initializer_list<std::uint8_t> values);
  // An empty function removes the address's read function.
  void OnRead(std::uint16_t address, std::function<std::uint8_t()> read) {
    readers_[address] = std::move(read);
  }
  // Called after each write (for example to make the transmitter busy).
  void OnWrite(std::function<void(std::uint16_t, std::uint8_t)> written) {
    onWrite_ = std::move(written);
  }
  unsigned long Reads(std::uint16_t address) const;

  std::uint8_t In(std::uint16_t address) override;
  void Out(std::uint16_t address, std::uint8_t value) override;
  void Idle() override { ++idles; }

  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  unsigned long idles = 0;
  // When set, every address read is appended to readLog.
  bool logReads = false;
  std::vector<std::uint16_t> readLog;

 private:
  // Indexed by address: the fake serves millions of polls.
  std::vector<std::uint8_t> values_;
  std::vector<std::deque<std::uint8_t>> queued_;
  std::vector<std::function<std::uint8_t()>> readers_;
  std::vector<unsigned long> reads_;
  std::function<void(std::uint16_t, std::uint8_t)> onWrite_;
};

}  // namespace dos
