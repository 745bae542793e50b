// Changes reported by the kernel: one inotify instance for the program, read without waiting.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/host_files.h"

namespace cuebatch {
namespace {

int notify_fd = -1;
bool unavailable = false;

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
