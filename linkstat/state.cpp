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

void PutKeys(std::uint8_t* p, std::size_t off, const KeyTable& t) {
  for (std::size_t i = 0; i < kStateTableSize; ++i) dos::PutI32(p, off + 4 * i, t.data()[i]);
}

void GetKeys(const std::uint8_t* p, std::size_t off, KeyTable& t) {
  for (std::size_t i = 0; i < kStateTableSize; ++i) t.data()[i] = dos::GetI32(p, off + 4 * i);
}

std::string CollectorText(std::int16_t net, std::int16_t node) {
  return host::PadNumber(net, 3) + "/" + host::PadNumber(node, 3);
}

}  // namespace

dos::Bytes EncodeReportState(const ReportState& s) {
  using namespace state;
  dos::Bytes b(kSize, 0);
  std::uint8_t* p = b.data();
  dos::PutU8(p, kCurrentFormat, s.currentFormat);
  dos::PutU8(p, kInitialised, s.initialised);
  dos::PutU8(p, kSeedPending, s.seedPending);
  dos::PutI16(p, kLastRunDay, s.lastRunDay);
  dos::PutU8(p, kMessageOnError, s.messageOnError ? 1 : 0);
  dos::PutLengthText(p, kRoutingFile, kRoutingFileCapacity, s.routingFile);
  dos::PutLengthText(p, kLogIdentity, kLogIdentityCapacity, s.logIdentity);
  dos::PutLengthText(p, kLogResumeLine, kLogResumeLineCapacity, s.logResumeLine);
  dos::PutLengthText(p, kFormatVersion, kFormatVersionCapacity, s.formatVersion);
  dos::PutI16(p, kLocalNet, s.localNet);
  dos::PutI16(p, kLocalNode, s.localNode);
  for (std::size_t i = 0; i < s.reserved.size(); ++i) dos::PutU8(p, kReserved + i, s.reserved[i]);
  dos::PutI16(p, kEchoCount, s.echoCount);
  dos::PutI16(p, kNodeCount, s.nodeCount);
  dos::PutI16(p, kNationalNet, s.nationalNet);
  dos::PutI16(p, kNationalNode, s.nationalNode);
  dos::PutU8(p, kNetmailDrive, static_cast<std::uint8_t>(s.netmailDrive));
  PutKeys(p, kNodes, s.nodes);
  for (std::size_t i = 0; i < kStateTableSize; ++i)
    dos::PutU8(p, kNodeDays + i, s.nodeDays.data()[i]);
  PutKeys(p, kEchoes, s.echoes);
  PutKeys(p, kEchoSources, s.echoSources);
  return b;
}

void DecodeReportState(const std::uint8_t* p, ReportState& s) {
  using namespace state;
  s.currentFormat = dos::GetU8(p, kCurrentFormat);
  s.initialised = dos::GetU8(p, kInitialised);
  s.seedPending = dos::GetU8(p, kSeedPending);
  s.lastRunDay = dos::GetI16(p, kLastRunDay);
  s.messageOnError = dos::GetU8(p, kMessageOnError) != 0;
  s.routingFile = dos::GetLengthText(p, kRoutingFile, kRoutingFileCapacity);
  s.logIdentity = dos::GetLengthText(p, kLogIdentity, kLogIdentityCapacity);
  s.logResumeLine = dos::GetLengthText(p, kLogResumeLine, kLogResumeLineCapacity);
  s.formatVersion = dos::GetLengthText(p, kFormatVersion, kFormatVersionCapacity);
  s.localNet = dos::GetI16(p, kLocalNet);
  s.localNode = dos::GetI16(p, kLocalNode);
  for (std::size_t i = 0; i < s.reserved.size(); ++i) s.reserved[i] = dos::GetU8(p, kReserved + i);
  s.echoCount = dos::GetI16(p, kEchoCount);
  s.nodeCount = dos::GetI16(p, kNodeCount);
  s.nationalNet = dos::GetI16(p, kNationalNet);
  s.nationalNode = dos::GetI16(p, kNationalNode);
  s.netmailDrive = static_cast<char>(dos::GetU8(p, kNetmailDrive));
  GetKeys(p, kNodes, s.nodes);
  for (std::size_t i = 0; i < kStateTableSize; ++i)
    s.nodeDays.data()[i] = dos::GetU8(p, kNodeDays + i);
  GetKeys(p, kEchoes, s.echoes);
  GetKeys(p, kEchoSources, s.echoSources);
}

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
  if (run.stateLock)
    file.Commit(*run.stateLock);
  else
    file.Commit();
}

}  // namespace linkstat
