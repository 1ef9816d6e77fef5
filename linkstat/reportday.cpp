/*
 * Makes a stopped report day repeatable through one file that holds the day, the summary mark and
 * the encoded starting state. ResumeReportDay reads it back into the run, KeepReportDayStart and
 * SummaryAlreadySent rewrite it whole from the run's fields, and EndRunDay and EndReportDay remove
 * it. The run's dayStart must therefore hold the starting state before either writer is called.
 */
#include "linkstat/reportday.h"

#include <optional>
#include <utility>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "formats/message.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "linkstat/run.h"

namespace linkstat {

namespace {

constexpr const char* kPlace = "ReportDay";

void WriteRecord(const LinkRun& run) {
  dos::FileRewrite file(ReportDayPath(), kPlace);
  file.Write(formats::EncodeReportDay({run.Today, run.summaryMark, run.dayStart}));
  file.Commit();
}

std::string SysopAreaDir() {
  std::string dir = host::Host().sysopMsgPath;
  // An empty path stays empty, since a lone backslash would mean the root of the drive.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

// A header counts only with its text: a writer stopped between the two
// leaves a message the sysop cannot read.
bool TextStored(const std::string& areaDir, std::int16_t number) {
  const std::string path = areaDir + formats::MessageFileName(number);
  if (!host::FileExists(path)) return false;
  const dos::Bytes text = dos::ReadFileBytes(path, kPlace);
  return formats::HasBlockOfSlot(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
      formats::MessageSlot(number));
}

}  // namespace

std::string ReportDayPath() { return host::Host().gtPath + "linkstdb.day"; }

bool ResumeReportDay(LinkRun& run) {
  const std::string path = ReportDayPath();
  if (!host::FileExists(path)) return false;
  std::optional<formats::ReportDayRecord> r =
      formats::DecodeReportDay(dos::ReadFileBytes(path, kPlace));
  if (!r || r->day != run.Today) {
    EndReportDay();
    return false;
  }
  // The bytes stay in dayStart after decoding, so a repeat that is stopped too can be resumed from
  // the same start.
  run.dayStart = std::move(r->state);
  DecodeReportState(run.dayStart.data(), run.state);
  run.summaryMark = r->summaryMark;
  return true;
}

void KeepReportDayStart(LinkRun& run) { WriteRecord(run); }

bool SummaryAlreadySent(LinkRun& run, std::string_view from, std::string_view subject) {
  const host::HostConfig& h = host::Host();
  const std::string dir = SysopAreaDir();
  const std::string ctl = dir + "message.ctl";
  std::uint64_t records = 0;
  if (h.sysopMsgFound && host::FileExists(ctl)) {
    dos::RecordFile file(ctl, dos::RecordFile::Mode::ReadOnly, kPlace);
    records = file.Size() / formats::msghdr::kSize;
    // A negative mark means none was set, and nothing is searched. With 40 headers the mark
    // becomes 40; if the run stops after sending, the repeat starts at index 40, the new header.
    for (std::uint64_t r = run.summaryMark < 0 ? records : std::uint64_t(run.summaryMark);
         r < records; ++r) {
      std::uint8_t record[formats::msghdr::kSize];
      file.ReadAt(r * formats::msghdr::kSize, record, sizeof record);
      const formats::MessageHeader m = formats::DecodeMessageHeader(record);
      // The sought texts are cut to what a header field can hold, or long ones would never match.
      if (m.from == from.substr(0, formats::msghdr::kTextWidth - 1) &&
          m.subject == subject.substr(0, formats::msghdr::kTextWidth - 1) &&
          TextStored(dir, m.number))
        return true;
    }
    file.Close();
  }
  run.summaryMark = static_cast<std::int32_t>(records);
  WriteRecord(run);
  return false;
}

void EndRunDay(const LinkRun& run) {
  const std::string path = ReportDayPath();
  if (!host::FileExists(path)) return;
  const std::optional<formats::ReportDayRecord> r =
      formats::DecodeReportDay(dos::ReadFileBytes(path, kPlace));
  // With Today at 1234, a start whose lastRunDay is 1234 belongs to an F and stays; one with 1233
  // goes.
  if (r && r->day == run.Today && dos::GetI16(r->state.data(), state::kLastRunDay) == run.Today)
    return;
  EndReportDay();
}

void EndReportDay() {
  const std::string path = ReportDayPath();
  if (!host::FileExists(path)) return;
  if (int code = dos::DeleteFile(path)) dos::RuntimeError(code, kPlace);
}

}  // namespace linkstat
