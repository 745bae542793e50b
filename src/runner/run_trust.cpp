#include "runner/run_trust.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "platform/command_tail.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_paths.h"
#include "platform/files/record_file.h"
#include "platform/program_end.h"
#include "store/compaction.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

constexpr std::uint32_t kGroupWrite = 0020;
constexpr std::uint32_t kOthersWrite = 0002;

bool TrustedByTheEnvironment() {
  const char* trust = std::getenv("CUEBATCH_TRUST_DATA");
  return trust != nullptr && std::string_view(trust) == "1";
}

std::string Named(std::string_view kind, const std::string& name, std::string_view number,
                  std::uint32_t id) {
  std::string text = std::string(kind) + " ";
  if (!name.empty()) text += name + " (";
  text += std::string(number) + " " + std::to_string(id);
  if (!name.empty()) text += ")";
  return text;
}

// Everyone but root who may write the entry: its owner, its group, every user. In a directory
// with the sticky bit, the group and the others may add names but not replace any.
std::vector<std::string> OtherWriters(const HostFileInfo& entry) {
  std::vector<std::string> writers;
  if (!HostIsRootOwner(entry.owner)) {
    writers.push_back(Named("user", HostUserName(entry.owner), "uid", entry.owner) + ", its owner");
  }
  const bool shielded = entry.directory && entry.sticky;
  if (!shielded && (entry.permissions & kGroupWrite) != 0) {
    writers.push_back(Named("group", HostGroupName(entry.group), "gid", entry.group));
  }
  if (!shielded && (entry.permissions & kOthersWrite) != 0) writers.push_back("every user");
  return writers;
}

}  // namespace

std::string UntrustedRunReason() {
  if (TrustedByTheEnvironment() || !HostRunsAsRoot()) return "";
  struct Checked {
    std::string path;
    HostFileInfo entry;
  };
  std::vector<Checked> checked = {
      {HostWorkingDirectory(), HostPathInfo(".", true)},
      {AbsoluteHostPath(ResolveDosPath(kDataDirectory)),
       HostPathInfo(ResolveDosPath(kDataDirectory), true)},
  };
  // The store as it is open, by the name it was opened by: DATA has passed, so nobody but root
  // can have put another file under that name since.
  if (IsOpen(kStoreChannel)) {
    checked.push_back(
        {ChannelPath(kStoreChannel), HostPathInfo(ChannelPath(kStoreChannel), false)});
  }
  for (const Checked& c : checked) {
    if (!c.entry.identity.exists) continue;
    const std::vector<std::string> writers = OtherWriters(c.entry);
    if (writers.empty()) continue;
    std::string reason = c.path + " can be written by " + writers.front();
    for (std::size_t i = 1; i < writers.size(); ++i) reason += " and by " + writers[i];
    return reason;
  }
  return "";
}

std::string TrustNotice(std::string_view lead, const std::string& reason) {
  return std::string(lead) + ": " + reason + "; CUEBATCH_TRUST_DATA=1 runs it anyway";
}

void RefuseUntrustedRun() {
  const std::string reason = UntrustedRunReason();
  if (reason.empty()) return;
  WriteStandardError("cuebatch: " + TrustNotice(kRefusedLead, reason) + "\n");
  EndProgramWithCode(kUntrustedRunExitCode);
}

}  // namespace cuebatch
