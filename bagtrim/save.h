// bagtrim's save (menu choice 1): never over another program's change of
// gconsol.ctl, and never losing the sysop's edit when it cannot be saved.
#pragma once

#include <chrono>
#include <string>

#include "dos/lock.h"

namespace bagtrim {

// The name of the nth kept copy of an edit that could not be saved, beside
// gconsol.ctl: \mailout\gconsol.k01 for n = 1.
std::string KeptEditPath(int n);

// Saves the edited table under the file's lock when the file still holds
// what bagtrim loaded. Otherwise the edit is kept under the first free
// KeptEditPath and the run ends with exit code 5: at once when another
// program changed the file, or, when another program holds the lock past
// the wait, after the sysop declines to try again.
void SaveOrKeepEdit(std::chrono::milliseconds wait = dos::kLockWait);

}  // namespace bagtrim
