// A test aid: stops the layer at its Nth write (a rewrite's commit, an
// append's flush, a record write, a stamp, a directory made or removed, a
// file deleted or renamed, a child program run), so that tests can show what
// a stop at each write leaves behind without relying on timing.
//
// End-to-end tests arm it through the environment:
//   GTSUITE_TEST_STOP_AT_WRITE=N       the process is killed (SIGKILL) at write N
//   GTSUITE_TEST_FAIL_AT_WRITE=N       write N fails with run-time error 101
//   GTSUITE_TEST_POWER_CUT_AT_WRITE=N  a power cut at write N: just before the
//     kill, every file written since it was last forced (AppendFile::Sync,
//     RecordFile::Sync, a record cut back, a rewrite's commit) goes back to
//     the bytes and stamp it had when last forced, or goes away when it was
//     created since; a rename whose directory was not forced since is undone
//     (the old file back under its name). A rewrite's commit is cut after its
//     rename, before its directory is forced, so the rename is what comes
//     undone. Deletes, stamps and directories made stand as they are.
// They are read once and taken out of the environment, so that child
// programs count their own writes only when a test arms them itself. A sysop
// never sets these. Unarmed, the layer keeps no record of its writes.
#pragma once

#include <string>

namespace dos {

enum class WriteFault { None, Fail, Kill, PowerCut };

// Unit tests: the Nth write from now on (1 = the next) gets the fault;
// WriteFault::None disarms. Overrides the environment.
void ArmWriteFault(long n, WriteFault kind);
// Writes counted since the process started or the hook was last armed.
long WritesCounted();

// Called by the layer just before each write: 0 to go on, or the DOS code
// the write is to fail with. A kill does not return. A write that can be
// cut later (a rewrite's commit) says so and calls PowerCutIfDeferred at
// that point.
int WriteFaultDue(bool cutDeferrable = false);
void PowerCutIfDeferred();

// What a power cut would undo, told by the layer as it goes (Linux paths).
// Each does nothing unless a power cut is armed.
void NoteFileWrite(const std::string& linuxPath);    // before changing its bytes
void NoteFileCreated(const std::string& linuxPath);  // just made, empty
void NoteFileForced(const std::string& linuxPath);   // after a successful fsync
// Before a rename; restoreSource false for the layer's own temporary, which
// no one is to find again.
void NoteRename(const std::string& from, const std::string& to, bool restoreSource);
// After a successful fsync of the directory that holds linuxPath.
void NoteDirectoryForced(const std::string& linuxPath);

}  // namespace dos
