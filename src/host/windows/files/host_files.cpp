// The host-file seam on Windows. Files are opened in binary mode always (the Windows calls know
// no other), shared for reading and writing, and never inherited by a child. A file opened by
// name (the store) cannot be deleted or renamed by others while it is open; a new file and the
// lock file are shared for deleting too, as POSIX files are. Offsets are 64 bits. Names are UTF-8
// host texts, given to the system as UTF-16 with backslashes (see WidePath). An entry's identity is
// its volume serial number and file index. A rename that replaces goes through MoveFileExW with
// write-through, so that it is on the disk when it returns.
//
// Locks are LockFileEx byte ranges, which belong to the open handle as POSIX's open-file locks
// belong to the open file. Windows does not convert a lock in place, and unlocks only a range
// exactly as it was locked, so the locks each handle holds are kept here: a shared lock made
// exclusive is given up and taken again as exclusive (and taken back shared when that is busy).
#include "host/host_files.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <utility>

#include "host/windows/files/held_children.h"
#include "host/windows/files/whole_files.h"
#include "host/windows/files/wide_text.h"

namespace cuebatch {
namespace {

FileError ErrorKind(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return FileError::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
      return FileError::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return FileError::kNoAccess;
    case ERROR_WRITE_PROTECT:
      return FileError::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return FileError::kNoRoom;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return FileError::kExists;
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileError::kNotRegular;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      return FileError::kBusy;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SAME_DEVICE:
      return FileError::kUnsupported;
    default:
      return FileError::kOther;
  }
}

FileError LastError() {
  return ErrorKind(GetLastError());
}

HANDLE Handle(HostFile file) {
  return reinterpret_cast<HANDLE>(file);
}

HostFile FileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoHostFile : reinterpret_cast<HostFile>(handle);
}

std::wstring Wide(const std::string& path) {
  return WidePath(path.empty() ? std::string(".") : path);
}

// FILETIME counts 100 ns from 1601; the seam counts nanoseconds from 1970.
std::int64_t Nanoseconds(const FILETIME& time) {
  const std::int64_t ticks =
      (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;
}

HostFileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& data, DWORD type) {
  HostFileInfo info;
  info.identity = {data.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow,
                   true};
  info.size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const DWORD attributes = data.dwFileAttributes;
  info.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info.regular = !info.directory && !info.link && type == FILE_TYPE_DISK;
  // The read-only attribute is the one right a Windows file shows; the rest is its ACL's.
  info.permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0555 : 0777;
  if (!info.directory) info.permissions &= 0666;
  info.changed_ns = Nanoseconds(data.ftLastWriteTime);
  return info;
}

// The volume serial number of each file the seam opened, as it was told at the open. A rename
// never moves a file to another volume, but wine tells serial 0 for the handle of a file renamed
// by its name since (a deletion's scratch file is renamed open), which would make the file look
// like another entry than its name leads to.
// Like every table of the seam, it is never destroyed: files are closed by the destructors of
// other statics too (the lock file's, at an exit on a fault), which may run after this one's.
std::map<HANDLE, DWORD>& OpenedVolumes() {
  static auto* const volumes = new std::map<HANDLE, DWORD>;
  return *volumes;
}

HostFileInfo InfoOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (GetFileInformationByHandle(handle, &data) == 0) return {};
  if (data.dwVolumeSerialNumber == 0) {
    const auto opened = OpenedVolumes().find(handle);
    if (opened != OpenedVolumes().end()) data.dwVolumeSerialNumber = opened->second;
  }
  return InfoOf(data, GetFileType(handle));
}

// A handle the seam hands out, its volume noted.
HostFile Kept(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (GetFileInformationByHandle(handle, &data) != 0) {
    OpenedVolumes()[handle] = data.dwVolumeSerialNumber;
  }
  return FileOf(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file held this way cannot be deleted or renamed by another process until it is closed.
// Without FILE_SHARE_DELETE a DEL of it would "succeed" and leave it in place under its name
// until the last handle goes (as wine, FAT and Windows before 10 always do), so that the REN
// after it fails, the deletion is told undone and its scratch file taken away, and the events
// go with the doomed file once the other process closes it. Refused at once instead, the DEL
// leaves the store as it was.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
            DWORD share = kShareAll) {
  return CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A directory, a device or a link cannot hold records.
HostOpened KeepIfRegular(HANDLE handle, HostAccess access) {
  if (!InfoOfHandle(handle).regular) {
    CloseHandle(handle);
    return {kNoHostFile, FileError::kNotRegular, access};
  }
  return {Kept(handle), FileError::kNone, access};
}

bool RefusedForRights(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_SHARING_VIOLATION;
}

DWORD AccessOf(HostAccess access) {
  switch (access) {
    case HostAccess::kReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case HostAccess::kWriteOnly:
      return GENERIC_WRITE;
    case HostAccess::kReadOnly:
      break;
  }
  return GENERIC_READ;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// The locks each handle holds: by (handle, offset, length), exclusive or not. Never destroyed,
// as OpenedVolumes.
using LockKey = std::pair<HostFile, std::pair<std::int64_t, std::int64_t>>;
std::map<LockKey, bool>& HeldLocks() {
  static auto* const held = new std::map<LockKey, bool>;
  return *held;
}

// A length of 0 locks from the offset on, as far as a file can reach.
void SplitLength(std::int64_t length, DWORD* low, DWORD* high) {
  const std::uint64_t bytes =
      length <= 0 ? 0xFFFFFFFFFFFFFFFFull : static_cast<std::uint64_t>(length);
  *low = static_cast<DWORD>(bytes & 0xFFFFFFFFu);
  *high = static_cast<DWORD>(bytes >> 32);
}

FileError LockRange(HostFile file, std::int64_t offset, std::int64_t length, bool exclusive) {
  DWORD low = 0;
  DWORD high = 0;
  SplitLength(length, &low, &high);
  OVERLAPPED at = At(offset);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(Handle(file), flags, 0, low, high, &at) != 0) return FileError::kNone;
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? FileError::kBusy
                                                                    : ErrorKind(error);
}

void UnlockRange(HostFile file, std::int64_t offset, std::int64_t length) {
  DWORD low = 0;
  DWORD high = 0;
  SplitLength(length, &low, &high);
  OVERLAPPED at = At(offset);
  UnlockFileEx(Handle(file), 0, low, high, &at);
}

// The calls that read and set a file's access list, from advapi32 loaded when a deletion first
// needs them, so that the program needs kernel32 and the C runtime alone.
struct AccessLists {
  decltype(&GetSecurityInfo) get = nullptr;
  decltype(&SetSecurityInfo) set = nullptr;
  decltype(&GetSecurityDescriptorControl) control = nullptr;

  bool Loaded() const { return get != nullptr && set != nullptr && control != nullptr; }
};

template <typename Function>
void Find(HMODULE library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// A file's access list (DACL), as read from its handle.
struct AccessList {
  AccessList() = default;
  AccessList(const AccessList&) = delete;
  AccessList& operator=(const AccessList&) = delete;
  ~AccessList() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }

  DWORD Read(const AccessLists& lists, HANDLE file) {
    const DWORD got = lists.get(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor);
    if (got == ERROR_SUCCESS) {
      DWORD revision = 0;
      lists.control(descriptor, &control, &revision);
    }
    return got;
  }
  bool Protected() const { return (control & SE_DACL_PROTECTED) != 0; }
  // The same entries in the same order, and protected alike.
  friend bool operator==(const AccessList& a, const AccessList& b) {
    if (a.Protected() != b.Protected()) return false;
    if (a.dacl == nullptr || b.dacl == nullptr) return a.dacl == b.dacl;
    return a.dacl->AclSize == b.dacl->AclSize && std::memcmp(a.dacl, b.dacl, a.dacl->AclSize) == 0;
  }

  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
};

const AccessLists& TheAccessLists() {
  static const AccessLists lists = [] {
    AccessLists found;
    const HMODULE library = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return found;
    Find(library, "GetSecurityInfo", &found.get);
    Find(library, "SetSecurityInfo", &found.set);
    Find(library, "GetSecurityDescriptorControl", &found.control);
    return found;
  }();
  return lists;
}

}  // namespace

HostOpened HostOpenFile(const std::string& path, bool follow_link) {
  const DWORD flags = follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
  // A directory opens with none of these rights; it is no file for records.
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {kNoHostFile, FileError::kNotRegular, HostAccess::kReadWrite};
  }
  DWORD error = ERROR_SUCCESS;
  for (const HostAccess access :
       {HostAccess::kReadWrite, HostAccess::kWriteOnly, HostAccess::kReadOnly}) {
    const HANDLE handle = Open(path, AccessOf(access), OPEN_ALWAYS, flags, kShareReadWrite);
    if (handle != INVALID_HANDLE_VALUE) return KeepIfRegular(handle, access);
    error = GetLastError();
    if (!RefusedForRights(error)) break;
  }
  return {kNoHostFile, ErrorKind(error), HostAccess::kReadOnly};
}

HostOpened HostCreateNewFile(const std::string& path) {
  // Renamed while open (a scratch file is), so shared for deleting; WRITE_DAC, so that it can
  // be given the access list of the file it is to replace.
  const HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE | WRITE_DAC, CREATE_NEW,
                             FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHostFile, LastError(), HostAccess::kReadWrite};
  return {Kept(handle), FileError::kNone, HostAccess::kReadWrite};
}

HostOpened HostOpenLockFile(const std::string& path, const std::string& /*directory*/) {
  // A new file takes the rights of its directory, which is what the store's readers and
  // writers share there.
  HANDLE handle =
      Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle != INVALID_HANDLE_VALUE) return KeepIfRegular(handle, HostAccess::kReadWrite);
  if (!RefusedForRights(GetLastError())) {
    return {kNoHostFile, LastError(), HostAccess::kReadOnly};
  }
  handle = Open(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle != INVALID_HANDLE_VALUE) return KeepIfRegular(handle, HostAccess::kReadOnly);
  return {kNoHostFile, LastError(), HostAccess::kReadOnly};
}

HostOpened HostOpenLogFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {kNoHostFile, FileError::kNotRegular, HostAccess::kWriteOnly};
  }
  // Append rights alone: every write goes to the end of the file as it then is.
  const HANDLE handle = Open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, 0);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHostFile, LastError(), HostAccess::kWriteOnly};
  return {FileOf(handle), FileError::kNone, HostAccess::kWriteOnly};
}

FileError HostAppend(HostFile file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (WriteFile(Handle(file), bytes.data(), chunk, &done, nullptr) == 0) return LastError();
    if (done == 0) return FileError::kNoRoom;
    bytes = bytes.subspan(done);
  }
  return FileError::kNone;
}

void HostClose(HostFile file) {
  if (file == kNoHostFile) return;
  auto& held = HeldLocks();
  for (auto it = held.lower_bound({file, {INT64_MIN, INT64_MIN}});
       it != held.end() && it->first.first == file;) {
    it = held.erase(it);
  }
  OpenedVolumes().erase(Handle(file));
  CloseHandle(Handle(file));
}

FileError HostReadAt(HostFile file, std::int64_t offset, std::span<std::uint8_t> buffer,
                     std::size_t* got) {
  *got = 0;
  while (*got < buffer.size()) {
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(*got));
    const std::size_t left = buffer.size() - *got;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD read = 0;
    if (ReadFile(Handle(file), buffer.data() + *got, chunk, &read, &at) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return ErrorKind(error);
    }
    if (read == 0) break;
    *got += read;
  }
  return FileError::kNone;
}

FileError HostWriteAt(HostFile file, std::int64_t offset, std::span<const std::uint8_t> bytes,
                      std::size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(*written));
    const std::size_t left = bytes.size() - *written;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (WriteFile(Handle(file), bytes.data() + *written, chunk, &done, &at) == 0) {
      return LastError();
    }
    if (done == 0) return FileError::kNoRoom;
    *written += done;
  }
  return FileError::kNone;
}

FileError HostResize(HostFile file, std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end) != 0
             ? FileError::kNone
             : LastError();
}

FileError HostSync(HostFile file) {
  if (FlushFileBuffers(Handle(file)) != 0) return FileError::kNone;
  const DWORD error = GetLastError();
  // A handle opened only for reading has nothing to write out.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION) return FileError::kNone;
  return ErrorKind(error);
}

HostFileInfo HostInfo(HostFile file) {
  return InfoOfHandle(Handle(file));
}

FileError HostCopyRange(HostFile /*from*/, std::int64_t /*from_offset*/, HostFile /*to*/,
                        std::int64_t /*to_offset*/, std::int64_t /*length*/) {
  return FileError::kUnsupported;
}

HostOpened HostOpenInput(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {kNoHostFile, FileError::kNotRegular, HostAccess::kReadOnly};
  }
  const HANDLE handle = Open(path, GENERIC_READ, OPEN_EXISTING, 0);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHostFile, LastError(), HostAccess::kReadOnly};
  return {FileOf(handle), FileError::kNone, HostAccess::kReadOnly};
}

HostOpened HostOpenOutput(const std::string& path, bool append) {
  const HANDLE handle = Open(path, append ? FILE_APPEND_DATA : GENERIC_WRITE,
                             append ? OPEN_ALWAYS : CREATE_ALWAYS, 0);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHostFile, LastError(), HostAccess::kWriteOnly};
  return {FileOf(handle), FileError::kNone, HostAccess::kWriteOnly};
}

FileError HostRead(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got) {
  const DWORD chunk = buffer.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(buffer.size());
  DWORD read = 0;
  *got = 0;
  if (ReadFile(Handle(file), buffer.data(), chunk, &read, nullptr) == 0) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? FileError::kNone
                                                                   : ErrorKind(error);
  }
  *got = read;
  return FileError::kNone;
}

FileError HostWrite(HostFile file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (WriteFile(Handle(file), bytes.data() + done, chunk, &written, nullptr) == 0) {
      return LastError();
    }
    if (written == 0) return FileError::kNoRoom;
    done += written;
  }
  return FileError::kNone;
}

FileError HostLock(HostFile file, std::int64_t offset, std::int64_t length, bool exclusive) {
  auto& held = HeldLocks();
  const LockKey key{file, {offset, length}};
  const auto found = held.find(key);
  if (found != held.end()) {
    if (found->second || !exclusive) return FileError::kNone;  // held as strongly already
    UnlockRange(file, offset, length);
    held.erase(found);
    const FileError made = LockRange(file, offset, length, true);
    if (made == FileError::kNone) {
      held[key] = true;
      return made;
    }
    if (LockRange(file, offset, length, false) == FileError::kNone) held[key] = false;
    return made;
  }
  const FileError made = LockRange(file, offset, length, exclusive);
  if (made == FileError::kNone) held[key] = exclusive;
  return made;
}

void HostUnlock(HostFile file, std::int64_t offset, std::int64_t length) {
  auto& held = HeldLocks();
  const auto found = held.find({file, {offset, length}});
  if (found == held.end()) return;
  UnlockRange(file, offset, length);
  held.erase(found);
}

void HostLendToChildren(HostFile file, bool lend) {
  // A Windows lock belongs to the process that took it (under wine it goes with that process,
  // whoever holds the handle), so a child cannot keep it held after this program. Instead the
  // children started meanwhile die with this program: none of them outlives its locks.
  static_cast<void>(file);
  HoldChildrenToThisProgram(lend);
}

FileError HostTakeRightsOf(HostFile from, HostFile to) {
  // A file made in a directory gets the access list the directory hands down, which is not the
  // store's where someone gave the store one of its own; that one is given to the new file. The
  // owner stays the maker's: Windows lets only an administrator give a file to someone else.
  const AccessLists& lists = TheAccessLists();
  if (!lists.Loaded()) return FileError::kNone;
  AccessList store;
  const DWORD got = store.Read(lists, Handle(from));
  // A file system without access lists (FAT) has none to keep.
  if (got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION) return FileError::kNone;
  if (got != ERROR_SUCCESS) return ErrorKind(got);
  // Alike already, it is not set again: wine makes an access list up from the Unix mode, and
  // one set makes a mode again, not always the same one (0644 comes back as 0775).
  AccessList made;
  if (made.Read(lists, Handle(to)) == ERROR_SUCCESS && made == store) return FileError::kNone;
  // Protected from what the directory hands down, or not, as the store was; what it inherits
  // comes from the same directory.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (store.Protected() ? PROTECTED_DACL_SECURITY_INFORMATION
                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD set =
      lists.set(Handle(to), SE_FILE_OBJECT, what, nullptr, nullptr, store.dacl, nullptr);
  if (set == ERROR_NOT_SUPPORTED || set == ERROR_INVALID_FUNCTION) return FileError::kNone;
  return set == ERROR_SUCCESS ? FileError::kNone : ErrorKind(set);
}

bool HostLinkMayBeFollowed(const std::string& /*path*/) {
  // Only an administrator, or a developer-mode user, may make links on Windows.
  return true;
}

std::string HostLinkTarget(const std::string& path) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return {};
  buffer.resize(length);
  // The \\?\ prefix the call gives is left off again.
  if (buffer.rfind(L"\\\\?\\", 0) == 0) buffer.erase(0, 4);
  return Utf8FromWide(buffer);
}

FileError ReadHandle(HANDLE handle, std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  char chunk[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) == 0) {
      // The writer of a pipe has gone: that is its end.
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? FileError::kNone
                                                                     : ErrorKind(error);
    }
    if (got == 0) return FileError::kNone;
    if (bytes.size() + got > max_bytes) return FileError::kNoRoom;
    bytes.append(chunk, got);
  }
}

FileError WriteHandle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) return LastError();
    if (written == 0) return FileError::kNoRoom;
    bytes.remove_prefix(written);
  }
  return FileError::kNone;
}

HostInputFile HostOpenInputFile(const std::string& path) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return {kNoHostFile,
            error == ERROR_ACCESS_DENIED && HostPathInfo(path, true).directory
                ? FileError::kNotRegular
                : ErrorKind(error),
            0};
  }
  LARGE_INTEGER size{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) != 0;
  return {FileOf(handle), FileError::kNone, disk ? static_cast<std::int64_t>(size.QuadPart) : 0};
}

FileError HostReadSome(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got) {
  *got = 0;
  const DWORD chunk = buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(buffer.size());
  DWORD read = 0;
  if (ReadFile(Handle(file), buffer.data(), chunk, &read, nullptr) == 0) {
    // The writer of a pipe has gone: that is its end.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? FileError::kNone
                                                                   : ErrorKind(error);
  }
  *got = read;
  return FileError::kNone;
}

HostOutputFile HostOpenOutputFile(const std::string& path) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHostFile, LastError(), false};
  return {FileOf(handle), FileError::kNone, GetFileType(handle) == FILE_TYPE_DISK};
}

FileError HostWriteAll(HostFile file, std::string_view bytes) {
  return WriteHandle(Handle(file), bytes);
}

FileError HostCloseOutputFile(HostFile file) {
  if (file == kNoHostFile) return FileError::kNone;
  return CloseHandle(Handle(file)) != 0 ? FileError::kNone : LastError();
}

HostFileInfo HostPathInfo(const std::string& path, bool follow_link) {
  // Backup semantics open directories too; no rights are asked, so nothing is refused for them.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle =
      CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const HostFileInfo info = InfoOfHandle(handle);
  CloseHandle(handle);
  return info;
}

FileError HostRename(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags) != 0 ? FileError::kNone
                                                                       : LastError();
}

FileError HostRemove(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) != 0 ? FileError::kNone : LastError();
}

FileError HostMakeDirectory(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0 ? FileError::kNone : LastError();
}

FileError HostRemoveDirectory(const std::string& path) {
  return RemoveDirectoryW(Wide(path).c_str()) != 0 ? FileError::kNone : LastError();
}

std::int64_t HostFreeSpace(const std::string& path) {
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(Wide(path).c_str(), &available, nullptr, nullptr) == 0) return -1;
  return static_cast<std::int64_t>(available.QuadPart);
}

ClockReading HostLocalTimeOf(std::int64_t nanoseconds) {
  const std::int64_t ticks = nanoseconds / 100 + 116444736000000000LL;
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME parts{};
  if (FileTimeToLocalFileTime(&utc, &local) == 0 || FileTimeToSystemTime(&local, &parts) == 0) {
    return {};
  }
  return {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, 0};
}

void HostSyncDirectory(const std::string& /*path*/) {
  // A directory cannot be flushed on Windows; the renames that change one are written through.
}

bool HostListDirectory(const std::string& path, std::vector<std::string>* names) {
  std::wstring pattern = Wide(path);
  if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  names->clear();
  do {
    names->push_back(Utf8FromWide(found.cFileName));
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return true;
}

bool HostReadDirectoryNames(const std::string& path, std::string& names, std::size_t& count) {
  std::vector<std::string> listed;
  count = 0;
  if (!HostListDirectory(path, &listed)) return false;
  for (const std::string& name : listed) {
    names.append(name);
    names.push_back('\0');
    ++count;
  }
  return true;
}

std::int64_t HostFileClockNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Nanoseconds(now);
}

// What another process changes shows in a file's times only when Windows gets to write them
// (a handle's writes may stamp the file late), and no change is reported here: the store's
// records and the directories' names are checked the long way.
bool HostFileIsLocal(HostFile /*file*/) {
  return false;
}

bool HostPathIsLocal(const std::string& /*path*/) {
  return false;
}

// No change is reported here: directories are checked by their times of change.
HostWatch HostWatchDirectory(const std::string& /*path*/) {
  return kNoWatch;
}

HostWatch HostWatchFile(const std::string& /*path*/) {
  return kNoWatch;
}

bool HostWatchesPay() {
  return false;
}

void HostWatchFromNow() {}

void HostEndWatch(HostWatch /*watch*/) {}

bool HostTakeChanges(std::vector<DirectoryChange>& /*changes*/) {
  return false;
}

bool HostIsProgram(const std::string& path) {
  return HostPathInfo(path, /*follow_link=*/true).regular;
}

// Windows has no user whom no file's rights bind, so a run never refuses for who may write.
bool HostRunsAsRoot() {
  return false;
}

bool HostIsRootOwner(std::uint32_t /*owner*/) {
  return true;
}

std::string HostUserName(std::uint32_t /*owner*/) {
  return "";
}

std::string HostGroupName(std::uint32_t /*group*/) {
  return "";
}

std::string HostDrivePrefix(char letter) {
  return std::string{letter, ':'};
}

bool HostIsAbsolute(const std::string& path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

std::string_view HostLineEnd() {
  return "\r\n";
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    // Entries of the drives' directories ("=C:=C:\\...") are the system's own.
    if (*entry != L'=') entries.push_back(Utf8FromWide(entry));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

std::string HostWorkingDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return "";
  std::wstring directory(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, directory.data());
  if (length == 0 || length >= needed) return "";
  directory.resize(length);
  return Utf8FromWide(directory);
}

bool HostChangeDirectory(const std::string& path) {
  return SetCurrentDirectoryW(Wide(path).c_str()) != 0;
}

HostFile HostOpenWorkingDirectory() {
  // Windows cannot change to a directory by its handle; the handle keeps the directory from
  // going away, and its path is asked for on the way back.
  const HANDLE handle =
      CreateFileW(L".", 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return FileOf(handle);
}

bool HostChangeDirectoryTo(HostFile directory) {
  if (directory == kNoHostFile) return false;
  const DWORD needed = GetFinalPathNameByHandleW(Handle(directory), nullptr, 0, 0);
  if (needed == 0) return false;
  std::wstring path(needed, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(Handle(directory), path.data(), needed, 0);
  if (length == 0 || length >= needed) return false;
  path.resize(length);
  // The name comes in its long form, which the working directory is not to keep.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    path = L"\\" + path.substr(7);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  return SetCurrentDirectoryW(path.c_str()) != 0;
}

}  // namespace cuebatch
