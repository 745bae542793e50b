#include "measure.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {
namespace {

// The environment of this process with request.env set on top.
std::vector<std::string> Environment(const RunRequest& request) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : request.env) {
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : request.env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The result files go to a directory of their own, made once: a result file made in /tmp right
// before a run would change /tmp, which the runner then finds out of date when it resolves a
// path under /tmp.
class ResultDir {
 public:
  ResultDir() {
    std::string pattern = "/tmp/cuebatch-bench-results-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ResultDir() {
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  ResultDir(const ResultDir&) = delete;
  ResultDir& operator=(const ResultDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

RunStats Run(const RunRequest& request) {
  static ResultDir results;
  static int serial = 0;
  const std::string result = results.path() + "/" + std::to_string(++serial);
  std::vector<std::string> args = {BENCH_TOOL_DIR "/bench-exec-timed", result};
  args.insert(args.end(), request.argv.begin(), request.argv.end());
  std::vector<std::string> env = Environment(request);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, request.stdin_path.c_str(), O_RDONLY,
                                     0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, request.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!request.directory.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  }
  RunStats stats;
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return stats;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream in(result);
  in >> stats.seconds >> stats.peak_kib >> stats.exit_code;
  ::unlink(result.c_str());
  return stats;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

PtySession::PtySession(const RunRequest& request, const std::string& term) {
  std::vector<std::string> args = request.argv;
  RunRequest with_term = request;
  with_term.env.emplace_back("TERM", term);
  std::vector<std::string> env = Environment(with_term);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  start_ = Now();
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    Wait(1000);
  }
  if (master_ >= 0) ::close(master_);
}

void PtySession::Send(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string PtySession::ReadUntilQuiet(int quiet_ms, int max_ms) {
  std::string out;
  const double end = Now() + max_ms / 1000.0;
  for (;;) {
    const double left = end - Now();
    if (left <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    const int wait = std::min(quiet_ms, static_cast<int>(left * 1000) + 1);
    const int ready = ::poll(&fd, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // quiet for quiet_ms
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;  // the slave side is closed: the program has ended
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string PtySession::ReadFor(int ms) {
  std::string out;
  const double end = Now() + ms / 1000.0;
  for (;;) {
    const double left = end - Now();
    if (left <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    if (ready < 0) break;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      ::usleep(static_cast<useconds_t>(std::max(0.0, left) * 1e6));
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

double PtySession::CpuSeconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after it are counted from its closing bracket.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long PtySession::Wakeups() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  }
  return -1;
}

bool PtySession::Running() {
  if (reaped_) return false;
  int status = 0;
  rusage usage{};
  const pid_t got = ::wait4(pid_, &status, WNOHANG, &usage);
  if (got != pid_) return true;
  reaped_ = true;
  stats_.seconds = Now() - start_;
  stats_.peak_kib = usage.ru_maxrss;
  stats_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

RunStats PtySession::Wait(int max_ms) {
  const double end = Now() + max_ms / 1000.0;
  while (Running()) {
    if (Now() > end) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      rusage usage{};
      ::wait4(pid_, &status, 0, &usage);
      reaped_ = true;
      stats_.peak_kib = usage.ru_maxrss;
      stats_.exit_code = -1;
      break;
    }
    // Keep the pseudo-terminal drained so that the program never blocks on its output.
    ReadUntilQuiet(10, 10);
  }
  return stats_;
}

}  // namespace bench
