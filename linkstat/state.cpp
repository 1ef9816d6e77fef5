/*
 * Keeps linkstat's record between runs: sets it to defaults, reads and checks it, brings the older
 * layout up to date and writes it back. LockReportState belongs before LoadReportState in a
 * command that saves, or another run could save between the two and have its changes overwritten.
 * The lock stays in LinkRun, where SaveReportState finds it. Conversion changes memory alone, so a
 * command that does not save leaves the old layout on disk.
 */
#include "linkstat/state.h"

#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "linkstat/run.h"

namespace linkstat {

namespace {

std::string CollectorText(std::int16_t net, std::int16_t node) {
  return host::PadNumber(net, 3) + "/" + host::PadNumber(node, 3);
}

}  // namespace

void ClearNodeTable(ReportState& s) {
  s.nodeCount = 0;
  s.nodes.Fill(0);
  s.nodeDays.Fill(0);
}

void InitReportState(ReportState& s) {
  ClearNodeTable(s);
  s.currentFormat = 1;
  s.initialised = 1;
  s.seedPending = 1;
  s.logResumeLine.clear();
  s.logIdentity.clear();
  s.lastRunDay = 0;
  s.formatVersion = "1";
  s.messageOnError = true;
  s.routingFile = "routing.bbs";
  s.nationalNet = kDefaultNationalNet;
  s.nationalNode = kDefaultNationalNode;
  s.localNet = 0;
  s.localNode = 0;
  const std::string& gtPath = host::Host().gtPath;
  s.netmailDrive = gtPath.empty() ? 'C' : gtPath[0];
  s.echoCount = 0;
  s.echoes.Fill(0);
  s.echoSources.Fill(NoSource);
  s.reserved.fill(0);
}

// The local collector is zeroed first, so 0/0 remains when nothing moves. A national collector
// 123/45 differs from 100/100 in both parts and becomes the local one; 100/45 shares the net and
// stays national.
void ConvertReportState(ReportState& s) {
  dos::WriteLn(" updating control file ");
  s.formatVersion = "1";
  s.localNet = 0;
  s.localNode = 0;
  if (s.nationalNet != kDefaultNationalNet && s.nationalNode != kDefaultNationalNode) {
    dos::WriteLn(" national report will now go to " +
                 CollectorText(kDefaultNationalNet, kDefaultNationalNode) + " !!!! ");
    s.localNet = s.nationalNet;
    s.localNode = s.nationalNode;
    s.nationalNet = kDefaultNationalNet;
    s.nationalNode = kDefaultNationalNode;
  }
  s.currentFormat = 1;
}

// The name is appended with no separator, so gtPath has to end in its own.
std::string ReportStatePath() { return host::Host().gtPath + "linkstdb.bin"; }

void LoadReportState(LinkRun& run) {
  const std::string path = ReportStatePath();
  if (!host::FileExists(path)) {
    dos::WriteLn(" the main data file " + path + " is missing ");
    dos::WriteLn(" please run the install procedure to fix this.");
    FatalStop(run, " need to run install (linkstat i) ");
  }
  std::uint8_t record[state::kSize];
  {
    dos::RecordFile file(path, dos::RecordFile::Mode::ReadWrite, "LoadReportState");
    file.ReadAt(0, record, sizeof record);
    file.Close();
  }
  DecodeReportState(record, run.state);
  // A damaged or foreign file must stop here, not index past the tables.
  const auto fits = [](std::int16_t n) {
    return n >= 0 && n <= static_cast<std::int16_t>(kStateTableSize);
  };
  // Comes before stateLoaded is set, so FatalStop does not act on messageOnError from a rejected
  // record.
  if (!fits(run.state.echoCount) || !fits(run.state.nodeCount))
    dos::RuntimeError(dos::kRangeError, "LoadReportState");
  run.stateLoaded = true;
  if (run.state.currentFormat == 0) ConvertReportState(run.state);
}

void LockReportState(LinkRun& run, const char* place) {
  const std::string path = ReportStatePath();
  if (host::FileExists(path)) run.stateLock.emplace(path, place);
}

void SaveReportState(LinkRun& run) {
  const dos::Bytes record = EncodeReportState(run.state);
  dos::FileRewrite file(ReportStatePath(), "SaveReportState");
  file.Write(record);
  // With no file to lock, as on a first custom install, stateLock is empty and the plain Commit is
  // used.
  if (run.stateLock)
    file.Commit(*run.stateLock);
  else
    file.Commit();
}

}  // namespace linkstat
