#include "platform/dos_path.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/host_files.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

bool Exists(const std::string& path) {
  return HostPathInfo(path.empty() ? "." : path, /*follow_link=*/false).identity.exists;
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
  std::int64_t changed_ns = 0;
  std::int64_t taken_ns = 0;
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::string> by_capitals;
};

bool TakenWellAfterTheChange(const Listing& listing) {
  const std::int64_t tick = listing.changed_ns % 1000000000 == 0 ? 1000000000 : 20000000;
  return listing.taken_ns - listing.changed_ns > tick;
}

const Listing* CurrentListing(const std::string& dir) {
  static std::map<std::pair<std::uint64_t, std::uint64_t>, Listing> listings;
  const HostFileInfo info = HostPathInfo(dir.empty() ? "." : dir, /*follow_link=*/true);
  if (!info.identity.exists || !info.directory) return nullptr;
  Listing& listing = listings[{info.identity.device, info.identity.inode}];
  const bool current = listing.changed_ns == info.changed_ns && TakenWellAfterTheChange(listing);
  if (current) return &listing;
  std::vector<std::string> names;
  if (!HostListDirectory(dir.empty() ? "." : dir, &names)) return nullptr;
  listing.changed_ns = info.changed_ns;
  listing.taken_ns = HostFileClockNow();
  listing.names.clear();
  listing.by_capitals.clear();
  for (std::string& spelling : names) {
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
  // The drive stays only on a host that has drives.
  std::string resolved;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    resolved = HostDrivePrefix(name[0]);
    name.erase(0, 2);
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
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
