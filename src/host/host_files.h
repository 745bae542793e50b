// The host's file system, as the portable file layer above it needs it: files read and written
// at an offset, resized and forced to the disk; which entry a name leads to; renaming without
// replacing; byte-range locks; the working directory held as a handle; and, for the command
// processor's own commands, files read and written as streams, directories made and removed,
// the room left, the local time of a stamp and the environment. Paths here are host paths
// (what ResolveDosPath gives); DOS rules stay above this seam. Each host has its own
// implementation; every failure comes back as a portable kind, never as an error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

enum class FileError {
  kNone,
  kNotFound,     // the name or a directory on its way does not exist
  kNoAccess,     // refused by the entry's rights
  kReadOnly,     // the file system or the entry cannot be written at all
  kNoRoom,       // the disk or the quota is full, or the file would grow too large
  kExists,       // the name is taken
  kNotRegular,   // a directory, a device, a link where none may be
  kBusy,         // a lock held by another process
  kUnsupported,  // the file system cannot do this (the caller has another way)
  kOther,
};

// A handle of an open file; kNoHostFile when none is open.
using HostFile = std::intptr_t;
inline constexpr HostFile kNoHostFile = -1;

// Which entry of the file system a name or a handle leads to; two that lead to the same entry
// give the same identity. Nothing found gives an identity that matches nothing.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool exists = false;

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  }
};

struct HostFileInfo {
  FileIdentity identity;
  std::int64_t size = 0;
  bool regular = false;
  bool link = false;              // only when asked not to follow links
  std::uint32_t permissions = 0;  // rwx bits for owner, group and others
  bool directory = false;
  // Who owns the entry, by the system's numbers (0 on a host without owners), and whether its
  // sticky bit is set (in a directory: only an entry's owner may remove or rename it).
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool sticky = false;
  // When the entry last changed (for a directory: a name in it made, removed or renamed), in
  // nanoseconds since 1970; a multiple of a whole second where the file system keeps no more.
  std::int64_t changed_ns = 0;
  // When the entry itself last changed (its contents, or its rights, links or name), which no
  // program can set back; 0 where the host keeps no such time.
  std::int64_t status_changed_ns = 0;
};

enum class HostAccess { kReadWrite, kWriteOnly, kReadOnly };

struct HostOpened {
  HostFile file = kNoHostFile;
  FileError error = FileError::kNone;
  HostAccess access = HostAccess::kReadWrite;
};

// Opens a regular file, creating it empty when missing. Refused read-write, it is tried
// write-only, then read-only. With follow_link false a link in the last place of the path is
// refused (kNotRegular), so nothing is ever written through one.
HostOpened HostOpenFile(const std::string& path, bool follow_link);
// Makes a new regular file under path and opens it read-write; kExists when anything at all
// (a link too) stands there.
HostOpened HostCreateNewFile(const std::string& path);
// Opens (making it when missing) a file that serves only to be locked, by exactly that name and
// never through a link. Read-write where allowed, else read-only (shared locks only). A file made
// now, or one this user owns that lacks them, is given the write rights and the group of the
// directory it stands in, so that whoever may change the files there may also lock them.
HostOpened HostOpenLockFile(const std::string& path, const std::string& directory);
void HostClose(HostFile file);
// Opens a file to append to, making it, for its owner alone, when missing; the name may be a
// link. Never read-only: kNotRegular for a directory.
HostOpened HostOpenLogFile(const std::string& path);
// Appends bytes at the end of a file so opened, in one write where the system allows, so that
// what two processes append to one file never lands inside each other's.
FileError HostAppend(HostFile file, std::span<const std::uint8_t> bytes);

// Reads up to buffer.size() bytes at offset; *got tells how many came (fewer at the end).
FileError HostReadAt(HostFile file, std::int64_t offset, std::span<std::uint8_t> buffer,
                     std::size_t* got);
// Writes all of bytes at offset; *written tells how many made it when it failed.
FileError HostWriteAt(HostFile file, std::int64_t offset, std::span<const std::uint8_t> bytes,
                      std::size_t* written);
FileError HostResize(HostFile file, std::int64_t length);
// Forces the file's data to the disk. A file system that has no way to is no failure.
FileError HostSync(HostFile file);
HostFileInfo HostInfo(HostFile file);
// Copies length bytes from one file to another inside the file system where it can;
// kUnsupported when it cannot at all (nothing was copied then), and the caller copies itself.
FileError HostCopyRange(HostFile from, std::int64_t from_offset, HostFile to,
                        std::int64_t to_offset, std::int64_t length);

// A file or device a command reads (TYPE, COPY, "<"): never made; a directory is kNotRegular.
HostOpened HostOpenInput(const std::string& path);
// A file or device a command writes (">", ">>", COPY's target), made as named when missing and
// emptied first, or with append written at its end. Links are followed, as for any program's
// output.
HostOpened HostOpenOutput(const std::string& path, bool append);
// The next bytes of a file opened for input: *got is 0 at its end.
FileError HostRead(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got);
// All of bytes where the file stands (at its end when it was opened to append).
FileError HostWrite(HostFile file, std::span<const std::uint8_t> bytes);

// Byte-range locks that belong to the open file, not to the process: held until unlocked or
// closed, never inherited by a child program. The call does not wait: kBusy when another open
// file holds a lock in the way.
FileError HostLock(HostFile file, std::int64_t offset, std::int64_t length, bool exclusive);
void HostUnlock(HostFile file, std::int64_t offset, std::int64_t length);

// Opens a file of the user's, named on the command line, to read it from its start to its end: a
// link followed, a pipe or a device as well as a regular file; kNotRegular for a directory. size
// is its length when it is a regular file, else 0.
struct HostInputFile {
  HostFile file = kNoHostFile;
  FileError error = FileError::kNone;
  std::int64_t size = 0;
};
HostInputFile HostOpenInputFile(const std::string& path);
// Up to buffer.size() bytes from where such a file has come to; *got is 0 at its end.
FileError HostReadSome(HostFile file, std::span<std::uint8_t> buffer, std::size_t* got);
// Opens such a file to write it whole from its start, made when missing (with the rights the
// user's defaults give), emptied when it is there. regular tells a regular file, whose writes
// never wait for a reader, from a pipe or a device.
struct HostOutputFile {
  HostFile file = kNoHostFile;
  FileError error = FileError::kNone;
  bool regular = false;
};
HostOutputFile HostOpenOutputFile(const std::string& path);
// All of bytes at the place the file has come to, a pipe or a device too.
FileError HostWriteAll(HostFile file, std::string_view bytes);
// Closes a file written: a network file system may tell of a failed write only then.
FileError HostCloseOutputFile(HostFile file);
// Whether child programs started from now on get file along, and so keep its locks held for as
// long as one of them lives, also when this program ends first.
void HostLendToChildren(HostFile file, bool lend);
// Gives to the owner (where this user may), the group and the rights of from. kNone when the
// group and the rights are now those of from; otherwise why not, with to's own left as they are.
FileError HostTakeRightsOf(HostFile from, HostFile to);
// Whether the link at path may be followed: the rule the kernel applies to protected links, so
// that a link planted by someone else in a directory others may write is never followed. The
// link's owner is this user or the directory's owner, or nobody but the directory's owner may
// write the directory.
bool HostLinkMayBeFollowed(const std::string& path);
// The path a link leads to, with every link on the way resolved; "" when it leads nowhere.
std::string HostLinkTarget(const std::string& path);

// The entry at path; with follow_link false a link is described itself.
HostFileInfo HostPathInfo(const std::string& path, bool follow_link);
// Whether the file system that holds the open file (or the entry at path) is one of this
// machine's own, where a change another process makes shows at once in the times and the size
// of what it changed, and in the changes reported below: not a network file system, whose
// client may answer from what it learnt of a file a while ago.
bool HostFileIsLocal(HostFile file);
bool HostPathIsLocal(const std::string& path);
// Renames from to to. With replace false a name already taken is never replaced (kExists).
FileError HostRename(const std::string& from, const std::string& to, bool replace);
FileError HostRemove(const std::string& path);
// Forces a directory's entries (names made, removed or renamed) to the disk.
void HostSyncDirectory(const std::string& path);

// The names in a directory as the system lists them ("." and ".." among them where it lists
// those); false when it cannot be read.
bool HostListDirectory(const std::string& path, std::vector<std::string>* names);
// Every name of the directory at path ("." and ".." included), each followed by a NUL, appended to
// names in bulk (a listing of a large directory costs little more than the kernel's own scan);
// count is set to how many there are. False when the directory cannot be read.
bool HostReadDirectoryNames(const std::string& path, std::string& names, std::size_t& count);
FileError HostMakeDirectory(const std::string& path);

// Changes reported by the host as they happen, where its file system can (HostPathIsLocal): a
// watched directory's names made, removed and renamed in or out, and a watched file's contents
// or entry changed. The same entry watched twice gives the same watch.
using HostWatch = std::int32_t;
inline constexpr HostWatch kNoWatch = -1;
// kNoWatch where no change can be reported (not a directory, too many watches, no such service
// on this host), and while watching would cost more than it spares: on Linux a process that
// watched any entry takes one of the kernel's grace periods (10-30 ms) to end, so watches are
// set up only once the program has looked at the file system enough for them to pay.
HostWatch HostWatchDirectory(const std::string& path);
HostWatch HostWatchFile(const std::string& path);
void HostEndWatch(HostWatch watch);
// Whether HostWatchDirectory and HostWatchFile set up watches now: what was kept without one
// may be watched from now on.
bool HostWatchesPay();
// From now on watches are set up at once, however little the program has looked (a session
// that stays open long, the tests of what watches report).
void HostWatchFromNow();
struct DirectoryChange {
  enum class Kind {
    kAdded,    // name came into the watched directory
    kRemoved,  // name went out of it
    kChanged,  // the watched file's contents or entry changed
    kGone,     // the watched entry itself was removed, renamed or unmounted: its watch has ended
    kLost,     // changes were lost (too many came at once): any watched entry may have changed
  };
  Kind kind = Kind::kLost;
  HostWatch watch = kNoWatch;
  std::string name;
};
// The changes reported since the last call, in order, appended to changes, without waiting;
// false, at the cost of one look at most, when there are none.
bool HostTakeChanges(std::vector<DirectoryChange>& changes);

// Removes an empty directory.
FileError HostRemoveDirectory(const std::string& path);
// The bytes this user may still write on the file system that holds path; -1 when unknown.
std::int64_t HostFreeSpace(const std::string& path);

// A local date and time: a reading of the wall clock as the DOS clock gives it (Host::Now), or a
// time stamp of the file system.
struct ClockReading {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  // How far local time is ahead of UTC, in minutes (west of Greenwich, behind: negative).
  int utc_offset_minutes = 0;
};
// A time stamp of the file system (nanoseconds since 1970) as the local date and time.
ClockReading HostLocalTimeOf(std::int64_t nanoseconds);

// The clock the file system stamps changes with, in nanoseconds since 1970.
std::int64_t HostFileClockNow();
// A regular file this user may run.
bool HostIsProgram(const std::string& path);

// Whether the program runs with the rights of root, whom no file's rights bind (POSIX: the
// effective uid is 0). Never on a host without such a user (Windows).
bool HostRunsAsRoot();
// Whether the owner number is root's (0 on POSIX).
bool HostIsRootOwner(std::uint32_t owner);
// The names of a user and of a group by their numbers; "" when the system has none.
std::string HostUserName(std::uint32_t owner);
std::string HostGroupName(std::uint32_t group);

// What a DOS drive letter ("C") becomes at the head of a host path: nothing where the host has
// one tree, the drive itself ("C:") where it has drives.
std::string HostDrivePrefix(char letter);
// A host path that starts at a root (of its drive, where the host has drives).
bool HostIsAbsolute(const std::string& path);

// The line end of text files on this host.
std::string_view HostLineEnd();
// The program's environment, "NAME=value" each, in its own order.
std::vector<std::string> HostEnvironment();

// The working directory ("" when it cannot be told), and a change of it by path.
std::string HostWorkingDirectory();
bool HostChangeDirectory(const std::string& path);

// The working directory, held open so that the program can come back to it.
HostFile HostOpenWorkingDirectory();
bool HostChangeDirectoryTo(HostFile directory);

}  // namespace cuebatch
