#include "platform/files/host_paths.h"

#include "host/host_files.h"

namespace cuebatch {

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + '/' + name;
}

std::string AbsoluteHostPath(const std::string& path) {
  if (HostIsAbsolute(path)) return path;
  return JoinHostPath(HostWorkingDirectory(), path);
}

bool IsHostDirectory(const std::string& path) {
  return HostPathInfo(path, /*follow_link=*/true).directory;
}

bool IsHostRegularFile(const std::string& path) {
  return HostPathInfo(path, /*follow_link=*/true).regular;
}

bool IsHostReadOnly(const std::string& path) {
  const HostFileInfo info = HostPathInfo(path, /*follow_link=*/true);
  return info.identity.exists && (info.permissions & 0222) == 0;
}

}  // namespace cuebatch
