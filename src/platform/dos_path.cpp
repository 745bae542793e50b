#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/text.h"

namespace cuebatch {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.empty() ? "." : path.c_str(), &info) == 0;
}

std::string WithSlash(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + '/';
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string FindEntry(const std::string& directory, std::string_view name) {
  const std::string dir = WithSlash(directory);
  if (name.empty()) return {};
  if (Exists(dir + std::string(name))) return std::string(name);
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.empty() ? "." : dir.c_str()),
                                             &::closedir);
  if (!handle) return {};
  std::string best;
  while (const dirent* entry = ::readdir(handle.get())) {
    const std::string_view candidate = entry->d_name;
    // The lowest spelling wins, so that the choice does not depend on the directory's order.
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  return best;
}

std::string ResolveDosPath(std::string_view dos_name) {
  std::string name = HostText(dos_name);
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.erase(0, 2);
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string resolved;
  std::size_t pos = 0;
  if (!name.empty() && name[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool searching = true;  // once a component is missing, the rest are made as written
  while (pos <= name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(pos, end - pos);
    if (!component.empty()) {
      if (component == "." || component == ".." || !searching) {
        resolved += component;
      } else {
        const std::string found = FindEntry(resolved, component);
        searching = !found.empty();
        resolved += searching ? found : component;
      }
      if (end < name.size()) resolved += '/';
    }
    pos = end + 1;
  }
  return resolved.empty() ? std::string(".") : resolved;
}

}  // namespace cuebatch
