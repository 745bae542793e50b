#include "host/posix/child_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"

namespace cuebatch {
namespace {

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartChild, RunsTheProgramAndReportsAFailedStart) {
  char* const exits[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                         const_cast<char*>("exit 3"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(StartChild(exits, {}, &pid), 0);
  EXPECT_EQ(WaitFor(pid), 3);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cuebatch-start";
  std::filesystem::create_directories(dir);
  const std::string plain = (dir / "plain").string();
  std::ofstream(plain) << "not a program\n";
  const std::string missing = (dir / "missing").string();
  const struct {
    std::string path;
    int error;
  } cases[] = {{missing, ENOENT}, {plain, EACCES}, {(dir / "plain" / "x").string(), ENOTDIR}};
  for (const auto& c : cases) {
    char* const argv[] = {const_cast<char*>(c.path.c_str()), nullptr};
    pid_t none = -1;
    EXPECT_EQ(StartChild(argv, {}, &none), c.error) << c.path;
    EXPECT_EQ(none, -1) << c.path;
  }
  std::filesystem::remove_all(dir);
}

// The child's signal state, as its own /proc status shows it: the given signals at their
// defaults even where the parent ignores them, and nothing blocked.
TEST(StartChild, TheChildStartsWithDefaultSignalsAndNoneBlocked) {
  const std::string out =
      (std::filesystem::temp_directory_path() / "cuebatch-start-status").string();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_int {};
  struct sigaction old_pipe {};
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t term;
  sigset_t before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, &before);

  const std::string script = "grep -E '^Sig(Blk|Ign)' /proc/self/status > " + out;
  char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = 0;
  const int error = StartChild(argv, {SIGINT}, &pid);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(WaitFor(pid), 0);

  std::stringstream text(testing::ReadBytes(out));
  std::filesystem::remove(out);
  unsigned long long blocked = ~0ull;
  unsigned long long ignored = ~0ull;
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  EXPECT_EQ(blocked, 0u) << text.str();
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << "SIGINT stayed ignored: " << text.str();
  // A signal not in the list keeps what the parent had: SIGPIPE stays ignored.
  EXPECT_NE(ignored & (1ull << (SIGPIPE - 1)), 0u) << text.str();
}

}  // namespace
}  // namespace cuebatch
