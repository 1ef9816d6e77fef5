// bagtrim's save and the kept copy of an edit it could not save.
#include "bagtrim/save.h"

#include <optional>

#include "dos/bytes.h"
#include "dos/console.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"

namespace bagtrim {

namespace {

constexpr int kKeptNames = 99;

// The folder of gconsol.ctl, for its directory lock.
std::string FolderOfTheFile() {
  const std::string& ctl = host::Consolidation().consolidationPath;
  const std::size_t slash = ctl.rfind('\\');
  if (slash == std::string::npos) return dos::CurrentDir();
  return slash == 0 || ctl[slash - 1] == ':' ? ctl.substr(0, slash + 1) : ctl.substr(0, slash);
}

// Writes the edited table under the first kept name not in use; its path.
std::string KeepEdit(const dos::Bytes& bytes) {
  // Two sessions keeping at the same moment must not take one name. The
  // lock is the folder's, so no empty file ever stands under a kept name.
  const dos::DirectoryLock lock(FolderOfTheFile(), "KeepEdit");
  for (int n = 1; n <= kKeptNames; ++n) {
    const std::string path = KeptEditPath(n);
    if (dos::PathExists(path)) continue;
    dos::FileRewrite file(path, "KeepEdit");
    if (!bytes.empty()) file.Write(bytes);
    file.Commit();
    return path;
  }
  dos::RuntimeError(dos::kAccessDenied, "KeepEdit");
}

bool SaveAgain() {
  dos::Write(" try the save again (n) ? ");
  const int c = dos::ReadAnswerChar();
  dos::WriteLn();
  return c == 'y' || c == 'Y';
}

}  // namespace

std::string KeptEditPath(int n) {
  const std::string& ctl = host::Consolidation().consolidationPath;
  const std::size_t dot = ctl.rfind('.');
  const std::size_t dir = ctl.find_last_of("\\:");
  const bool hasExtension = dot != std::string::npos && (dir == std::string::npos || dot > dir);
  return (hasExtension ? ctl.substr(0, dot) : ctl) + ".k" + host::PadNumber(n, 2);
}

void SaveOrKeepEdit(std::chrono::milliseconds wait) {
  const std::string& path = host::Consolidation().consolidationPath;
  std::string kept;
  for (;;) {
    std::optional<dos::FileLock> lock;
    try {
      lock.emplace(path, "SaveConsolidation", dos::FileLock::IfMissing::Skip, wait);
    } catch (const dos::RunError& e) {
      if (e.isHalt() || e.code() != dos::kAccessDenied) throw;
    }
    if (lock) {
      // Another program (the host's bag maker, a restore, a second bagtrim)
      // wrote the file since it was loaded: saving would undo that.
      if (host::ConsolidationChangedSinceLoad()) {
        if (kept.empty()) kept = KeepEdit(host::ConsolidationSaveBytes());
        dos::WriteLn(" gconsol.ctl was changed by another program since bagtrim read it, ");
        dos::WriteLn(" so it was not saved: saving would undo that change ");
        dos::WriteLn(" your edited table is kept in " + kept + " ");
        dos::WriteLn(" compare it with gconsol.ctl before you copy it back ");
        dos::Halt(dos::kAccessDenied);
      }
      host::SaveConsolidation();
      // The kept copy holds what is saved now; one left over does no harm.
      if (!kept.empty()) dos::DeleteFile(kept);
      return;
    }
    if (kept.empty()) kept = KeepEdit(host::ConsolidationSaveBytes());
    dos::WriteLn(" gconsol.ctl is held by another program, so it was not saved ");
    dos::WriteLn(" your edited table is kept in " + kept + " ");
    if (!SaveAgain()) dos::RuntimeError(dos::kAccessDenied, "SaveConsolidation");
  }
}

}  // namespace bagtrim
