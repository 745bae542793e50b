#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The names of one directory by their capitals, each with its lowest spelling. A run looks up
// names in the same few directories again and again (PATH, the event directories), so a
// listing is kept, by the directory's identity, until the directory changes. A listing taken
// close to the directory's last change may have missed a change made in the same tick of the
// file system's clock, which leaves the time of change as it was; so a listing counts only when
// it was taken later than one tick after that change. Linux stamps with the kernel's coarse
// clock (a few milliseconds); a file system that keeps whole seconds only gets a second.
struct Listing {
  timespec changed{};
  timespec taken{};
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::string> by_capitals;
};

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool TakenWellAfterTheChange(const Listing& listing) {
  const std::int64_t tick = listing.changed.tv_nsec == 0 ? 1000000000 : 20000000;
  return Nanoseconds(listing.taken) - Nanoseconds(listing.changed) > tick;
}

const Listing* CurrentListing(const std::string& dir) {
  static std::map<std::pair<dev_t, ino_t>, Listing> listings;
  struct stat info {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return nullptr;
  }
  Listing& listing = listings[{info.st_dev, info.st_ino}];
  const bool current = listing.changed.tv_sec == info.st_mtim.tv_sec &&
                       listing.changed.tv_nsec == info.st_mtim.tv_nsec &&
                       TakenWellAfterTheChange(listing);
  if (current) return &listing;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.empty() ? "." : dir.c_str()),
                                             &::closedir);
  if (!handle) return nullptr;
  listing.changed = info.st_mtim;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &listing.taken);
  listing.names.clear();
  listing.by_capitals.clear();
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string spelling = entry->d_name;
    listing.names.insert(spelling);
    auto [slot, fresh] = listing.by_capitals.try_emplace(UpperCase(spelling), spelling);
    // The lowest spelling wins, so that the choice does not depend on the directory's order.
    if (!fresh && spelling < slot->second) slot->second = std::move(spelling);
  }
  return &listing;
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
  if (name.empty()) return {};
  const std::string dir = WithSlash(directory);
  std::string exact(name);
  // Names on this machine are mostly in lower case: that spelling comes second.
  std::string lower = LowerCase(name);
  const Listing* listing = CurrentListing(dir);
  if (listing == nullptr) {
    // A directory that may be searched but not read: the two spellings can still be tried.
    for (const std::string* spelling : {&exact, &lower}) {
      std::string path = dir;
      path.append(*spelling);
      if (Exists(path)) return *spelling;
    }
    return {};
  }
  if (listing->names.contains(exact)) return exact;
  if (listing->names.contains(lower)) return lower;
  const auto found = listing->by_capitals.find(UpperCase(name));
  return found == listing->by_capitals.end() ? std::string() : found->second;
}

std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
  if (name.empty()) return {};
  const Listing* listing = CurrentListing(WithSlash(directory));
  if (listing == nullptr) return {};
  const auto found = listing->by_capitals.find(UpperCase(name));
  return found == listing->by_capitals.end() ? std::string() : found->second;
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
    resolved.push_back('/');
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
