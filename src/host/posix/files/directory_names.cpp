// The names of a directory read in bulk: one open, a few large reads of the kernel's directory
// records, one close.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_files.h"
#include "host/posix/files/looks.h"

namespace cuebatch {
namespace {

// Large enough that a directory of a few thousand names takes one read; kept, so that no read
// asks for memory.
alignas(8) char buffer[1 << 17];

}  // namespace

bool HostReadDirectoryNames(const std::string& path, std::string& names, std::size_t& count) {
  count = 0;
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool read_all = false;
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      read_all = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      names.append(entry->d_name, std::strlen(entry->d_name) + 1);
      ++count;
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  NoteLooks(1 + count / 32);
  return read_all;
}

}  // namespace cuebatch
