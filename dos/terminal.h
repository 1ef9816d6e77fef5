// Terminals the layer switches out of their normal mode (the keyboard for a
// key wait, the serial devices) are put back when the program ends: at exit
// and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE.
#pragma once

#include <termios.h>

namespace dos {

// Remembers the mode to put back on fd when the program ends (the first call
// for an fd wins). Returns false when no slot is left.
bool RestoreAtEnd(int fd, const termios& mode);
// Forgets fd without touching it (its owner puts the mode back itself).
void ForgetTerminal(int fd);
// Puts every remembered mode back now and forgets them.
void RestoreTerminals();

}  // namespace dos
