#include "dos/ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dos/env.h"
#include "dos/terminal.h"

namespace dos {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kUartBase[4] = {0x3F8, 0x2F8, 0x2E8, 0x2E0};
constexpr int kUartSpan = 8;

// Register offsets.
constexpr int kData = 0;
constexpr int kInterruptEnable = 1;
constexpr int kInterruptId = 2;
constexpr int kLineControl = 3;
constexpr int kModemControl = 4;
constexpr int kLineStatus = 5;
constexpr int kModemStatus = 6;
constexpr int kScratch = 7;

constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kOverrun = 0x02;
constexpr std::uint8_t kTransmitterEmpty = 0x20;

constexpr std::uint8_t kCarrier = 0x80;
constexpr std::uint8_t kRing = 0x40;
constexpr std::uint8_t kDataSetReady = 0x20;
constexpr std::uint8_t kClearToSend = 0x10;
constexpr std::uint8_t kCarrierChanged = 0x08;
constexpr std::uint8_t kRingChanged = 0x04;
constexpr std::uint8_t kDataSetReadyChanged = 0x02;
constexpr std::uint8_t kClearToSendChanged = 0x01;

// A device sample serves the register reads that follow it for this long.
constexpr auto kSampleLife = std::chrono::microseconds(100);
constexpr unsigned kReadsPerClockCheck = 16;
// After this many line status polls in a row that found nothing new, the
// next one waits up to kQuietWaitMs for input, room to send or a hang-up.
constexpr unsigned kQuietPolls = 1000;
constexpr int kQuietWaitMs = 1;

void Pause(int ms) { ::poll(nullptr, 0, ms); }

// Bits on the line per character: start, data, parity, stop.
int BitsPerCharacter(const termios& mode) {
  int data = 8;
  switch (mode.c_cflag & CSIZE) {
    case CS5:
      data = 5;
      break;
    case CS6:
      data = 6;
      break;
    case CS7:
      data = 7;
      break;
    default:
      break;
  }
  return 1 + data + ((mode.c_cflag & PARENB) ? 1 : 0) + ((mode.c_cflag & CSTOPB) ? 2 : 1);
}

long BitsPerSecond(speed_t speed) {
  struct Rate {
    speed_t code;
    long bits;
  };
  static constexpr Rate kRates[] = {
      {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  for (const Rate& r : kRates)
    if (r.code == speed) return r.bits;
  return 38400;  // a pseudo-terminal's, and whatever this table lacks
}

// One 8250 emulated over a Linux terminal device. Like the 8250 itself it
// holds one received byte: a byte that arrives before the last one was read
// replaces it and shows as an overrun until the line status is read. The
// device's buffer stands for the wire: from the moment bytes are seen
// there, they reach the register one per character time of the line speed,
// so a program that keeps polling gets each of them in turn (the first of a
// burst first), one that looks away loses all but the last, and what is
// left when the program ends stays on the line for the host.
class Uart {
 public:
  explicit Uart(int number) : number_(number) {}
  ~Uart() { Close(); }
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  std::uint8_t In(int reg) {
    if (!Open()) return 0xFF;
    switch (reg) {
      case kData:
        return ReadData();
      case kInterruptEnable:
        return 0x00;  // polled: no interrupt is enabled
      case kInterruptId:
        return 0x01;  // no interrupt pending
      case kLineControl:
        return LineControl();
      case kModemControl:
        return ModemControl();
      case kLineStatus:
        return LineStatus();
      case kModemStatus:
        return ModemStatus();
      default:
        return scratch_;
    }
  }

  void Out(int reg, std::uint8_t value) {
    if (!Open()) return;
    if (reg == kData) {
      WriteData(value);
    } else if (reg == kScratch) {
      scratch_ = value;
    }
    // The line set-up (speed, format, modem lines, interrupts) belongs to
    // the host; writes to those registers are not carried to the device.
  }

  void Close() {
    if (fd_ >= 0) {
      ForgetTerminal(fd_);
      ::tcsetattr(fd_, TCSANOW, &restore_);
      ::close(fd_);
    }
    fd_ = -1;
  }

 private:
  bool Open() {
    if (tried_) return fd_ >= 0;
    tried_ = true;
    std::string variable = "DOS_COM" + std::to_string(number_);
    std::string path = GetEnv(variable.c_str());
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      Warn(variable, path, std::strerror(errno));
      return false;
    }
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
      ::close(fd);
      Warn(variable, path, "not a terminal device");
      return false;
    }
    // Closing the device must never hang up the caller, who stays on line
    // after the program: the mode goes back without hang-up-on-close.
    restore_ = mode;
    restore_.c_cflag &= static_cast<tcflag_t>(~HUPCL);
    RestoreAtEnd(fd, restore_);
    // Raw bytes both ways; speed, data format and hardware flow control as
    // the host set them. The modem lines are read, not acted on.
    mode.c_iflag &= static_cast<tcflag_t>(
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY));
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
    mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    mode.c_cflag |= CREAD | CLOCAL;
    mode.c_cflag &= static_cast<tcflag_t>(~HUPCL);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &mode);
    fd_ = fd;
    speed_t speed = ::cfgetispeed(&mode);
    if (speed == B0) speed = ::cfgetospeed(&mode);
    characterTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(BitsPerCharacter(mode) / double(BitsPerSecond(speed))));
    int bits = 0;
    modemLines_ = ::ioctl(fd_, TIOCMGET, &bits) == 0;
    counters_ = modemLines_ && ::ioctl(fd_, TIOCGICOUNT, &count_) == 0;
    Sample(false);
    lastLines_ = lines_;
    pendingChanges_ = 0;
    return true;
  }

  static void Warn(const std::string& variable, const std::string& path, const char* why) {
    std::fprintf(stderr, "%s=%s: %s; the port has no UART\n", variable.c_str(), path.c_str(), why);
  }

  // Takes the device's state now, or after waiting up to kQuietWaitMs for
  // something that would change what the registers show.
  void Sample(bool wait) {
    if (wait) {
      if (hungUp_) {
        Pause(kQuietWaitMs);
      } else {
        // Bytes already on the wire come by the character time, not by poll.
        short events = static_cast<short>((lineIdle_ ? POLLIN : 0) | (txRoom_ ? 0 : POLLOUT));
        pollfd w{fd_, events, 0};
        ::poll(&w, 1, kQuietWaitMs);
      }
    }
    if (!hungUp_) {
      pollfd p{fd_, POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, 0) >= 0) {
        // A pseudo-terminal whose other side has closed, an unplugged device.
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
        if (!hungUp_ && (p.revents & POLLOUT)) Transmit();
        txRoom_ = (p.revents & POLLOUT) != 0 && !holding_;
      }
    }
    if (hungUp_) {
      // Later bytes go to nobody; one the line had not taken stays stuck.
      txRoom_ = !holding_;
      lines_ = 0;
    } else if (modemLines_) {
      lines_ = ReadModemLines();
    } else {
      // A pseudo-terminal has no modem lines: carrier, data set ready and
      // clear to send while its other side is open.
      lines_ = kCarrier | kDataSetReady | kClearToSend;
    }
    sampledAt_ = Clock::now();
    fresh_ = true;
    looked_ = false;
  }

  void Refresh(bool wait) {
    if (wait || !fresh_) {
      Sample(wait);
      return;
    }
    // In a long run of polls that find nothing new, looking at the clock
    // would cost more than the reads themselves.
    if (quiet_ >= kReadsPerClockCheck && ++sinceClockCheck_ < kReadsPerClockCheck) return;
    sinceClockCheck_ = 0;
    if (Clock::now() - sampledAt_ >= kSampleLife) Sample(false);
  }

  // Moves the bytes whose character time has come from the device into the
  // receiver register. Only the line status read does this, so the byte it
  // shows is the one the data register gives next.
  void Receive() {
    looked_ = true;
    if (hungUp_) return;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 1;  // the read will tell
    if (waiting <= 0) {
      lineIdle_ = true;
      return;
    }
    Clock::time_point now = Clock::now();
    if (lineIdle_) {
      lineIdle_ = false;
      nextArrival_ = now;
    }
    long due = 0;
    while (due < waiting && nextArrival_ <= now) {
      ++due;
      nextArrival_ += characterTime_;
    }
    long taken = 0;
    unsigned char buf[4096];
    while (taken < due) {
      std::size_t want = static_cast<std::size_t>(std::min<long>(due - taken, sizeof buf));
      ssize_t n = ::read(fd_, buf, want);
      if (n > 0) {
        if (dataReady_ || n > 1) overrun_ = true;
        received_ = buf[n - 1];
        dataReady_ = true;
        taken += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || errno != EAGAIN) hungUp_ = true;
        lineIdle_ = true;
        return;
      }
    }
    // All there was is taken: the next byte is a new one.
    if (taken >= waiting) lineIdle_ = true;
  }

  std::uint8_t ReadModemLines() {
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
    std::uint8_t lines = 0;
    if (bits & TIOCM_CAR) lines |= kCarrier;
    if (bits & TIOCM_RNG) lines |= kRing;
    if (bits & TIOCM_DSR) lines |= kDataSetReady;
    if (bits & TIOCM_CTS) lines |= kClearToSend;
    // The driver's counters also catch a line that changed and changed back
    // between two samples (a ring).
    serial_icounter_struct now{};
    if (counters_ && ::ioctl(fd_, TIOCGICOUNT, &now) == 0) {
      if (now.dcd != count_.dcd) pendingChanges_ |= kCarrierChanged;
      if (now.rng != count_.rng) pendingChanges_ |= kRingChanged;
      if (now.dsr != count_.dsr) pendingChanges_ |= kDataSetReadyChanged;
      if (now.cts != count_.cts) pendingChanges_ |= kClearToSendChanged;
      count_ = now;
    }
    return lines;
  }

  std::uint8_t ReadData() {
    dataReady_ = false;
    fresh_ = false;  // the next status read looks at the device again
    return received_;
  }

  // The transmitter holding register: a byte the device cannot take yet
  // waits here and goes out as soon as there is room; one written over it
  // replaces it, as on the 8250.
  void WriteData(std::uint8_t value) {
    if (!hungUp_) {
      transmit_ = value;
      holding_ = true;
      Transmit();
    }
    fresh_ = false;
  }

  void Transmit() {
    if (!holding_) return;
    ssize_t n;
    do {
      n = ::write(fd_, &transmit_, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
      holding_ = false;
    } else if (n < 0 && errno != EAGAIN) {
      holding_ = false;  // the device is gone; bytes go to nobody
    }
  }

  std::uint8_t LineStatus() {
    bool wait = quiet_ >= kQuietPolls;
    if (wait) quiet_ = 0;
    Refresh(wait);
    if (!looked_ || !lineIdle_) Receive();
    std::uint8_t value =
        static_cast<std::uint8_t>((dataReady_ ? kDataReady : 0) | (overrun_ ? kOverrun : 0) |
                                  (txRoom_ ? kTransmitterEmpty : 0));
    overrun_ = false;
    if (value == lastLineStatus_) {
      ++quiet_;
    } else {
      quiet_ = 0;
    }
    lastLineStatus_ = value;
    return value;
  }

  std::uint8_t ModemStatus() {
    Refresh(false);
    std::uint8_t changed = lines_ ^ lastLines_;
    std::uint8_t changes = pendingChanges_;
    if (changed & kCarrier) changes |= kCarrierChanged;
    if (changed & kRing) changes |= kRingChanged;
    if (changed & kDataSetReady) changes |= kDataSetReadyChanged;
    if (changed & kClearToSend) changes |= kClearToSendChanged;
    lastLines_ = lines_;
    pendingChanges_ = 0;
    return static_cast<std::uint8_t>(lines_ | changes);
  }

  std::uint8_t LineControl() const {
    termios mode{};
    if (::tcgetattr(fd_, &mode) != 0) return 0x03;
    std::uint8_t value = 0;
    switch (mode.c_cflag & CSIZE) {
      case CS5:
        value = 0x00;
        break;
      case CS6:
        value = 0x01;
        break;
      case CS7:
        value = 0x02;
        break;
      default:
        value = 0x03;
        break;
    }
    if (mode.c_cflag & CSTOPB) value |= 0x04;
    if (mode.c_cflag & PARENB) value |= (mode.c_cflag & PARODD) ? 0x08 : 0x18;
    return value;
  }

  std::uint8_t ModemControl() const {
    int bits = 0;
    if (!modemLines_ || ::ioctl(fd_, TIOCMGET, &bits) != 0) return 0x03;
    return static_cast<std::uint8_t>(((bits & TIOCM_DTR) ? 0x01 : 0) |
                                     ((bits & TIOCM_RTS) ? 0x02 : 0));
  }

  int number_;
  bool tried_ = false;
  int fd_ = -1;
  termios restore_{};
  bool modemLines_ = false;
  bool counters_ = false;
  serial_icounter_struct count_{};
  std::uint8_t pendingChanges_ = 0;

  bool fresh_ = false;
  Clock::time_point sampledAt_{};
  unsigned sinceClockCheck_ = 0;
  bool txRoom_ = false;
  bool hungUp_ = false;
  std::uint8_t lines_ = 0;
  std::uint8_t lastLines_ = 0;  // as the modem status register last showed them

  std::uint8_t transmit_ = 0;
  bool holding_ = false;
  std::uint8_t received_ = 0;
  bool dataReady_ = false;
  bool overrun_ = false;
  Clock::duration characterTime_{};
  bool lineIdle_ = true;  // the last look found no byte on the wire
  bool looked_ = false;   // the device was looked at for bytes since the last sample
  Clock::time_point nextArrival_{};

  std::uint8_t lastLineStatus_ = 0;
  unsigned quiet_ = 0;
  std::uint8_t scratch_ = 0;
};

class DeviceBackend : public PortBackend {
 public:
  std::uint8_t In(std::uint16_t address) override {
    int reg = 0;
    Uart* uart = Find(address, reg);
    return uart ? uart->In(reg) : 0xFF;
  }
  void Out(std::uint16_t address, std::uint8_t value) override {
    int reg = 0;
    if (Uart* uart = Find(address, reg)) uart->Out(reg, value);
  }
  void Idle() override { Pause(1); }
  void Reset() {
    for (auto& uart : uarts_) uart.reset();
  }

 private:
  Uart* Find(std::uint16_t address, int& reg) {
    for (int i = 0; i < 4; ++i) {
      if (address >= kUartBase[i] && address < kUartBase[i] + kUartSpan) {
        reg = address - kUartBase[i];
        if (!uarts_[i]) uarts_[i] = std::make_unique<Uart>(i + 1);
        return uarts_[i].get();
      }
    }
    return nullptr;
  }
  std::array<std::unique_ptr<Uart>, 4> uarts_;
};

DeviceBackend devices;
PortBackend* active = &devices;

}  // namespace

std::uint8_t PortIn(std::uint16_t address) { return active->In(address); }
void PortOut(std::uint16_t address, std::uint8_t value) { active->Out(address, value); }
void PortIdle() { active->Idle(); }

void SetPortBackend(PortBackend* backend) { active = backend ? backend : &devices; }
void ResetPorts() { devices.Reset(); }

FakePorts::FakePorts() : values_(65536, 0xFF), queued_(65536), readers_(65536), reads_(65536, 0) {
  SetPortBackend(this);
}
FakePorts::~FakePorts() { SetPortBackend(nullptr); }

void FakePorts::Queue(std::uint16_t address, std::initializer_list<std::uint8_t> values) {
  auto& q = queued_[address];
  q.insert(q.end(), values.begin(), values.end());
}

unsigned long FakePorts::Reads(std::uint16_t address) const { return reads_[address]; }

std::uint8_t FakePorts::In(std::uint16_t address) {
  ++reads_[address];
  if (logReads) readLog.push_back(address);
  auto& q = queued_[address];
  if (!q.empty()) {
    std::uint8_t v = q.front();
    q.pop_front();
    return v;
  }
  if (readers_[address]) return readers_[address]();
  return values_[address];
}

void FakePorts::Out(std::uint16_t address, std::uint8_t value) {
  writes.emplace_back(address, value);
  if (onWrite_) onWrite_(address, value);
}

}  // namespace dos
