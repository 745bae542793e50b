#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos_path.h"
#include "platform/program.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "DOSFILES";

EntryIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncHostDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int ignored = ::fsync(fd);
  ::close(fd);
}

}  // namespace

EntryIdentity IdentifyEntry(std::string_view dos_name) {
  struct stat info {};
  if (::stat(ResolveDosPath(dos_name).c_str(), &info) != 0) return {};
  return IdentityOf(info);
}

bool EntryExists(std::string_view dos_name) {
  struct stat info {};
  return ::lstat(ResolveDosPath(dos_name).c_str(), &info) == 0;
}

bool IsRegularFile(std::string_view dos_name) {
  struct stat info {};
  return ::stat(ResolveDosPath(dos_name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RenameDurably(std::string_view from, std::string_view to) {
  const std::string source = ResolveDosPath(from);
  const std::string target = ResolveDosPath(to);
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  SyncHostDirectory(DirectoryOf(target));
  if (DirectoryOf(source) != DirectoryOf(target)) SyncHostDirectory(DirectoryOf(source));
  return true;
}

void SyncDirectory(std::string_view dos_name) {
  SyncHostDirectory(ResolveDosPath(dos_name));
}

SavedDirectory::SavedDirectory() {
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (::stat(".", &info) == 0) identity_ = IdentityOf(info);
}

SavedDirectory::~SavedDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

bool SavedDirectory::IsCurrent() const {
  return IdentifyEntry(".") == identity_;
}

void SavedDirectory::Restore() const {
  if (IsCurrent()) return;
  if (fd_ < 0 || ::fchdir(fd_) != 0) Fatal(RuntimeError::kPathNotFound, kPlace);
}

}  // namespace cuebatch
