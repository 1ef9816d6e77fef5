// The bag consolidation control file and its backup.
#include "hostlib/consolidation.h"

#include <utility>

#include "dos/bytes.h"
#include "dos/console.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/text.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace host {

// Keeps the bag consolidation entries in one shared table and moves them between memory, the
// control file and its backup. Files hold fixed-size records, which are decoded into blocks
// counted from 1. InitConsolidationTable empties the table and sets the paths, so it has to come
// before a load. The live entries are in entries, bounded by count; spare is a work area that both
// the save path and the backup load overwrite, so its contents last only until the next of these.
// The raw bytes in loaded let a caller find out, before saving, whether the file on disk has
// changed.
ConsolidationTable& Consolidation() {
  static ConsolidationTable table;
  return table;
}

void InitConsolidationTable() {
  ConsolidationTable& t = Consolidation();
  t.entries.Fill(ConsolidationEntry{});
  t.spare.Fill(ConsolidationEntry{});
  t.count = 0;
  t.consolidationPath = "\\mailout\\gconsol.ctl";
  // This starts at the colon: a drive letter has to be put in front before the backup is loaded or
  // saved.
  t.backupPath = ":\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  t.loaded.clear();
}

namespace {

void TooManyEntries() {
  dos::WriteLn(" your gconsole.ctl file has more than 3000 entries in it ");
  dos::WriteLn(" this is more than this program or sackmkr can cope with ");
  dos::WriteLn(" program halted ");
  dos::Halt(1);
}

// Reads the whole entries of a control file into block positions 1..n;
// the file's bytes, a trailing piece included, go to whole when asked for.
std::int16_t ReadControlFile(const std::string& path, ConsolidationBlock& block,
                             const char* place, dos::Bytes* whole = nullptr) {
  dos::RecordFile file(path, dos::RecordFile::Mode::ReadOnly, place);
  const std::uint64_t size = file.Size();
  const std::uint64_t n = size / consol::kSize;
  // Checked before anything is decoded, as the block has no room for more. The code below relies
  // on the halt not returning.
  if (n > kConsolidationCapacity) {
    file.Close();
    TooManyEntries();
  }
  // A trailing piece shorter than a record is never decoded, but it is kept for whole, since
  // HoldsBytes later compares the file's full size and contents.
  dos::Bytes bytes(static_cast<std::size_t>(whole != nullptr ? size : n * consol::kSize));
  if (!bytes.empty()) file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  for (std::size_t i = 0; i < n; ++i)
    block(static_cast<long long>(i + 1)) = DecodeConsolidationEntry(&bytes[i * consol::kSize]);
  if (whole != nullptr) *whole = std::move(bytes);
  return static_cast<std::int16_t>(n);
}

dos::Bytes EncodeControlFile(const ConsolidationBlock& block, std::int16_t n) {
  dos::Bytes bytes;
  // A count of zero or less gives empty bytes; the guard keeps a negative count from turning into
  // a huge unsigned size.
  bytes.reserve(n > 0 ? static_cast<std::size_t>(n) * consol::kSize : 0);
  for (std::int16_t i = 1; i <= n; ++i) {
    const ConsolidationRecord r = EncodeConsolidationEntry(block(i));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

void WriteControlFile(const std::string& path, const dos::Bytes& bytes, const char* place) {
  dos::FileRewrite file(path, place);
  // With no entries the write is skipped but the rewrite is still committed, which leaves an empty
  // file.
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The file holds these bytes already.
bool HoldsBytes(const std::string& path, const dos::Bytes& bytes, const char* place) {
  // A missing file or a different size settles the answer without reading the contents.
  if (!FileExists(path) || dos::FileSize(path, place) != bytes.size()) return false;
  return dos::ReadFileBytes(path, place) == bytes;
}

}  // namespace

void LoadConsolidation() {
  ConsolidationTable& t = Consolidation();
  if (!FileExists(t.consolidationPath)) {
    dos::WriteLn(" sorry, but I can not find a gconsol.ctl on this dirve ");
    dos::WriteLn(" either you are not setup properly, or gconsol is ");
    dos::WriteLn(" missing from the \\mailout directory ");
    dos::WriteLn();
    dos::WriteLn(" program halted ");
    dos::Halt(1);
  }
  // Only positions 1 to count are overwritten, so entries from an earlier, longer load may remain
  // beyond count and must not be read.
  t.count = ReadControlFile(t.consolidationPath, t.entries, "LoadConsolidation", &t.loaded);
}

dos::Bytes ConsolidationSaveBytes() {
  ConsolidationTable& t = Consolidation();
  // Closes the gaps left by deleted entries: with the second of three deleted, the first and third
  // go to spare positions 1 and 2, and k ends at 2. The entries and count themselves stay as they
  // were, deleted ones included.
  std::int16_t k = 0;
  for (std::int16_t i = 1; i <= t.count; ++i) {
    if (t.entries(i).node != kDeletedNode) {
      ++k;
      t.spare(k) = t.entries(i);
    }
  }
  return EncodeControlFile(t.spare, k);
}

bool ConsolidationChangedSinceLoad() {
  const ConsolidationTable& t = Consolidation();
  // A control file that has vanished counts as changed too.
  return !HoldsBytes(t.consolidationPath, t.loaded, "SaveConsolidation");
}

// Writes without looking at what is on disk, so a caller that cares about changes made by others
// asks ConsolidationChangedSinceLoad first.
void SaveConsolidation() {
  ConsolidationTable& t = Consolidation();
  dos::Bytes bytes = ConsolidationSaveBytes();
  WriteControlFile(t.consolidationPath, bytes, "SaveConsolidation");
  // Updated only after the write, so that the next check compares against what this save put on
  // disk.
  t.loaded = std::move(bytes);
}

std::int16_t LoadConsolidationBackup() {
  ConsolidationTable& t = Consolidation();
  if (!FileExists(t.backupPath)) {
    dos::WriteLn("  ---- can not find " + t.backupPath + " ---- ");
    dos::WriteLn(" sorry, but I can not find a backup gconsol.ctl on this dirve ");
    dos::WriteLn(" either you are not on your netmail drive, or gconsol is ");
    dos::WriteLn(" missing from the \\mailout directory ");
    dos::WriteLn();
    dos::WriteLn(" program halted ");
    dos::Halt(1);
  }
  // The backup goes into spare and its length is returned, leaving the live entries and count
  // alone.
  return ReadControlFile(t.backupPath, t.spare, "LoadConsolidationBackup");
}

// Unlike the control file, the backup gets the entries as they stand, deleted ones included.
void SaveConsolidationBackup() {
  ConsolidationTable& t = Consolidation();
  const std::string& gtPath = Host().gtPath;
  if (!gtPath.empty()) {
    // Either directory may exist already; a real fault shows at the rewrite.
    const std::string root = std::string(1, gtPath[0]) + ":\\gt_e_dir.all";
    // The parent comes first, as a directory cannot be made inside one that does not exist.
    dos::MakeDir(root);
    dos::MakeDir(root + "\\lnkhold");
  }
  // Written anew on every run, the same bytes too: the backup's stamp says
  // when the collection last ran, which sysops and their batch files read.
  WriteControlFile(t.backupPath, EncodeControlFile(t.entries, t.count), "SaveConsolidationBackup");
}

// Reads digits from pos, which counts from 1, then steps over one separator whatever it is. On
// "12/345" from 1 it gives 12 and leaves pos at 4; the next call gives 345 and leaves pos at 8,
// past the end. A field without digits gives -1 and still moves pos on by one.
void ReadNumberField(std::string_view text, std::int16_t& pos, std::int16_t& result) {
  const std::int16_t start = pos;
  std::int16_t v = 0;
  const auto len = static_cast<long>(text.size());
  while (pos >= 1 && pos <= len && dos::IsDigit(text[static_cast<std::size_t>(pos - 1)])) {
    // Typed numbers wrap at 16 bits without complaint, as the host's do.
    v = static_cast<std::int16_t>(v * 10 + (text[static_cast<std::size_t>(pos - 1)] - '0'));
    pos = static_cast<std::int16_t>(pos + 1);
  }
  result = pos == start ? std::int16_t{-1} : v;
  pos = static_cast<std::int16_t>(pos + 1);
}

std::string EntryDisplayText(const ConsolidationEntry& e) {
  std::string day = std::to_string(e.echoDay);
  // Right-aligns the day in four columns, so 85 gets two leading spaces; longer numbers are not
  // cut.
  if (day.size() < 4) day.insert(0, 4 - day.size(), ' ');
  return PadNumber(e.net, 3) + "/" + PadNumber(e.node, 3) + "<-E" + PadNumber(e.echoGroup, 2) +
         "/" + PadNumber(e.echoIndex, 3) + " on " + day;
}

}  // namespace host
