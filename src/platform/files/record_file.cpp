#include "platform/files/record_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_paths.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

// Records are read ahead and written behind in runs of up to this many bytes.
constexpr std::size_t kBufferBytes = 64 * 1024;

struct Channel {
  HostFile file = kNoHostFile;
  HostAccess access = HostAccess::kReadWrite;
  std::string path;
  int record_length = 0;
  std::int64_t disk_length = 0;  // what the file holds on the disk
  // Read-ahead: bytes [read_start, read_start + read_size) as the disk holds them, in a buffer
  // kept for the next window.
  std::int64_t read_start = 0;
  std::size_t read_size = 0;
  std::vector<std::uint8_t> read;
  // A command ran since the window was read: it is served again only once confirmed.
  bool suspect = false;
  // Write-behind: one run of records not yet written, at write_start.
  std::int64_t write_start = 0;
  std::vector<std::uint8_t> write;
  // How much the next read-ahead takes: one record after the window was forgotten, doubling
  // while the reads go on in order, so that a scan is fast and a single read stays small.
  std::size_t window = kBufferBytes;
};

struct ChannelTable {
  std::array<Channel, kChannelCount + 1> channels;
};

std::array<Channel, kChannelCount + 1>& Channels() {
  return TheMachine().Get<ChannelTable>().channels;
}

constexpr std::string_view kPlace = "RECFILE";

Channel& OpenChannel(int channel) {
  if (channel < 1 || channel > kChannelCount || Channels()[channel].file == kNoHostFile) {
    // A channel that is not open is a fault of the caller: BASIC's "Bad file number" is not among
    // the errors this program can meet, so it is reported as an illegal call.
    Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  }
  return Channels()[channel];
}

[[noreturn]] void WriteFailure(FileError error) {
  Fatal(error == FileError::kNoRoom ? RuntimeError::kDiskFull
        : error == FileError::kReadOnly || error == FileError::kNoAccess
            ? RuntimeError::kPermissionDenied
            : RuntimeError::kDeviceIoError,
        kPlace);
}

// Writes the pending run. On failure the file is cut back to the last whole record written, so
// that a full disk never leaves a partial record behind.
bool FlushWrites(Channel& ch, FileError* error) {
  if (ch.write.empty()) return true;
  std::size_t done = 0;
  *error = HostWriteAt(ch.file, ch.write_start, ch.write, &done);
  if (*error != FileError::kNone) {
    const auto whole = static_cast<std::int64_t>(done / static_cast<std::size_t>(ch.record_length) *
                                                 static_cast<std::size_t>(ch.record_length));
    const std::int64_t keep = std::max(ch.disk_length, ch.write_start + whole);
    if (ch.write_start + static_cast<std::int64_t>(done) > keep) {
      [[maybe_unused]] const FileError ignored = HostResize(ch.file, keep);
    }
    ch.disk_length = keep;
    ch.write.clear();
    ch.read_size = 0;
    return false;
  }
  ch.disk_length =
      std::max(ch.disk_length, ch.write_start + static_cast<std::int64_t>(ch.write.size()));
  ch.write.clear();
  return true;
}

void Flush(Channel& ch) {
  FileError error = FileError::kNone;
  if (!FlushWrites(ch, &error)) WriteFailure(error);
}

std::int64_t Offset(const Channel& ch, std::int32_t n) {
  if (n <= 0) Fatal(RuntimeError::kBadRecordNumber, kPlace);
  return static_cast<std::int64_t>(n - 1) * ch.record_length;
}

RuntimeError OpenFailure(FileError error) {
  switch (error) {
    case FileError::kNotFound:
      return RuntimeError::kPathNotFound;
    case FileError::kNoAccess:
    case FileError::kReadOnly:
      return RuntimeError::kPermissionDenied;
    case FileError::kNoRoom:
      return RuntimeError::kDiskFull;
    default:
      return RuntimeError::kPathFileAccessError;
  }
}

void CloseChannel(Channel& ch) {
  HostClose(ch.file);
  ch = Channel{};
}

}  // namespace

namespace {

// A DOS name resolved again after the entry it found was removed: its spelling may change.
FileError TryOpenRecordFile(int channel, const std::function<std::string()>& resolve,
                            int record_length, OpenHow how) {
  if (channel < 1 || channel > kChannelCount || record_length <= 0) {
    Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  }
  Channel& ch = Channels()[channel];
  if (ch.file != kNoHostFile) Fatal(RuntimeError::kFileAlreadyOpen, kPlace);
  std::string path = resolve();
  HostOpened opened;
  if (how == OpenHow::kNewFile) {
    // Whatever stands under the name (a link, another owner's file) is taken away, never
    // written through; then the name is made afresh for this program alone.
    if (HostPathInfo(path, false).identity.exists) {
      [[maybe_unused]] const FileError ignored = HostRemove(path);
      path = resolve();
    }
    opened = HostCreateNewFile(path);
  } else {
    opened = HostOpenFile(path, how == OpenHow::kFollowLinks);
  }
  if (opened.file == kNoHostFile) return opened.error;
  ch = Channel{};
  ch.file = opened.file;
  ch.access = opened.access;
  ch.path = AbsoluteHostPath(path);
  ch.record_length = record_length;
  const HostFileInfo info = HostInfo(opened.file);
  if (!info.identity.exists) {
    CloseChannel(ch);
    return FileError::kOther;
  }
  ch.disk_length = info.size;
  return FileError::kNone;
}

}  // namespace

void OpenRecordFile(int channel, std::string_view dos_name, int record_length, OpenHow how) {
  const FileError error = TryOpenRecordFile(
      channel, [dos_name] { return ResolveDosPath(dos_name); }, record_length, how);
  if (error != FileError::kNone) Fatal(OpenFailure(error), kPlace);
}

void OpenRecordFileAtHostPath(int channel, const std::string& host_path, int record_length,
                              OpenHow how) {
  const FileError error = TryOpenRecordFile(
      channel, [&host_path] { return host_path; }, record_length, how);
  if (error != FileError::kNone) Fatal(OpenFailure(error), kPlace);
}

bool RenameChannelFile(int channel, std::string_view dos_name) {
  Channel& ch = OpenChannel(channel);
  std::string path = ResolveDosPath(dos_name);
  if (HostPathInfo(path, false).identity.exists) {
    [[maybe_unused]] const FileError ignored = HostRemove(path);
    path = ResolveDosPath(dos_name);
  }
  const std::string absolute = AbsoluteHostPath(path);
  if (HostRename(ch.path, absolute, /*replace=*/false) != FileError::kNone) return false;
  ch.path = absolute;
  return true;
}

void CloseFile(int channel) {
  if (channel < 1 || channel > kChannelCount) return;
  Channel& ch = Channels()[channel];
  if (ch.file == kNoHostFile) return;
  FileError error = FileError::kNone;
  const bool written = FlushWrites(ch, &error);
  CloseChannel(ch);
  if (!written) WriteFailure(error);
}

void CloseAllFiles(bool report_errors) {
  FileError first_error = FileError::kNone;
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    Channel& ch = Channels()[channel];
    if (ch.file == kNoHostFile) continue;
    FileError error = FileError::kNone;
    if (!FlushWrites(ch, &error) && first_error == FileError::kNone) first_error = error;
    CloseChannel(ch);
  }
  if (report_errors && first_error != FileError::kNone) WriteFailure(first_error);
}

bool IsOpen(int channel) {
  return channel >= 1 && channel <= kChannelCount && Channels()[channel].file != kNoHostFile;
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
  const bool cached = !ch.suspect && offset >= ch.read_start &&
                      offset + length <= ch.read_start + static_cast<std::int64_t>(ch.read_size);
  if (!cached) {
    const bool in_order =
        ch.read_size != 0 && offset == ch.read_start + static_cast<std::int64_t>(ch.read_size);
    if (in_order) ch.window = std::min(kBufferBytes, std::max(ch.window, buffer.size()) * 2);
    const std::size_t size = std::max<std::size_t>(ch.window, buffer.size());
    if (ch.read.size() < size) ch.read.resize(size);
    std::size_t got = 0;
    const FileError error =
        HostReadAt(ch.file, offset, std::span<std::uint8_t>(ch.read.data(), size), &got);
    if (error != FileError::kNone) {
      ch.read_size = 0;
      Fatal(error == FileError::kReadOnly ? RuntimeError::kPermissionDenied
                                          : RuntimeError::kDeviceIoError,
            kPlace);
    }
    // What lies past the end of the file reads as zeros.
    std::memset(ch.read.data() + got, 0, size - got);
    ch.read_start = offset;
    ch.read_size = size;
    ch.suspect = false;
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
  const auto window_end = ch.read_start + static_cast<std::int64_t>(ch.read_size);
  const auto length = static_cast<std::int64_t>(record.size());
  if (offset < window_end && offset + length > ch.read_start) ch.read_size = 0;
}

void PutRecords(int channel, std::int32_t n, std::span<const std::uint8_t> records) {
  Channel& ch = OpenChannel(channel);
  const auto length = static_cast<std::size_t>(ch.record_length);
  if (records.size() % length != 0) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  if (records.size() < kBufferBytes) {
    for (std::size_t at = 0; at < records.size(); at += length) {
      PutRecord(channel, n + static_cast<std::int32_t>(at / length), records.subspan(at, length));
    }
    return;
  }
  // More than a buffer's worth goes straight to the file, as one write.
  Flush(ch);
  const std::int64_t offset = Offset(ch, n);
  std::size_t done = 0;
  const FileError error = HostWriteAt(ch.file, offset, records, &done);
  ch.read_size = 0;
  if (error != FileError::kNone) {
    // Cut back to the last whole record written, as a buffered write is.
    const auto whole = static_cast<std::int64_t>(done / length * length);
    const std::int64_t keep = std::max(ch.disk_length, offset + whole);
    if (offset + static_cast<std::int64_t>(done) > keep) {
      [[maybe_unused]] const FileError ignored = HostResize(ch.file, keep);
    }
    ch.disk_length = keep;
    WriteFailure(error);
  }
  ch.disk_length = std::max(ch.disk_length, offset + static_cast<std::int64_t>(records.size()));
}

void SyncFile(int channel) {
  Channel& ch = OpenChannel(channel);
  Flush(ch);
  const FileError error = HostSync(ch.file);
  if (error != FileError::kNone) WriteFailure(error);
}

void TruncateFile(int channel) {
  Channel& ch = OpenChannel(channel);
  ch.write.clear();
  ch.read_size = 0;
  const FileError error = HostResize(ch.file, 0);
  if (error != FileError::kNone) WriteFailure(error);
  ch.disk_length = 0;
}

void ForgetReadAhead() {
  for (Channel& ch : Channels()) {
    ch.read_size = 0;
    ch.read_start = 0;
    ch.suspect = false;
    ch.window = 0;  // the next read takes one record
  }
}

void SuspectReadAhead() {
  for (Channel& ch : Channels()) ch.suspect = ch.read_size != 0;
}

void ConfirmReadAhead(int channel) {
  OpenChannel(channel).suspect = false;
}

void DropReadAhead(int channel) {
  Channel& ch = OpenChannel(channel);
  ch.read_size = 0;
  ch.read_start = 0;
  ch.suspect = false;
}

bool ReadAheadHolds(int channel, std::int32_t n) {
  const Channel& ch = OpenChannel(channel);
  if (n <= 0 || !ch.write.empty()) return false;
  const std::int64_t offset = static_cast<std::int64_t>(n - 1) * ch.record_length;
  return offset >= ch.read_start &&
         offset + ch.record_length <= ch.read_start + static_cast<std::int64_t>(ch.read_size);
}

std::int64_t FreshFileLength(int channel) {
  Channel& ch = OpenChannel(channel);
  Flush(ch);
  const HostFileInfo info = HostInfo(ch.file);
  // A length that cannot be told must not be taken for 0: an append would overwrite record 1.
  if (!info.identity.exists) Fatal(RuntimeError::kDeviceIoError, kPlace);
  ch.disk_length = info.size;
  return ch.disk_length;
}

bool GetBufferedRecord(int channel, std::int32_t n, std::span<std::uint8_t> buffer) {
  const Channel& ch = OpenChannel(channel);
  if (n <= 0 || !ch.write.empty() || ch.suspect) return false;
  const std::int64_t offset = static_cast<std::int64_t>(n - 1) * ch.record_length;
  const auto length = static_cast<std::int64_t>(buffer.size());
  if (offset < ch.read_start ||
      offset + length > ch.read_start + static_cast<std::int64_t>(ch.read_size)) {
    return false;
  }
  std::memcpy(buffer.data(), ch.read.data() + (offset - ch.read_start), buffer.size());
  return true;
}

bool ChannelWritable(int channel) {
  return OpenChannel(channel).access != HostAccess::kReadOnly;
}

FileIdentity ChannelIdentity(int channel) {
  const FileIdentity identity = HostInfo(OpenChannel(channel).file).identity;
  if (!identity.exists) Fatal(RuntimeError::kDeviceIoError, kPlace);
  return identity;
}

const std::string& ChannelPath(int channel) {
  return OpenChannel(channel).path;
}

FileError TakeRightsOfChannel(int from, int to) {
  return HostTakeRightsOf(OpenChannel(from).file, OpenChannel(to).file);
}

void CopyRecords(int from, std::int32_t first, std::int32_t count, int to, std::int32_t at) {
  if (count <= 0) return;
  Channel& in = OpenChannel(from);
  Channel& out = OpenChannel(to);
  Flush(in);
  Flush(out);
  const std::int64_t source = Offset(in, first);
  const std::int64_t target = Offset(out, at);
  const std::int64_t bytes = static_cast<std::int64_t>(count) * in.record_length;
  // Only what the source really holds is copied by the file system; the rest (a partial last
  // record) is filled in record by record, as reading past the end gives zeros.
  const std::int64_t present = std::clamp<std::int64_t>(in.disk_length - source, 0, bytes);
  const std::int64_t whole = present / in.record_length * in.record_length;
  std::int64_t copied = 0;
  if (whole > 0) {
    const FileError error = HostCopyRange(in.file, source, out.file, target, whole);
    if (error == FileError::kNone) {
      copied = whole;
    } else if (error != FileError::kUnsupported) {
      WriteFailure(error);
    }
  }
  out.disk_length = std::max(out.disk_length, target + copied);
  out.read_size = 0;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(in.record_length));
  const auto done = static_cast<std::int32_t>(copied / in.record_length);
  for (std::int32_t i = done; i < count; ++i) {
    GetRecord(from, first + i, record);
    PutRecord(to, at + i, record);
  }
}

}  // namespace cuebatch
