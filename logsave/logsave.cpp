// logsave's start and command line.
#include "logsave/logsave.h"

#include "dos/console.h"
#include "dos/text.h"
#include "hostlib/launcher.h"
#include "logsave/restore.h"
#include "logsave/save.h"

namespace logsave {
namespace {

}  // namespace

void WriteUsage() {
  dos::WriteLn(" logsave.exe version 2.0 10/28/90");
  dos::WriteLn();
  dos::WriteLn(" backs up net log, gt log, gbag log, and user control ");
  dos::WriteLn(" backups are done several times per month ");
  dos::WriteLn(" restores same and gconsole.ctl ");
  dos::WriteLn(" sets log files to empty after backup ");
  dos::WriteLn();
  dos::WriteLn(" syntax: logsave cmd ");
  dos::WriteLn("     cmd is    s  for save the files ");
  dos::WriteLn("               r  for restore the files ");
  dos::WriteLn();
}

int Run(const std::vector<std::string>& args) {
  host::StartLauncher();
  if (args.empty()) {
    WriteUsage();
    return 2;
  }
  char command = args[0].empty() ? ' ' : dos::UpCase(args[0][0]);
  // A batch file can tell a save that kept a log or missed a user archive.
  if (command == 'S') return SaveFiles() ? 0 : 1;
  // And one that did not put back all it was asked for.
  if (command == 'R') return RestoreFiles() ? 0 : 1;
  dos::WriteLn(" command line not recognized ");
  return 0;
}

}  // namespace logsave
