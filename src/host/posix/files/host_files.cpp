// The host-file seam on POSIX: plain system calls, error numbers turned into FileError kinds.
// Locks are open-file-description locks (F_OFD_SETLK): they belong to the open file, work across
// processes of any user, and a descriptor opened with O_CLOEXEC takes none into a child.
#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "host/posix/files/looks.h"
#include "host/posix/files/whole_files.h"

extern char** environ;

namespace cuebatch {
namespace {

FileError ErrorKind(int error) {
  switch (error) {
    case 0:
      return FileError::kNone;
    case ENOENT:
    case ENOTDIR:
      return FileError::kNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return FileError::kNoAccess;
    case EROFS:
    case EBADF:
      return FileError::kReadOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kNoRoom;
    case EEXIST:
    case ENOTEMPTY:
      return FileError::kExists;
    case ELOOP:
    case EISDIR:
      return FileError::kNotRegular;
    case EAGAIN:
      return FileError::kBusy;
    case EXDEV:
    case ENOSYS:
    case EOPNOTSUPP:
    case EINVAL:
    case ENOLCK:
      return FileError::kUnsupported;
    default:
      return FileError::kOther;
  }
}

int Fd(HostFile file) {
  return static_cast<int>(file);
}

HostFileInfo InfoOf(const struct stat& st) {
  HostFileInfo info;
  info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   true};
  info.size = st.st_size;
  info.regular = S_ISREG(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 0777);
  info.directory = S_ISDIR(st.st_mode);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.sticky = (st.st_mode & S_ISVTX) != 0;
  info.changed_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.status_changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return info;
}

// The file systems kept on this machine's own disks and memory: whatever changes a file there
// changes it through this kernel, which stamps it and tells every watcher. Any other (NFS, SMB,
// FUSE, cluster file systems, and whatever is not known here) may be changed from elsewhere.
bool LocalFileSystem(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0xCA451A4EUL:  // bcachefs
    case 0x3153464AUL:  // jfs
    case 0x52654973UL:  // reiserfs
    case 0x794C7630UL:  // overlay
    case 0x4D44UL:      // vfat, msdos
    case 0x2011BAB0UL:  // exfat
    case 0x7366746EUL:  // ntfs3
      return true;
    default:
      return false;
  }
}

bool RefusedForRights(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

// A directory or a device cannot hold records, and a FIFO would block the open.
HostOpened KeepIfRegular(int fd, HostAccess access) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {kNoHostFile, FileError::kNotRegular, access};
  }
  return {fd, FileError::kNone, access};
}

FileError LockCall(HostFile file, std::int64_t offset, std::int64_t length, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;
  while (::fcntl(Fd(file), F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? FileError::kBusy : ErrorKind(errno);
  }
  return FileError::kNone;
}

}  // namespace

HostOpened HostOpenFile(const std::string& path, bool follow_link) {
  const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  int error = 0;
  for (const HostAccess access :
       {HostAccess::kReadWrite, HostAccess::kWriteOnly, HostAccess::kReadOnly}) {
    const int mode = access == HostAccess::kReadWrite   ? O_RDWR
                     : access == HostAccess::kWriteOnly ? O_WRONLY
                                                        : O_RDONLY;
    const int fd = ::open(path.c_str(), mode | flags, 0666);
    if (fd >= 0) return KeepIfRegular(fd, access);
    error = errno;
    if (!RefusedForRights(error)) break;
  }
  return {kNoHostFile, ErrorKind(error), HostAccess::kReadOnly};
}

HostOpened HostCreateNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), HostAccess::kReadWrite};
  return {fd, FileError::kNone, HostAccess::kReadWrite};
}

HostOpened HostOpenLockFile(const std::string& path, const std::string& directory) {
  struct stat dir {};
  const bool dir_known = ::stat(directory.c_str(), &dir) == 0;
  const auto wanted = static_cast<mode_t>(0644 | (dir_known ? dir.st_mode & 0022 : 0));
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
  HostAccess access = HostAccess::kReadWrite;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && RefusedForRights(errno) && errno != EROFS) {
    fd = ::open(path.c_str(), O_RDONLY | flags);
    access = HostAccess::kReadOnly;
  }
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), access};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {kNoHostFile, FileError::kNotRegular, access};
  }
  // Made just now, or made by this user before the directory was shared: the directory's group
  // and write rights, whatever the umask was. Only the owner may change them; for anyone else
  // the calls fail and the file stays as it is.
  if (access == HostAccess::kReadWrite) {
    if (dir_known && (dir.st_mode & 0020) != 0 && st.st_gid != dir.st_gid) {
      [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
    }
    if ((st.st_mode & wanted) != wanted) {
      [[maybe_unused]] const int rights = ::fchmod(fd, (st.st_mode & 07777) | wanted);
    }
  }
  return {fd, FileError::kNone, access};
}

HostOpened HostOpenLogFile(const std::string& path) {
  // Not blocking on a FIFO that has no reader yet; writes to it block as usual afterwards.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    // Made just now: for its owner alone, whatever the umask.
    [[maybe_unused]] const int ignored = ::fchmod(fd, 0600);
  } else if (errno == EEXIST) {
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), HostAccess::kWriteOnly};
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, FileError::kNone, HostAccess::kWriteOnly};
}

FileError HostAppend(HostFile file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(Fd(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorKind(errno);
    if (n == 0) return FileError::kNoRoom;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return FileError::kNone;
}

void HostClose(HostFile file) {
  if (file != kNoHostFile) ::close(Fd(file));
}

FileError HostReadAt(HostFile file, std::int64_t offset, std::span<std::uint8_t> buffer,
                     std::size_t* got) {
  *got = 0;
  NoteLooks(1);
  while (*got < buffer.size()) {
    const ssize_t r = ::pread(Fd(file), buffer.data() + *got, buffer.size() - *got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(*got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ErrorKind(errno);
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return FileError::kNone;
}

FileError HostWriteAt(HostFile file, std::int64_t offset, std::span<const std::uint8_t> bytes,
                      std::size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    const ssize_t n = ::pwrite(Fd(file), bytes.data() + *written, bytes.size() - *written,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(*written)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorKind(errno);
    if (n == 0) return FileError::kNoRoom;
    *written += static_cast<std::size_t>(n);
  }
  return FileError::kNone;
}

FileError HostResize(HostFile file, std::int64_t length) {
  return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0 ? FileError::kNone
                                                                : ErrorKind(errno);
}

FileError HostSync(HostFile file) {
  if (::fsync(Fd(file)) == 0 || errno == EINVAL || errno == EROFS) return FileError::kNone;
  return ErrorKind(errno);
}

HostFileInfo HostInfo(HostFile file) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return {};
  return InfoOf(st);
}

FileError HostCopyRange(HostFile from, std::int64_t from_offset, HostFile to,
                        std::int64_t to_offset, std::int64_t length) {
  auto in = static_cast<off_t>(from_offset);
  auto out = static_cast<off_t>(to_offset);
  bool copied_any = false;
  while (length > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, INT_MAX));
    const ssize_t n = ::copy_file_range(Fd(from), &in, Fd(to), &out, chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const FileError kind = ErrorKind(errno);
      // Refused at the start: the caller copies by itself. Refused midway: a real failure.
      if (kind == FileError::kUnsupported && !copied_any) return kind;
      return kind == FileError::kUnsupported ? FileError::kOther : kind;
    }
    if (n == 0) return copied_any ? FileError::kOther : FileError::kUnsupported;
    copied_any = true;
    length -= n;
  }
  return FileError::kNone;
}

HostOpened HostOpenInput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), HostAccess::kReadOnly};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {kNoHostFile, FileError::kNotRegular, HostAccess::kReadOnly};
  }
  return {fd, FileError::kNone, HostAccess::kReadOnly};
}

HostOpened HostOpenOutput(const std::string& path, bool append) {
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), HostAccess::kWriteOnly};
  return {fd, FileError::kNone, HostAccess::kWriteOnly};
}

FileError HostRead(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got) {
  for (;;) {
    const ssize_t r = ::read(Fd(file), buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    *got = r < 0 ? 0 : static_cast<std::size_t>(r);
    return r < 0 ? ErrorKind(errno) : FileError::kNone;
  }
}

FileError HostWrite(HostFile file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(Fd(file), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorKind(errno);
    if (n == 0) return FileError::kNoRoom;
    done += static_cast<std::size_t>(n);
  }
  return FileError::kNone;
}

FileError HostLock(HostFile file, std::int64_t offset, std::int64_t length, bool exclusive) {
  NoteLooks(2);  // the lock and its unlock
  return LockCall(file, offset, length, exclusive ? F_WRLCK : F_RDLCK);
}

void HostUnlock(HostFile file, std::int64_t offset, std::int64_t length) {
  [[maybe_unused]] const FileError ignored = LockCall(file, offset, length, F_UNLCK);
}

void HostLendToChildren(HostFile file, bool lend) {
  const int flags = ::fcntl(Fd(file), F_GETFD);
  if (flags < 0) return;
  ::fcntl(Fd(file), F_SETFD, lend ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC);
}

FileError HostTakeRightsOf(HostFile from, HostFile to) {
  struct stat source {};
  struct stat target {};
  if (::fstat(Fd(from), &source) != 0 || ::fstat(Fd(to), &target) != 0) return ErrorKind(errno);
  // The owner only where this user may give files away (root); the group where this user
  // belongs to it.
  if (target.st_uid != source.st_uid && ::fchown(Fd(to), source.st_uid, source.st_gid) == 0) {
    target.st_uid = source.st_uid;
    target.st_gid = source.st_gid;
  }
  if (target.st_gid != source.st_gid &&
      ::fchown(Fd(to), static_cast<uid_t>(-1), source.st_gid) != 0) {
    return ErrorKind(errno);
  }
  if (::fchmod(Fd(to), source.st_mode & 07777) != 0) return ErrorKind(errno);
  // The kernel drops a set-group-ID bit it will not grant without saying so.
  if (::fstat(Fd(to), &target) != 0) return ErrorKind(errno);
  if ((target.st_mode & 07777) != (source.st_mode & 07777) || target.st_gid != source.st_gid) {
    return FileError::kNoAccess;
  }
  return FileError::kNone;
}

bool HostLinkMayBeFollowed(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  struct stat parent {};
  if (::stat(dir.c_str(), &parent) != 0) return false;
  return link.st_uid == ::geteuid() || link.st_uid == parent.st_uid || (parent.st_mode & 0022) == 0;
}

std::string HostLinkTarget(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

FileError ReadDescriptor(int fd, std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (const FileError error = HostReadSome(fd, chunk, &got); error != FileError::kNone) {
      return error;
    }
    if (got == 0) return FileError::kNone;
    if (bytes.size() + got > max_bytes) return FileError::kNoRoom;
    bytes.append(reinterpret_cast<const char*>(chunk), got);
  }
}

FileError WriteDescriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (written < 0) return ErrorKind(errno);
    if (written == 0) return FileError::kNoRoom;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return FileError::kNone;
}

HostInputFile HostOpenInputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), 0};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {kNoHostFile, FileError::kNotRegular, 0};
  }
  return {fd, FileError::kNone, S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0};
}

FileError HostReadSome(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got) {
  *got = 0;
  for (;;) {
    const ssize_t r = ::read(Fd(file), buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) {
      pollfd p{Fd(file), POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (r < 0) return ErrorKind(errno);
    *got = static_cast<std::size_t>(r);
    return FileError::kNone;
  }
}

HostOutputFile HostOpenOutputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {kNoHostFile, ErrorKind(errno), false};
  struct stat st {};
  return {fd, FileError::kNone, ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)};
}

FileError HostWriteAll(HostFile file, std::string_view bytes) {
  return WriteDescriptor(Fd(file), bytes);
}

FileError HostCloseOutputFile(HostFile file) {
  if (file == kNoHostFile) return FileError::kNone;
  return ::close(Fd(file)) == 0 || errno == EINTR ? FileError::kNone : ErrorKind(errno);
}

HostFileInfo HostPathInfo(const std::string& path, bool follow_link) {
  NoteLooks(1);
  struct stat st {};
  const int r = follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (r != 0) return {};
  return InfoOf(st);
}

bool HostFileIsLocal(HostFile file) {
  struct statfs fs {};
  return ::fstatfs(Fd(file), &fs) == 0 && LocalFileSystem(fs);
}

bool HostPathIsLocal(const std::string& path) {
  struct statfs fs {};
  return ::statfs(path.empty() ? "." : path.c_str(), &fs) == 0 && LocalFileSystem(fs);
}

FileError HostRename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? FileError::kNone : ErrorKind(errno);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return FileError::kNone;
  }
  if (errno != EINVAL && errno != ENOSYS) return ErrorKind(errno);
  // A file system without the flag: a second hard link fails where the name is taken, and the
  // old name then goes.
  if (::link(from.c_str(), to.c_str()) != 0) return ErrorKind(errno);
  ::unlink(from.c_str());
  return FileError::kNone;
}

FileError HostRemove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? FileError::kNone : ErrorKind(errno);
}

FileError HostMakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? FileError::kNone : ErrorKind(errno);
}

FileError HostRemoveDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? FileError::kNone : ErrorKind(errno);
}

std::int64_t HostFreeSpace(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.empty() ? "." : path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

ClockReading HostLocalTimeOf(std::int64_t nanoseconds) {
  const time_t seconds = static_cast<time_t>(nanoseconds / 1000000000);
  tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          0};
}

void HostSyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int ignored = ::fsync(fd);
  ::close(fd);
}

bool HostListDirectory(const std::string& path, std::vector<std::string>* names) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(path.empty() ? "." : path.c_str()),
                                             &::closedir);
  if (!handle) return false;
  names->clear();
  while (const dirent* entry = ::readdir(handle.get())) names->emplace_back(entry->d_name);
  return true;
}

std::int64_t HostFileClockNow() {
  // Linux stamps files with the kernel's coarse clock.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool HostIsProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool HostRunsAsRoot() {
  return ::geteuid() == 0;
}

bool HostIsRootOwner(std::uint32_t owner) {
  return owner == 0;
}

std::string HostUserName(std::uint32_t owner) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(static_cast<uid_t>(owner), &entry, buffer, sizeof buffer, &found) != 0 ||
      found == nullptr) {
    return "";
  }
  return entry.pw_name;
}

std::string HostGroupName(std::uint32_t group) {
  struct group entry {};
  struct group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(static_cast<gid_t>(group), &entry, buffer, sizeof buffer, &found) != 0 ||
      found == nullptr) {
    return "";
  }
  return entry.gr_name;
}

std::string HostDrivePrefix(char /*letter*/) {
  return {};
}

bool HostIsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

std::string_view HostLineEnd() {
  return "\n";
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::string HostWorkingDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "";
  return buffer;
}

bool HostChangeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

HostFile HostOpenWorkingDirectory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? kNoHostFile : fd;
}

bool HostChangeDirectoryTo(HostFile directory) {
  return directory != kNoHostFile && ::fchdir(Fd(directory)) == 0;
}

}  // namespace cuebatch
