#include "dos/keyboard.h"

#include <poll.h>
#include <unistd.h>

namespace dos {

bool KeyboardKeyWaiting() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 1) <= 0) return false;
  if ((p.revents & POLLIN) == 0) return false;
  return true;
}

int KeyboardReadKey() {
  unsigned char c = 0;
  if (read(0, &c, 1) != 1) return 26;
  return c;
}

}  // namespace dos
