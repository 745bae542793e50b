#include "robustness/fault_tools.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

#include "support/test_platform.h"

namespace cuebatch::testing {

std::vector<std::string> DriverCommand() {
#ifdef _WIN32
  return {CUEBATCH_STORE_DRIVER_PROGRAM};
#else
  return {SelfPath()};
#endif
}

std::pair<std::string, std::string> DriverEnv(std::string_view command) {
  return {"CUEBATCH_STORE_DRIVER", std::string(command)};
}

std::pair<std::string, std::string> NoLeakCheckEnv() {
  return {"ASAN_OPTIONS", "detect_leaks=0"};
}

// strace, mount namespaces and full file systems are the Linux tests' alone.
#ifndef _WIN32
bool StraceWorks() {
  static const bool works = [] {
    const ChildRun run = RunChild({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                   "inject=getppid:error=EPERM", "/bin/true"},
                                  {});
    return run.exit_code == 0;
  }();
  return works;
}

FaultRun RunWithFault(const std::vector<std::string>& argv, ChildOptions options,
                      std::string_view syscall, std::string_view action, int occurrence,
                      const std::vector<std::string>& paths) {
  char log_name[] = "/tmp/cuebatch-strace-XXXXXX";
  const int log_fd = ::mkstemp(log_name);
  if (log_fd >= 0) ::close(log_fd);
  std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq", "-o", log_name};
  for (const auto& path : paths) {
    command.push_back("-P");
    command.push_back(path);
  }
  command.push_back("-e");
  command.push_back("trace=" + std::string(syscall));
  command.push_back("-e");
  command.push_back("inject=" + std::string(syscall) + ":" + std::string(action) +
                    ":when=" + std::to_string(occurrence));
  command.push_back("--");
  command.insert(command.end(), argv.begin(), argv.end());
  options.env.push_back(NoLeakCheckEnv());
  FaultRun fault;
  fault.run = RunChild(command, options);
  const std::string log = FileBytes(log_name).value_or("");
  fault.injected = log.find("(INJECTED)") != std::string::npos ||
                   log.find("killed by SIGKILL") != std::string::npos;
  ::unlink(log_name);
  return fault;
}

#endif  // _WIN32

std::string DistinctEvents(int n) {
  std::string store;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    store += MakeRecord("event " + number, "C:.", "true", "/n" + number, 1, "comment " + number);
  }
  return store;
}

#ifndef _WIN32
PrivateTmpfs::PrivateTmpfs(const std::filesystem::path& where, std::string_view options)
    : where_(where) {
  if (::unshare(CLONE_NEWNS) != 0) {
    why_not_ = std::string("unshare(CLONE_NEWNS) is not permitted here: ") + std::strerror(errno);
    return;
  }
  // Mounts made from now on must not propagate back to the host's namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_not_ = std::string("cannot make the mount namespace private: ") + std::strerror(errno);
    return;
  }
  const std::string data(options);
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, data.c_str()) != 0) {
    why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

PrivateTmpfs::~PrivateTmpfs() {
  if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
}

void FillFileSystem(const std::filesystem::path& dir) {
  // Large writes first, then smaller ones, so that even the last free block is taken; then empty
  // files until no inode is left.
  const std::string block(64 * 1024, 'f');
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    for (const std::size_t chunk : {block.size(), std::size_t{4096}, std::size_t{1}}) {
      while (::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
      }
    }
    ::close(fd);
  }
  for (int i = 0; i < 100000; ++i) {
    const std::filesystem::path name = dir / ("inode" + std::to_string(i));
    const int e = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (e < 0 && errno == EEXIST) continue;
    if (e < 0) return;
    ::close(e);
  }
}

#endif  // _WIN32

std::string Named(const std::string& name, std::string_view file, std::string_view switches) {
  return MakeRecord(name, "C:.", file, switches, 1);
}

std::vector<std::string> NamesIn(const std::string& bytes) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at + 234 <= bytes.size(); at += 234) {
    std::string name = bytes.substr(at + 22, 20);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

}  // namespace cuebatch::testing
