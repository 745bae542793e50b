// Real host processes for the tests: starting a child program for real, and dropping root's
// rights for a while so that a file's mode bits bind as they do for everyone else.
// POSIX only: a test that needs them is left out of the Windows build.
#pragma once

#ifndef _WIN32
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"

extern char** environ;

namespace cuebatch::testing {

// Starts argv[0] with argv and waits for it, as the real host does.
inline SpawnResult RealSpawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (error == ENOENT) return SpawnResult::kNotFound;
  if (error != 0) return SpawnResult::kNotStartable;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return SpawnResult::kRan;
}

// Writes an executable file.
inline void WriteProgram(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec);
}

// While it lives, the process runs with the rights of an ordinary user when it was root; the
// directory tree given is handed to that user first, so that its mode bits bind as they do for
// an owner. ok() is false when the rights could not be dropped.
class Unprivileged {
 public:
  explicit Unprivileged(const std::filesystem::path& tree) {
    if (::geteuid() != 0) return;
    ok_ = ::lchown(tree.c_str(), kNobody, kNobody) == 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree, ignored)) {
      ok_ = ok_ && ::lchown(entry.path().c_str(), kNobody, kNobody) == 0;
    }
    dropped_ = ok_ && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    ok_ = dropped_;
  }
  ~Unprivileged() {
    if (dropped_) {
      [[maybe_unused]] const int user = ::seteuid(0);
      [[maybe_unused]] const int group = ::setegid(0);
    }
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

  bool ok() const { return ok_; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_ = false;
  bool ok_ = true;
};

}  // namespace cuebatch::testing
#endif  // _WIN32
