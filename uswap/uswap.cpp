#include "uswap/uswap.h"

#include <cstdint>
#include <memory>

#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "formats/userrecord.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace uswap {

namespace {

constexpr char kPlace[] = "SwapUserFiles";

}  // namespace

void WriteBanner() {
  dos::WriteLn();
  dos::WriteLn(" Uswap.exe version 1.1 10/27/90 ");
  dos::WriteLn(" makes 2 files -- gtuser.bbs  = a \"pre-beta 11\" gtuser.bbs ");
  dos::WriteLn("                  ngtuser.bbs = a \"beta 11\" gtuser.bbs");
  dos::WriteLn();
  dos::WriteLn("       the program does nothing if the 2 file times are the same");
  dos::WriteLn();
  dos::WriteLn(" run it in any batch file to allow a pre-GT-1550 companion to work");
  dos::WriteLn(" to \"un-do\" it delete gtuser.bbs and rename ngtuser.bbs as gtuser.bbs");
  dos::WriteLn();
  dos::WriteLn(" note: you only have to \"un-do\" it if you are running GT-1550 compatable ");
  dos::WriteLn("       companion programs ");
  dos::WriteLn();
}

namespace {

std::uint32_t StampOf(const std::string& path) {
  std::uint32_t stamp = 0;
  dos::Check(dos::GetFileStamp(path, stamp), kPlace);
  return stamp;
}

// The file appears whole and with its stamp at once.
void WriteOneLine(const std::string& path, const std::string& line, std::uint32_t stamp) {
  dos::FileRewrite file(path, kPlace);
  file.WriteLine(line);
  file.SetStamp(stamp);
  file.Commit();
}

std::string FirstLine(const std::string& path) {
  auto in = std::make_unique<dos::TextReader>(path, kPlace);
  std::string line = in->ReadLine(formats::kUserLineCapacity);
  in->Close();
  return line;
}

}  // namespace

void SwapUserFiles(const std::string& gtPath) {
  const std::string userFile = gtPath + "gtuser.bbs";
  const std::string keptFile = gtPath + "ngtuser.bbs";
  // Another uswap, or a host that maps DOS file sharing onto locks, waits
  // until both files are written.
  dos::FileLock lock(userFile, kPlace);
  // Under the lock: a rewrite under way gives its temporary the host's old
  // stamp just before the rename, and must not be taken for a stale one.
  dos::RemoveStaleTemporaries(userFile);
  dos::RemoveStaleTemporaries(keptFile);
  // The reader holds a large buffer; keep it off the stack.
  auto in = std::make_unique<dos::TextReader>(userFile, kPlace);
  const std::uint32_t hostStamp = StampOf(userFile);
  const std::string line = in->ReadLine(formats::kUserLineCapacity);
  in->Close();
  const std::string converted = formats::OlderUserLine(line);
  // ngtuser.bbs takes the host's line and stamp before gtuser.bbs is
  // replaced, so the original is never only in a file about to be
  // overwritten. A stop between the two leaves both files with that line
  // and stamp: equal stamps with equal lines that the conversion would
  // change are a conversion still to finish, not one done.
  if (host::FileExists(keptFile) && StampOf(keptFile) == hostStamp &&
      (converted == line || FirstLine(keptFile) != line))
    return;

  dos::WriteLn(" gtuser.bbs  = " + line);
  WriteOneLine(keptFile, line, hostStamp);
  dos::WriteLn();
  dos::WriteLn(" ngtuser.bbs = " + converted);
  WriteOneLine(userFile, converted, hostStamp);
}

int Run(const std::vector<std::string>&) {
  WriteBanner();
  host::LoadHostConfig();
  SwapUserFiles(host::Host().gtPath);
  return 0;
}

}  // namespace uswap
