// The local keyboard behind the standard console's key interface.
#pragma once

namespace dos {

// True while a byte waits on standard input (end of input is no key); may
// wait up to a millisecond when nothing is there, so a polling loop keeps no
// core busy.
bool KeyboardKeyWaiting();
// The next key; 0 for an extended key (a terminal escape sequence).
int KeyboardReadKey();

}  // namespace dos
