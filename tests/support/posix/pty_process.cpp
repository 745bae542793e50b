#include "support/posix/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cuebatch::testing {
namespace {

using Clock = std::chrono::steady_clock;

pid_t g_shell_job = -1;

// The stand-in shell's hang-up: passed on to its job, as a shell passes it on.
void ForwardHangUp(int) {
  ::kill(-g_shell_job, SIGHUP);
  ::kill(-g_shell_job, SIGCONT);
}

// In the stand-in for a shell, which leads the terminal's session: starts the program in a group
// of its own in the foreground, tells its process id on report, and ends as the program ended.
[[noreturn]] void RunAsShell(char* const* argv, char* const* envp, int report) {
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::close(report);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  g_shell_job = job;
  struct sigaction hang_up {};
  hang_up.sa_handler = ForwardHangUp;
  ::sigaction(SIGHUP, &hang_up, nullptr);
  [[maybe_unused]] const ssize_t told = ::write(report, &job, sizeof job);
  ::close(report);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                       const std::string& term, int window_rows, int window_columns,
                       const std::vector<std::string>& env, bool from_shell) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(window_rows);
  size.ws_col = static_cast<unsigned short>(window_columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &before_);
  // The glyphs the tests look for are UTF-8.
  std::vector<std::string> set = {"TERM=" + term, "LC_ALL=C.UTF-8"};
  set.insert(set.end(), env.begin(), env.end());
  std::vector<std::string> env_storage = ChildEnvironment(set, {"COMSPEC"});
  if (std::getenv("ASAN_OPTIONS") == nullptr)
    env_storage.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  const std::string dir = directory.string();
  int report[2] = {-1, -1};
  if (from_shell && ::pipe2(report, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only this side holds the master: a stand-in shell, which runs on without an exec, must
    // not keep it open.
    ::close(master_);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(slave_, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (from_shell) {
      ::close(report[0]);
      RunAsShell(argp.data(), envp.data(), report[1]);
    }
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  program_ = pid_;
  if (from_shell) {
    ::close(report[1]);
    pid_t job = -1;
    if (pid_ < 0 || ::read(report[0], &job, sizeof job) != sizeof job) job = -1;
    ::close(report[0]);
    program_ = job;
  }
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !exited_) {
    if (program_ != pid_ && program_ > 0) ::kill(-program_, SIGKILL);
    KillChild(pid_);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

termios PtyProcess::Modes() const {
  termios now{};
  ::tcgetattr(slave_, &now);
  return now;
}

void PtyProcess::ShowOn(VtScreen& screen, std::chrono::milliseconds delay) {
  screen_ = &screen;
  answer_delay_ = delay;
  screen.Feed(output_);
  screen.TakeAnswers();  // asked before the screen was there: nobody answered then
}

void PtyProcess::TypeAnswers() {
  if (screen_ == nullptr) return;
  if (std::string asked = screen_->TakeAnswers(); !asked.empty()) {
    answers_.push_back({Clock::now() + answer_delay_, std::move(asked)});
  }
  while (!answers_.empty() && answers_.front().due <= Clock::now()) {
    Type(answers_.front().bytes);
    answers_.erase(answers_.begin());
    ++answers_typed_;
  }
}

void PtyProcess::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyProcess::Type(std::string_view keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool PtyProcess::ReadSome(int wait_ms) {
  if (master_ < 0) {
    // Hung up: nothing more comes; the wait is only for the program.
    if (wait_ms > 0) ::poll(nullptr, 0, wait_ms);
    return false;
  }
  // An answer that falls due meanwhile does not wait for the whole time.
  if (!answers_.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(answers_.front().due - Clock::now())
            .count();
    wait_ms = static_cast<int>(std::clamp<long long>(left, 0, wait_ms));
  }
  const std::string got = ReadReady(master_, wait_ms);
  output_ += got;
  if (screen_ != nullptr) screen_->Feed(got);
  TypeAnswers();
  return !got.empty();
}

void PtyProcess::Resize(int window_rows, int window_columns) {
  // (term.h names columns and lines as macros.)
  if (screen_ != nullptr) screen_->Resize(window_rows, window_columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(window_rows);
  size.ws_col = static_cast<unsigned short>(window_columns);
  if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::ReadWaiting() {
  while (ReadSome(0)) {
  }
}

bool PtyProcess::ReadUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    ReadSome(10);
  }
}

bool PtyProcess::ReadUntilText(std::string_view text, std::size_t from,
                               std::chrono::milliseconds timeout) {
  return ReadUntil(
      [&] { return from <= output_.size() && output_.find(text, from) != std::string::npos; },
      timeout);
}

// Asleep in poll (where it waits for a key) with no typed byte left unread in the terminal.
bool PtyProcess::WaitsForKey() const {
  int unread = 0;
  if (::ioctl(slave_, TIOCINQ, &unread) != 0 || unread != 0) return false;
  const std::string proc = "/proc/" + std::to_string(program_);
  const std::string stat = ReadBytes(proc + "/stat");
  const std::size_t name_end = stat.rfind(") ");
  if (name_end == std::string::npos || stat.compare(name_end + 2, 1, "S") != 0) return false;
  // Where /proc does not tell what a process sleeps in, asleep has to do.
  const std::string wchan = ReadBytes(proc + "/wchan");
  return wchan.empty() || wchan == "0" || wchan.find("poll") != std::string::npos;
}

bool PtyProcess::ReadUntilIdle(std::chrono::milliseconds timeout) {
  return ReadUntil(
      [this] {
        if (!Running()) return true;
        // What it wrote before it began to wait may still be on its way through the terminal.
        return WaitsForKey() && !ReadSome(20) && WaitsForKey();
      },
      timeout);
}

bool PtyProcess::Reap(bool block) {
  if (exited_) return true;
  ChildRun run;
  if (!ReapChild(pid_, block, run)) return false;
  exited_ = true;
  exit_code_ = run.exit_code;
  signal_ = run.signal;
  return true;
}

bool PtyProcess::WaitForEnd(std::chrono::milliseconds timeout) {
  if (!ReadUntil([this] { return Reap(false); }, timeout)) {
    if (program_ != pid_ && program_ > 0) ::kill(-program_, SIGKILL);
    KillChild(pid_);
    exited_ = true;
    return false;
  }
  // The last of what it wrote may still be on its way through the terminal.
  while (ReadSome(20)) {
  }
  return true;
}

std::string Capability(const std::string& term, const char* name) {
  int error = 0;
  if (::setupterm(term.c_str(), -1, &error) != 0) return "";  // 0 is terminfo's OK
  const char* value = ::tigetstr(name);
  std::string text;
  if (value != nullptr && value != reinterpret_cast<const char*>(-1)) text = value;
  ::del_curterm(cur_term);
  return text;
}

}  // namespace cuebatch::testing
