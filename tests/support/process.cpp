#include "support/process.h"

#include <fstream>
#include <sstream>

#include "platform/command/builtin_commands.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "host/posix/pipeline.h"

extern char** environ;
#endif

namespace cuebatch::testing {

namespace fs = std::filesystem;

std::optional<std::string> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string ReadBytes(const fs::path& path) {
  return FileBytes(path).value_or("");
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ShellQuote(const std::string& text) {
  return ShellQuoted(text);
}

#ifndef _WIN32
namespace {

constexpr uid_t kNobody = 65534;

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

struct Launched {
  pid_t pid = -1;
  int input = -1;   // the child's standard input
  int output = -1;  // its standard output (and error)
};

// Starts argv in options.directory with pipes on its standard input and output.
Launched Launch(const std::vector<std::string>& argv_given, const ChildOptions& options) {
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
  std::vector<std::string> set;
  for (const auto& [name, value] : options.env) set.push_back(name + "=" + value);
  std::vector<std::string> env_storage = ChildEnvironment(set);
  std::vector<char*> envp;
  for (std::string& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = options.directory.string();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, so that whatever it starts is killed with it.
    ::setpgid(0, 0);
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    if (!options.errors_apart) ::dup2(out_pipe[1], STDERR_FILENO);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    if (options.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  return {pid, in_pipe[1], out_pipe[0]};
}

// Waits for the child to end (killing its group once limit has passed), then kills what is left
// of its group while the child's own group id is still held, and reaps the child.
void EndGroup(pid_t pid, ChildRun& run, std::chrono::steady_clock::time_point limit) {
  for (;;) {
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
    if (waited == 0 && info.si_pid == pid) break;
    if (waited < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= limit) ::kill(-pid, SIGKILL);
    ::usleep(1000);
  }
  ::kill(-pid, SIGKILL);
  ReapChild(pid, true, run);
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  const auto drop = [&env](const std::string& name) {
    std::erase_if(env, [&name](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
  };
  for (const std::string& name : unset) drop(name);
  for (const std::string& entry : set) {
    drop(entry.substr(0, entry.find('=')));
    env.push_back(entry);
  }
  return env;
}

bool ReapChild(pid_t pid, bool block, ChildRun& run) {
  siginfo_t info{};
  int waited = 0;
  do {
    waited =
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (waited < 0 && errno == EINTR);
  if (waited != 0 || info.si_pid != pid) return false;
  // Whatever it started and left behind goes with it.
  ::kill(-pid, SIGKILL);
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got != pid) return false;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return true;
}

void KillChild(pid_t pid) {
  if (pid <= 0) return;
  if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
  ChildRun ignored;
  ReapChild(pid, true, ignored);
}

std::string ReadReady(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) <= 0) return "";
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  const Launched child = Launch(argv, options);
  if (child.pid < 0) return {};
  const auto limit = std::chrono::steady_clock::now() + options.limit;
  ChildRun run;
  std::size_t written = 0;
  bool input_open = true;
  if (options.input.empty()) {
    ::close(child.input);
    input_open = false;
  } else {
    ::fcntl(child.input, F_SETFL, O_NONBLOCK);
  }
  for (;;) {
    pollfd fds[2] = {{child.output, POLLIN, 0}, {child.input, POLLOUT, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    const int ready =
        ::poll(fds, input_open ? 2 : 1, static_cast<int>(std::max<long>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(-child.pid, SIGKILL);
      break;
    }
    if (input_open && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n =
          ::write(child.input, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == options.input.size()) {
        ::close(child.input);
        input_open = false;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(child.output, buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (input_open) ::close(child.input);
  ::close(child.output);
  EndGroup(child.pid, run, limit);
  return run;
}

PipedChild::PipedChild(const std::vector<std::string>& argv, const fs::path& directory,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  ChildOptions options;
  options.directory = directory;
  options.env = env;
  const Launched child = Launch(argv, options);
  pid_ = child.pid;
  input_ = child.input;
  output_ = child.output;
}

PipedChild::~PipedChild() {
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) {
    // The programs it started too, which may outlive it.
    ::kill(-pid_, SIGKILL);
    if (!ended_) ::waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) ::close(output_);
}

void PipedChild::Signal(int signal_number) const {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

void PipedChild::Type(std::string_view keys) const {
  [[maybe_unused]] const ssize_t n = ::write(input_, keys.data(), keys.size());
}

bool PipedChild::WaitFor(std::string_view text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (output_text_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
  return true;
}

int PipedChild::Finish(bool keep_input, std::chrono::milliseconds limit) {
  if (pid_ < 0) return -1;
  if (!keep_input) {
    ::close(input_);
    input_ = -1;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(-pid_, SIGKILL);
      break;
    }
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && !ReadSome(0)) break;
  }
  ChildRun run;
  EndGroup(pid_, run, end);
  ended_ = true;
  return run.exit_code;
}

bool PipedChild::ReadSome(int timeout_ms) {
  const std::string got = ReadReady(output_, timeout_ms);
  output_text_ += got;
  return !got.empty();
}

namespace {

// Kills a process group that is still running when its time is up; the group is told once it
// exists.
class GroupWatchdog {
 public:
  explicit GroupWatchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; }) && group_ > 0) {
            ::kill(-group_.load(), SIGKILL);
          }
        }) {}
  ~GroupWatchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }
  GroupWatchdog(const GroupWatchdog&) = delete;
  GroupWatchdog& operator=(const GroupWatchdog&) = delete;
  std::atomic<pid_t>& group() { return group_; }

 private:
  std::atomic<pid_t> group_{0};
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

constexpr std::chrono::seconds kChildLimit{60};

}  // namespace

ChildOutcome RealSpawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  GroupWatchdog watchdog(kChildLimit);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error == ENOENT) return SpawnResult::kNotFound;
  if (error != 0) return SpawnResult::kNotStartable;
  watchdog.group() = pid;
  ChildRun run;
  ReapChild(pid, true, run);
  ChildOutcome outcome;
  outcome.exit_status = run.exit_code < 0 ? 0 : run.exit_code;
  outcome.signal_number = run.signal;
  return outcome;
}

PipelineOutcome RealPipeline(const PipelineRun& run) {
  GroupWatchdog watchdog(kChildLimit);
  return RunPipelineStages(run, {SIGPIPE}, &watchdog.group());
}

void WriteProgram(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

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

std::string SelfPath() {
  return fs::read_symlink("/proc/self/exe").string();
}

Unprivileged::Unprivileged(const fs::path& tree) {
  if (::geteuid() != 0) return;
  ok_ = ::lchown(tree.c_str(), kNobody, kNobody) == 0;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(tree, ignored)) {
    ok_ = ok_ && ::lchown(entry.path().c_str(), kNobody, kNobody) == 0;
  }
  dropped_ = ok_ && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  ok_ = dropped_;
}

Unprivileged::~Unprivileged() {
  if (dropped_) {
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
  }
}

#endif  // _WIN32

}  // namespace cuebatch::testing
