// A lock of the lock file held by the test as another process would hold it: through an open file
// of its own, from construction until Release or destruction.
#pragma once

#include <cstdint>
#include <filesystem>

#include "host/host_files.h"

namespace cuebatch::testing {

// Offsets of the lock file's ranges: the store's, and the one runs share.
inline constexpr std::int64_t kStoreLockOffset = 0;
inline constexpr std::int64_t kRunLockOffset = 1;

class HeldLock {
 public:
  HeldLock(const std::filesystem::path& lock_file, std::int64_t offset, bool exclusive)
      : file_(HostOpenLockFile(lock_file.string(), lock_file.parent_path().string()).file) {
    locked_ = file_ != kNoHostFile && HostLock(file_, offset, 1, exclusive) == FileError::kNone;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  void Release() {
    HostClose(file_);
    file_ = kNoHostFile;
  }
  bool locked() const { return locked_; }

 private:
  HostFile file_;
  bool locked_ = false;
};

}  // namespace cuebatch::testing
