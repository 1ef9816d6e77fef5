/*
 * Fills a ReportState with defaults or with the sysop's answers and writes it to linkstdb.bin, or
 * lists the loaded one on the console. Both installs start from InitReportState, so they also
 * empty the echo and node tables. Answers change the state in memory alone, and the file is
 * replaced by the single SaveReportState at the end. Net/node pairs arrive as one key, net * 1000
 * + node, and are stored as two fields.
 */
#include "linkstat/setup.h"

#include <string>

#include "dos/console.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/lists.h"
#include "linkstat/state.h"

namespace linkstat {

namespace {

std::string NetNodeText(std::int32_t net, std::int32_t node) {
  return host::PadNumber(net, 3) + "/" + host::PadNumber(node, 3);
}

// Falls back to C as InitReportState does, so the drive offered in the prompt is the one a fresh
// state already holds.
char GtDrive() {
  const std::string& gtPath = host::Host().gtPath;
  return gtPath.empty() ? 'C' : gtPath[0];
}

}  // namespace

void StandardInstall(LinkRun& run) {
  InitReportState(run.state);
  SaveReportState(run);
}

void CustomInstall(LinkRun& run) {
  ReportState& s = run.state;
  dos::Write(" do you realy want to initialize the data file ? ");
  const int answer = dos::ReadAnswerChar();
  if (answer != 'Y' && answer != 'y') {
    dos::WriteLn(" data file not touched ");
    return;
  }
  // Must come after the refusal above, which leaves run.state as it was, and before the questions,
  // since the routing file prompt shows the default set here.
  InitReportState(s);

  dos::WriteLn(" what net/node do you want to send the national report to (" +
               NetNodeText(kDefaultNationalNet, kDefaultNationalNode) + ") ? ");
  std::int32_t key = host::AskNetNode();
  if (key != 0) {
    // A key of 123045 splits into net 123 and node 45; key 0 selects the default collector.
    s.nationalNet = static_cast<std::int16_t>(key / 1000);
    s.nationalNode = static_cast<std::int16_t>(key % 1000);
  } else {
    s.nationalNet = kDefaultNationalNet;
    s.nationalNode = kDefaultNationalNode;
  }

  dos::WriteLn(" what net/node do you want to send the local report to ");
  dos::WriteLn(" (enter 000/000 if you do not send in a \"local\" report ) ? ");
  key = host::AskNetNode();
  // Here key 0 is kept: it gives 0/0, and ShowSetup takes local net 0 to mean no local report.
  s.localNet = static_cast<std::int16_t>(key / 1000);
  s.localNode = static_cast<std::int16_t>(key % 1000);

  dos::Write(std::string(" what drive do you run netmail on (") + GtDrive() + ") ? ");
  const int drive = dos::ReadAnswerChar();
  // Codes up to 32, such as Enter or a blank, take the offered drive.
  s.netmailDrive = drive <= 32 ? GtDrive() : static_cast<char>(drive);

  dos::WriteLn(" what do you call your main routing file");
  dos::Write("( " + s.routingFile + ") ? ");
  const std::string routing = dos::ReadLn(state::kRoutingFileCapacity);
  if (!routing.empty()) s.routingFile = routing;

  dos::WriteLn(" do you want the program to send you messages in the ");
  dos::Write(" sysop message area when there is an error  (y) ? ");
  const int messages = dos::ReadAnswerChar();
  // Any answer but n or N counts as yes, matching the (y) in the prompt.
  s.messageOnError = messages != 'n' && messages != 'N';

  // Not held while the sysop answers: a nightly run must not wait on the
  // keyboard. Taken for the save, the install waits for a run under way
  // rather than be undone by that run's save.
  LockReportState(run, "SaveReportState");
  SaveReportState(run);
}

void ShowSetup(LinkRun& run) {
  const ReportState& s = run.state;
  dos::WriteLn(BannerText);
  if (!s.logIdentity.empty()) dos::WriteLn(" your gtnet.log was " + s.logIdentity);
  dos::WriteLn(" today is net mail day " + std::to_string(run.Today));
  dos::WriteLn(" the last run was on net mail day " + std::to_string(s.lastRunDay));
  dos::WriteLn(" your gtpath is " + host::Host().gtPath);
  dos::WriteLn(" your name is " + host::Host().sysopName);
  dos::WriteLn(" you send the national data file to " + NetNodeText(s.nationalNet, s.nationalNode));
  if (s.localNet != 0)
    dos::WriteLn(" you send the local data file to " + NetNodeText(s.localNet, s.localNode));
  else
    dos::WriteLn(" you do not send out a local data file ");
  dos::WriteLn(std::string(" you run netmail on drive ") + s.netmailDrive + ":");
  dos::WriteLn(" your main routing file is " + s.routingFile);
  if (s.messageOnError)
    dos::WriteLn(" you get messages when the program crashes ");
  else
    dos::WriteLn(" you do not get messages when the program crashes ");
}

}  // namespace linkstat
