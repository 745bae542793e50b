// Who decides what a run as root runs. A run executes whatever the event file says; when root
// runs it (root's cron, a boot unit) and a user other than root may write the event file, the
// DATA directory or the directory the run starts in, that user chooses what root runs. Such a
// run is refused before anything runs, as cron refuses such a crontab and sshd such keys. The
// directories above the start directory do not count: the run reaches DATA from the directory
// it is in, and whoever may rename one of them cannot change that. CUEBATCH_TRUST_DATA=1 in the
// environment runs it all the same. Runs by other users (a group sharing DATA) are never refused.
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

// The exit code of a run refused for who may write its events.
inline constexpr int kUntrustedRunExitCode = 8;

// Why a run as root must not go on, in one line ("/srv/events/DATA can be written by group staff
// (gid 50)"); "" when it may: not root, trusted by the environment, or only root may write. The
// store is looked at when it is open. Asked before the run changes its directory.
std::string UntrustedRunReason();

// What is said of the reason, after lead: "<lead>: <reason>; CUEBATCH_TRUST_DATA=1 runs it
// anyway".
std::string TrustNotice(std::string_view lead, const std::string& reason);
// The lead of a refused run's line.
inline constexpr std::string_view kRefusedLead = "refused to run as root";

// Ends the program with kUntrustedRunExitCode and the refusal on standard error, when there is a
// reason.
void RefuseUntrustedRun();

}  // namespace cuebatch
