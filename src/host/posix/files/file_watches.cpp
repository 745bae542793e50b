// Changes reported by the kernel: one inotify instance for the program, read without waiting.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/host_files.h"
#include "host/posix/files/looks.h"

namespace cuebatch {
namespace {

int notify_fd = -1;
bool unavailable = false;

// A process that watched anything takes one of the kernel's grace periods to end (the cleanup
// of its marks: 10-30 ms, against 1 ms for a short run). The watches spare the looks a run takes
// at every event, so they are set up once the program has taken as many looks as about 4 ms of
// them: a short run never waits for its end, and a long one or a busy directory (100 000 names
// are 3125 looks a reading) is watched early.
constexpr std::uint64_t kLooksBeforeWatching = 4096;
std::uint64_t looks_taken = 0;
bool watch_from_now = false;

bool WatchingPays() {
  return watch_from_now || looks_taken >= kLooksBeforeWatching;
}

int NotifyFd() {
  if (notify_fd < 0 && !unavailable) {
    notify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable = notify_fd < 0;
  }
  return notify_fd;
}

constexpr std::uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kContents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

HostWatch Watch(const std::string& path, std::uint32_t mask) {
  if (!WatchingPays()) return kNoWatch;
  const int fd = NotifyFd();
  if (fd < 0) return kNoWatch;
  const int watch = ::inotify_add_watch(fd, path.empty() ? "." : path.c_str(), mask);
  return watch < 0 ? kNoWatch : watch;
}

DirectoryChange ChangeOf(const inotify_event& event) {
  DirectoryChange change;
  change.watch = event.wd;
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    change.kind = DirectoryChange::Kind::kLost;
    change.watch = kNoWatch;
  } else if ((event.mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
    change.kind = DirectoryChange::Kind::kGone;
  } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
    change.kind = DirectoryChange::Kind::kAdded;
  } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
    change.kind = DirectoryChange::Kind::kRemoved;
  } else {
    change.kind = DirectoryChange::Kind::kChanged;
  }
  return change;
}

}  // namespace

void NoteLooks(std::uint64_t looks) {
  looks_taken += looks;
}

bool HostWatchesPay() {
  return WatchingPays() && !unavailable;
}

void HostWatchFromNow() {
  watch_from_now = true;
}

HostWatch HostWatchDirectory(const std::string& path) {
  return Watch(path, kNames);
}

HostWatch HostWatchFile(const std::string& path) {
  return Watch(path, kContents);
}

void HostEndWatch(HostWatch watch) {
  if (watch != kNoWatch && notify_fd >= 0) ::inotify_rm_watch(notify_fd, watch);
}

bool HostTakeChanges(std::vector<DirectoryChange>& changes) {
  if (notify_fd < 0) return false;
  alignas(inotify_event) char buffer[64 * 1024];
  bool any = false;
  for (;;) {
    const ssize_t got = ::read(notify_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      DirectoryChange change = ChangeOf(event);
      if (event.len > 0) change.name = std::string(buffer + at + sizeof event);
      changes.push_back(std::move(change));
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
    // A read that left room for another event of the longest name took all there was.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      break;
    }
  }
  return any;
}

}  // namespace cuebatch
