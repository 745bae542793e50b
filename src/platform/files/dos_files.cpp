#include "platform/files/dos_files.h"

#include <string>

#include "platform/files/dos_path.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "DOSFILES";

}  // namespace

EntryIdentity IdentifyEntry(std::string_view dos_name) {
  return HostPathInfo(ResolveDosPath(dos_name), true).identity;
}

void SyncDirectory(std::string_view dos_name) {
  HostSyncDirectory(ResolveDosPath(dos_name));
}

SavedDirectory::SavedDirectory()
    : directory_(HostOpenWorkingDirectory()), identity_(HostPathInfo(".", true).identity) {}

SavedDirectory::~SavedDirectory() {
  HostClose(directory_);
}

bool SavedDirectory::IsCurrent() const {
  return IdentifyEntry(".") == identity_;
}

void SavedDirectory::Restore() const {
  if (IsCurrent()) return;
  if (!HostChangeDirectoryTo(directory_)) Fatal(RuntimeError::kPathNotFound, kPlace);
  WorkingDirectoryChangedElsewise();
}

}  // namespace cuebatch
