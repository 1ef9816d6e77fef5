/*
 * Opens an archive and loads its whole directory in the constructor, turning a reader's fault into
 * a failure that names the archive.
 */
#include "dostools/ziparchive.h"

#include "dostools/common.h"

namespace dostools {

namespace zip = formats::zip;

std::string FaultText(zip::Fault fault) {
  switch (fault) {
    case zip::Fault::kNone:
      return "No error";
    case zip::Fault::kNotZip:
      return "Not a zip archive";
    case zip::Fault::kMultiDisk:
      return "Multi-disk zip archives not supported";
    case zip::Fault::kInconsistent:
      break;
  }
  return "Zip archive inconsistent";
}

ZipArchive::ZipArchive(const std::string& dosPath)
    : file_(dosPath, dos::RecordFile::Mode::ReadOnly, dosPath.c_str()), size_(file_.Size()) {
  // The reader calls back into this object's Size and ReadAt, so file_ and size_ must be set
  // before; the members' order of declaration sees to that.
  zip::Fault fault = zip::FindDirectory(*this, dir_);
  if (fault == zip::Fault::kNone) fault = zip::ReadEntries(*this, dir_, UINT64_MAX, entries_);
  if (fault != zip::Fault::kNone) Fail(FaultText(fault) + " - " + dosPath);
}

}  // namespace dostools
