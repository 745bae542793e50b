// Whole files and directories by DOS name: whether an entry is there, which entry it is, renaming
// one so that the change is on the disk, and the working directory kept as a handle to come back
// to. The event store uses these to make the swap of its two files safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace cuebatch {

// Which entry of the file system a name leads to; two names that lead to the same entry give the
// same identity. A name that leads nowhere gives an identity that matches nothing.
struct EntryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool exists = false;

  friend bool operator==(const EntryIdentity& a, const EntryIdentity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  }
};

// The entry a DOS name leads to ("." is the working directory).
EntryIdentity IdentifyEntry(std::string_view dos_name);
// True when anything at all stands under the name (a dangling link too).
bool EntryExists(std::string_view dos_name);
bool IsRegularFile(std::string_view dos_name);
// Renames from to to and forces the directory to the disk; false when the rename was refused.
bool RenameDurably(std::string_view from, std::string_view to);
// Forces a directory's entries (names made, removed or renamed) to the disk; failures are ignored,
// since a file system that cannot do this has nothing better to offer.
void SyncDirectory(std::string_view dos_name);

// The working directory at construction, held open, so that the program can return to it even
// when a change of directory went somewhere else.
class SavedDirectory {
 public:
  SavedDirectory();
  ~SavedDirectory();
  SavedDirectory(const SavedDirectory&) = delete;
  SavedDirectory& operator=(const SavedDirectory&) = delete;

  bool IsCurrent() const;
  // Makes it the working directory again; a directory that cannot be returned to is the fatal
  // "Path not found".
  void Restore() const;

 private:
  int fd_ = -1;
  EntryIdentity identity_;
};

}  // namespace cuebatch
