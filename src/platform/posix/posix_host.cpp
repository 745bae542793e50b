#include "platform/posix/posix_host.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/text.h"

extern char** environ;

namespace cuebatch {
namespace {

// A first host: the screen as a stream of text on standard output.
class PosixHost final : public Host {
 public:
  std::string PollKey() override {
    Present();
    char c = 0;
    if (::read(STDIN_FILENO, &c, 1) == 1) return std::string(1, c == '\n' ? '\r' : c);
    End(0);
  }
  bool Interactive() const override { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }
  void Pause(int milliseconds) override { ::usleep(static_cast<useconds_t>(milliseconds) * 1000); }

  ClockReading Now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return ClockReading{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 10000000)};
  }

  SpawnResult Spawn(const std::vector<std::string>& argv) override {
    Present();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
      return SpawnResult::kNotStartable;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return SpawnResult::kRan;
  }

  void PrintJob(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }

  [[noreturn]] void End(int exit_code) override {
    Present();
    std::exit(exit_code);
  }

 private:
  void Present() {
    const std::string text = Console().TakeTranscript();
    std::string utf8;
    for (char c : text) {
      if (c == '\n') {
        utf8 += c;
      } else {
        AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
      }
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

std::unique_ptr<Host> MakePosixHost() {
  return std::make_unique<PosixHost>();
}

}  // namespace cuebatch
