// Whole files and directories by DOS name: whether an entry is there, which entry it is, renaming
// and the working directory kept as a handle to come back
// to. The event store uses these to make the swap of its two files safe.
#pragma once

#include <string_view>

#include "host/host_files.h"

namespace cuebatch {

// Which entry of the file system a name leads to; two names that lead to the same entry give the
// same identity. A name that leads nowhere gives an identity that matches nothing.
using EntryIdentity = FileIdentity;

// The entry a DOS name leads to ("." is the working directory).
EntryIdentity IdentifyEntry(std::string_view dos_name);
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
  HostFile directory_ = kNoHostFile;
  EntryIdentity identity_;
};

}  // namespace cuebatch
