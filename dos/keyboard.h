// The local keyboard behind the standard console's key interface: standard
// input, switched to non-canonical no-echo mode when it is a terminal (put
// back at exit and on SIGINT, SIGTERM and SIGHUP). A pipe or a file works as
// well; its end is no key.
#pragma once

namespace dos {

// True while a key waits on standard input (end of input is no key); may
// wait up to a millisecond when nothing is there, so a polling loop keeps no
// core busy.
bool KeyboardKeyWaiting();
// The next key, as DOS gives it: an extended key (a terminal escape sequence
// such as an arrow or function key, or a NUL byte) is 0 followed by a second
// code (the PC scan code where one is known, else 0) on the next call. Waits
// for a key when none is there; at end of input it gives Ctrl-Z (26).
int KeyboardReadKey();
// Puts the terminal back and forgets what was read ahead (tests).
void ResetKeyboard();

}  // namespace dos
