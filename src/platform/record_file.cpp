#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/program.h"

namespace cuebatch {
namespace {

// Records are read ahead and written behind in runs of up to this many bytes.
constexpr std::size_t kBufferBytes = 64 * 1024;

struct Channel {
  int fd = -1;
  int record_length = 0;
  std::int64_t disk_length = 0;  // what the file holds on the disk
  // Read-ahead: bytes [read_start, read_start + read.size()) as the disk holds them.
  std::int64_t read_start = 0;
  std::vector<std::uint8_t> read;
  // Write-behind: one run of records not yet written, at write_start.
  std::int64_t write_start = 0;
  std::vector<std::uint8_t> write;
};

std::array<Channel, kChannelCount + 1>& Channels() {
  static std::array<Channel, kChannelCount + 1> channels;
  return channels;
}

constexpr std::string_view kPlace = "RECFILE";

Channel& OpenChannel(int channel) {
  if (channel < 1 || channel > kChannelCount || Channels()[channel].fd < 0) {
    // A channel that is not open is a fault of the caller: BASIC's "Bad file number" is not among
    // the errors this program can meet, so it is reported as an illegal call.
    Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  }
  return Channels()[channel];
}

[[noreturn]] void WriteFailure(int error) {
  Fatal(error == ENOSPC || error == EDQUOT || error == EFBIG ? RuntimeError::kDiskFull
        : error == EBADF || error == EACCES || error == EPERM || error == EROFS
            ? RuntimeError::kPermissionDenied
            : RuntimeError::kDeviceIoError,
        kPlace);
}

// Writes the pending run. On failure the file is cut back to the last whole record written, so
// that a full disk never leaves a partial record behind.
bool FlushWrites(Channel& ch, int* error) {
  std::size_t done = 0;
  while (done < ch.write.size()) {
    const ssize_t n =
        ::pwrite(ch.fd, ch.write.data() + done, ch.write.size() - done,
                 static_cast<off_t>(ch.write_start + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      const auto whole =
          static_cast<std::int64_t>(done / static_cast<std::size_t>(ch.record_length) *
                                    static_cast<std::size_t>(ch.record_length));
      const std::int64_t keep = std::max(ch.disk_length, ch.write_start + whole);
      if (ch.write_start + static_cast<std::int64_t>(done) > keep) {
        [[maybe_unused]] const int ignored = ::ftruncate(ch.fd, static_cast<off_t>(keep));
      }
      ch.disk_length = keep;
      ch.write.clear();
      ch.read.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  ch.disk_length =
      std::max(ch.disk_length, ch.write_start + static_cast<std::int64_t>(ch.write.size()));
  ch.write.clear();
  return true;
}

void Flush(Channel& ch) {
  int error = 0;
  if (!FlushWrites(ch, &error)) WriteFailure(error);
}

std::int64_t Offset(const Channel& ch, std::int32_t n) {
  if (n <= 0) Fatal(RuntimeError::kBadRecordNumber, kPlace);
  return static_cast<std::int64_t>(n - 1) * ch.record_length;
}

RuntimeError OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return RuntimeError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return RuntimeError::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return RuntimeError::kDiskFull;
    default:
      return RuntimeError::kPathFileAccessError;
  }
}

}  // namespace

void OpenRecordFile(int channel, std::string_view dos_name, int record_length) {
  if (channel < 1 || channel > kChannelCount || record_length <= 0) {
    Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  }
  Channel& ch = Channels()[channel];
  if (ch.fd >= 0) Fatal(RuntimeError::kFileAlreadyOpen, kPlace);
  const std::string path = ResolveDosPath(dos_name);
  int fd = -1;
  int error = 0;
  for (const int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    fd = ::open(path.c_str(), access | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    error = errno;
    if (error != EACCES && error != EPERM && error != EROFS && error != ETXTBSY) break;
  }
  if (fd < 0) Fatal(OpenFailure(error), kPlace);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // A directory or a device cannot hold records.
    ::close(fd);
    Fatal(RuntimeError::kPathFileAccessError, kPlace);
  }
  ch = Channel{};
  ch.fd = fd;
  ch.record_length = record_length;
  ch.disk_length = info.st_size;
}

void CloseFile(int channel) {
  if (channel < 1 || channel > kChannelCount) return;
  Channel& ch = Channels()[channel];
  if (ch.fd < 0) return;
  int error = 0;
  const bool written = FlushWrites(ch, &error);
  ::close(ch.fd);
  ch = Channel{};
  if (!written) WriteFailure(error);
}

void CloseAllFiles(bool report_errors) {
  int first_error = 0;
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    Channel& ch = Channels()[channel];
    if (ch.fd < 0) continue;
    int error = 0;
    if (!FlushWrites(ch, &error) && first_error == 0) first_error = error;
    ::close(ch.fd);
    ch = Channel{};
  }
  if (report_errors && first_error != 0) WriteFailure(first_error);
}

bool IsOpen(int channel) {
  return channel >= 1 && channel <= kChannelCount && Channels()[channel].fd >= 0;
}

std::int64_t FileLength(int channel) {
  const Channel& ch = OpenChannel(channel);
  return std::max(ch.disk_length, ch.write_start + static_cast<std::int64_t>(ch.write.size()));
}

void GetRecord(int channel, std::int32_t n, std::span<std::uint8_t> buffer) {
  Channel& ch = OpenChannel(channel);
  const std::int64_t offset = Offset(ch, n);
  const auto length = static_cast<std::int64_t>(buffer.size());
  if (!ch.write.empty() && offset < ch.write_start + static_cast<std::int64_t>(ch.write.size()) &&
      offset + length > ch.write_start) {
    Flush(ch);
  }
  const bool cached = offset >= ch.read_start &&
                      offset + length <= ch.read_start + static_cast<std::int64_t>(ch.read.size());
  if (!cached) {
    ch.read.assign(std::max<std::size_t>(kBufferBytes, buffer.size()), 0);
    std::size_t got = 0;
    while (got < ch.read.size()) {
      const ssize_t r = ::pread(ch.fd, ch.read.data() + got, ch.read.size() - got,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        ch.read.clear();
        Fatal(errno == EBADF ? RuntimeError::kPermissionDenied : RuntimeError::kDeviceIoError,
              kPlace);
      }
      if (r == 0) break;  // the rest of the window lies past the end: it stays zero
      got += static_cast<std::size_t>(r);
    }
    ch.read_start = offset;
  }
  std::memcpy(buffer.data(), ch.read.data() + (offset - ch.read_start), buffer.size());
}

void PutRecord(int channel, std::int32_t n, std::span<const std::uint8_t> record) {
  Channel& ch = OpenChannel(channel);
  const std::int64_t offset = Offset(ch, n);
  const bool continues_run = offset == ch.write_start + static_cast<std::int64_t>(ch.write.size());
  if (!ch.write.empty() && (!continues_run || ch.write.size() + record.size() > kBufferBytes)) {
    Flush(ch);
  }
  if (ch.write.empty()) ch.write_start = offset;
  ch.write.insert(ch.write.end(), record.begin(), record.end());
  // Keep the read-ahead window true to what the file now holds.
  const auto window_end = ch.read_start + static_cast<std::int64_t>(ch.read.size());
  const auto length = static_cast<std::int64_t>(record.size());
  if (offset < window_end && offset + length > ch.read_start) ch.read.clear();
}

void SyncFile(int channel) {
  Channel& ch = OpenChannel(channel);
  Flush(ch);
  if (::fsync(ch.fd) != 0 && errno != EINVAL && errno != EROFS) WriteFailure(errno);
}

void TruncateFile(int channel) {
  Channel& ch = OpenChannel(channel);
  ch.write.clear();
  ch.read.clear();
  if (::ftruncate(ch.fd, 0) != 0) WriteFailure(errno);
  ch.disk_length = 0;
}

}  // namespace cuebatch
