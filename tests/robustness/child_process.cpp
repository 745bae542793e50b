#include "robustness/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "support/test_platform.h"

extern char** environ;

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

// rwxr-xr-x
constexpr fs::perms kOpenToEveryone = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec;

// A directory under /tmp that every user can enter, for the life of the test process.
class DirectoryForEveryone {
 public:
  DirectoryForEveryone() {
    char pattern[] = "/tmp/cuebatch-programs-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
      why_not_ = std::string("no directory could be made under /tmp: ") + std::strerror(errno);
      return;
    }
    path_ = made;
    std::error_code error;
    fs::permissions(path_, kOpenToEveryone, error);
    if (error) why_not_ = path_.string() + " cannot be opened to everyone: " + error.message();
  }
  ~DirectoryForEveryone() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  const std::string& why_not() const { return why_not_; }

 private:
  fs::path path_;
  std::string why_not_;
};

}  // namespace

std::string ProgramForEveryone(const std::string& program, std::string* why_not) {
  static DirectoryForEveryone directory;
  static std::map<std::string, std::string> copies;
  std::string reason = directory.why_not();
  if (reason.empty()) {
    if (auto known = copies.find(program); known != copies.end()) return known->second;
    // Each copy has a directory of its own, so that programs of the same name do not meet.
    const fs::path place = directory.path() / std::to_string(copies.size());
    const fs::path copy = place / fs::path(program).filename();
    std::error_code error;
    fs::create_directory(place, error);
    if (!error) fs::permissions(place, kOpenToEveryone, error);
    if (!error) fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
    if (!error) fs::permissions(copy, kOpenToEveryone, error);
    if (!error) return copies[program] = copy.string();
    reason = program + " cannot be copied to " + copy.string() + ": " + error.message();
  }
  if (why_not != nullptr) *why_not = reason;
  return "";
}

ChildRun RunChild(const std::vector<std::string>& argv_given, const ChildOptions& options) {
  std::vector<std::string> argv = argv_given;
  if (options.as_nobody && !argv.empty()) {
    std::string why_not;
    argv[0] = ProgramForEveryone(argv[0], &why_not);
    if (argv[0].empty()) {
      ADD_FAILURE() << why_not;
      return {};
    }
  }
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Everything the child needs is made before the fork: it only calls async-signal-safe functions.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_storage;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : options.env) {
      if (entry.substr(0, name.size() + 1) == name + "=") replaced = true;
    }
    if (!replaced) env_storage.emplace_back(entry);
  }
  for (const auto& [name, value] : options.env) env_storage.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = options.directory.string();

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(out_pipe[1], STDERR_FILENO);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    if (options.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ChildRun run;
  std::size_t written = 0;
  bool input_open = true;
  if (options.input.empty()) {
    ::close(in_pipe[1]);
    input_open = false;
  } else {
    ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  for (;;) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
    if (::poll(fds, input_open ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (input_open && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n =
          ::write(in_pipe[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == options.input.size()) {
        ::close(in_pipe[1]);
        input_open = false;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (input_open) ::close(in_pipe[1]);
  ::close(out_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string SelfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::vector<std::string> DriverCommand() {
  return {SelfPath()};
}

std::pair<std::string, std::string> DriverEnv(std::string_view command) {
  return {"CUEBATCH_STORE_DRIVER", std::string(command)};
}

std::pair<std::string, std::string> NoLeakCheckEnv() {
  return {"ASAN_OPTIONS", "detect_leaks=0"};
}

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

std::optional<std::string> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DistinctEvents(int n) {
  std::string store;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    store += MakeRecord("event " + number, "C:.", "true", "/n" + number, 1, "comment " + number);
  }
  return store;
}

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

}  // namespace cuebatch::testing
