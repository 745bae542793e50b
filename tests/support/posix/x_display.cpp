#include "support/posix/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/process.h"

namespace cuebatch::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starts argv in a session (and so a process group) of its own, standard input from /dev/null,
// standard output to out_fd (standard error there too when errors_fd is -1).
pid_t StartGroup(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 int out_fd, int errors_fd) {
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(errors_fd >= 0 ? errors_fd : out_fd, STDERR_FILENO);
    ::execvpe(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

void KillGroup(pid_t pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::uint32_t Big32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

// The value of the bits of mask, scaled to 0-255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t bits = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255u / bits);
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& env,
                                     const std::filesystem::path& log) {
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return;
  pid_ = StartGroup(argv, env, out, -1);
  ::close(out);
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& env, int out_fd,
                                     const std::filesystem::path& log) {
  const int errors = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (errors < 0) return;
  pid_ = StartGroup(argv, env, out_fd, errors);
  ::close(errors);
}

BackgroundProgram::~BackgroundProgram() {
  if (!reaped_) KillGroup(pid_);
}

bool BackgroundProgram::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
    reaped_ = true;
    ::kill(-pid_, SIGKILL);  // whatever it started goes with it
    return false;
  }
  return true;
}

std::optional<std::string> RunFor(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env,
                                  std::chrono::milliseconds limit) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = StartGroup(argv, env, pipe_fds[1], null);
  ::close(pipe_fds[1]);
  ::close(null);
  std::string output;
  const Clock::time_point deadline = Clock::now() + limit;
  bool ended = false;
  while (!ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ended = true;
    }
  }
  ::close(pipe_fds[0]);
  if (!ended) {
    KillGroup(pid);
    return std::nullopt;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::kill(-pid, SIGKILL);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "/usr/bin:/bin" : path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

std::optional<Picture> ReadWindowDump(const std::string& bytes) {
  constexpr std::size_t kHeader = 100;
  if (bytes.size() < kHeader) return std::nullopt;
  const std::uint32_t header_size = Big32(bytes, 0);
  const std::uint32_t format = Big32(bytes, 8);
  const auto width = static_cast<int>(Big32(bytes, 16));
  const auto height = static_cast<int>(Big32(bytes, 20));
  const std::uint32_t byte_order = Big32(bytes, 28);
  const std::uint32_t bits_per_pixel = Big32(bytes, 44);
  const std::uint32_t bytes_per_line = Big32(bytes, 48);
  const std::uint32_t red = Big32(bytes, 56);
  const std::uint32_t green = Big32(bytes, 60);
  const std::uint32_t blue = Big32(bytes, 64);
  const std::uint32_t colors = Big32(bytes, 76);
  constexpr std::uint32_t kZPixmap = 2;
  if (format != kZPixmap || (bits_per_pixel != 32 && bits_per_pixel != 24)) return std::nullopt;
  const std::size_t start = header_size + std::size_t{colors} * 12;
  const std::size_t step = bits_per_pixel / 8;
  if (bytes.size() < start + std::size_t{bytes_per_line} * static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  Picture picture{width, height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at =
          start + static_cast<std::size_t>(y) * bytes_per_line + static_cast<std::size_t>(x) * step;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < step; ++i) {
        const std::uint32_t b = static_cast<std::uint8_t>(bytes[at + i]);
        // byte_order 0: the least significant byte first.
        pixel |= byte_order == 0 ? b << (8 * i) : b << (8 * (step - 1 - i));
      }
      picture.pixels.push_back(
          Rgb{Channel(pixel, red), Channel(pixel, green), Channel(pixel, blue)});
    }
  }
  return picture;
}

std::string XDisplay::Missing() {
  std::string missing;
  for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
    if (FindProgram(program).empty()) missing += std::string(missing.empty() ? "" : ", ") + program;
  }
  return missing;
}

XDisplay::XDisplay(const std::filesystem::path& scratch) {
  // The server takes a display number no other has and says which (tests running at once each
  // get their own).
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                           "1280x1024x24", "-nolisten", "tcp"},
                  std::vector<std::string>{}, pipe_fds[1], scratch / "xvfb.log");
  ::close(pipe_fds[1]);
  std::string number;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) return;
  name_ = ":" + number.substr(0, number.find('\n'));
  while (Clock::now() < deadline && server_->Running()) {
    if (Client({"xdotool", "getmouselocation"})) {
      ok_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<std::string> XDisplay::Client(const std::vector<std::string>& argv) const {
  return RunFor(argv, {"DISPLAY=" + name_}, std::chrono::seconds(20));
}

std::string XDisplay::WaitForWindow(pid_t pid, std::chrono::milliseconds limit) const {
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    // (Of a program's windows, the one with its name: toolkits make hidden ones besides.)
    if (const auto found =
            Client({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)})) {
      const std::string window = found->substr(0, found->find('\n'));
      if (!window.empty()) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

void XDisplay::PointAt(const std::string& window) const {
  Client({"xdotool", "mousemove", "--window", window, "20", "20"});
  Client({"xdotool", "windowfocus", window});
}

void XDisplay::Type(const std::string& text) const {
  Client({"xdotool", "type", "--delay", "30", "--", text});
}

void XDisplay::Press(const std::string& key) const {
  Client({"xdotool", "key", key});
}

std::optional<Picture> XDisplay::Screenshot(const std::string& window) const {
  const auto dump = Client({"xwd", "-id", window, "-silent"});
  if (!dump) return std::nullopt;
  return ReadWindowDump(*dump);
}

}  // namespace cuebatch::testing
