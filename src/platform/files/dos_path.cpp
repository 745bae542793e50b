#include "platform/files/dos_path.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

bool Exists(const std::string& path) {
  return HostPathInfo(path.empty() ? "." : path, /*follow_link=*/false).identity.exists;
}

std::string WithSlash(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + '/';
}

// The names of one directory, in one table searched by their capitals. A run looks up names in
// the same few directories again and again (PATH, the event directories), so a listing is kept,
// by the directory's identity, until the directory changes. A listing taken close to the
// directory's last change may have missed a change made in the same tick of the file system's
// clock, which leaves the time of change as it was; so a listing counts only when it was taken
// later than one tick after that change. Linux stamps with the kernel's coarse clock (a few
// milliseconds); a file system that keeps whole seconds only gets a second.
struct Listing {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changed_ns = 0;
  std::int64_t taken_ns = 0;
  std::uint64_t last_used = 0;
  std::size_t count = 0;
  // Look-ups answered by trying spellings while the listing was out of date.
  std::size_t stale_hits = 0;
  // The names, each followed by a NUL.
  std::string names;
  // Open addressing on the hash of a name's capitals: each slot holds the offset of its name in
  // names plus one (0 for an empty slot) and that hash. At most half the slots are used.
  struct Slot {
    std::uint32_t name = 0;
    std::uint32_t hash = 0;
  };
  std::vector<Slot> slots;
};

// Listings are kept for this many directories at most, and for this many names in all; the
// least recently used go first.
constexpr std::size_t kKeptDirectories = 64;
constexpr std::size_t kKeptNames = 1 << 18;

std::uint32_t CapitalsHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

void BuildTable(Listing& listing) {
  std::size_t size = 8;
  while (size < 2 * listing.count) size *= 2;
  listing.slots.assign(size, Listing::Slot{});
  const std::size_t mask = size - 1;
  for (std::size_t at = 0; at < listing.names.size();) {
    const std::string_view name(listing.names.data() + at);
    const std::uint32_t hash = CapitalsHash(name);
    std::size_t slot = hash & mask;
    while (listing.slots[slot].name != 0) slot = (slot + 1) & mask;
    listing.slots[slot] = {static_cast<std::uint32_t>(at + 1), hash};
    at += name.size() + 1;
  }
}

// What a listing holds of a name: the name itself, its spelling in lower case, and the lowest
// spelling that equals it without regard to case.
struct Match {
  bool exact = false;
  bool lower = false;
  std::string_view lowest;
};

Match Look(const Listing& listing, std::string_view exact, std::string_view lower) {
  Match match;
  if (listing.slots.empty()) return match;
  const std::uint32_t hash = CapitalsHash(exact);
  const std::size_t mask = listing.slots.size() - 1;
  for (std::size_t slot = hash & mask; listing.slots[slot].name != 0; slot = (slot + 1) & mask) {
    if (listing.slots[slot].hash != hash) continue;
    const std::string_view name(listing.names.data() + listing.slots[slot].name - 1);
    if (!SameIgnoringCase(name, exact)) continue;
    match.exact = match.exact || name == exact;
    match.lower = match.lower || name == lower;
    // The lowest spelling wins, so that the choice does not depend on the directory's order.
    if (match.lowest.empty() || name < match.lowest) match.lowest = name;
  }
  return match;
}

// A time of change on a whole second comes from a file system that keeps seconds only.
std::int64_t Tick(std::int64_t changed_ns) {
  return changed_ns % 1000000000 == 0 ? 1000000000 : 20000000;
}

bool TakenWellAfterTheChange(const Listing& listing) {
  return listing.taken_ns - listing.changed_ns > Tick(listing.changed_ns);
}

// Whether an out-of-date listing is worth reading again though a spelling was found without
// it: the directory has been still for a tick (so that a reading now stays current), and the
// look-ups answered by trying spellings have cost about what one reading costs, a few names a
// call. A directory that changed once is then read once more; one that keeps changing is not.
bool WorthReadingAgain(const Listing& listing, const HostFileInfo& info) {
  const bool still = HostFileClockNow() - info.changed_ns > Tick(info.changed_ns);
  return still && 32 * listing.stale_hits >= listing.count + 32;
}

class KeptListings {
 public:
  // The kept listing of the directory info describes, out of date or not; null when none.
  Listing* Find(const HostFileInfo& info) {
    for (Listing& listing : listings_) {
      if (listing.device == info.identity.device && listing.inode == info.identity.inode) {
        listing.last_used = ++clock_;
        return &listing;
      }
    }
    return nullptr;
  }

  // A place for the listing of the directory info describes: its own old one, or a new one,
  // made room for by dropping the least recently used.
  Listing& Place(const HostFileInfo& info) {
    if (Listing* old = Find(info)) return *old;
    if (listings_.size() >= kKeptDirectories) Drop(LeastRecentlyUsed());
    listings_.emplace_back();
    Listing& listing = listings_.back();
    listing.device = info.identity.device;
    listing.inode = info.identity.inode;
    listing.last_used = ++clock_;
    return listing;
  }

  // Reads the directory into listing; returns where the listing is then, or null (and the
  // listing dropped) when the directory cannot be read.
  Listing* Read(Listing& listing, const std::string& dir, const HostFileInfo& info) {
    names_ -= listing.count;
    listing.stale_hits = 0;
    listing.names.clear();
    listing.changed_ns = info.changed_ns;
    listing.taken_ns = HostFileClockNow();
    if (!HostReadDirectoryNames(dir, listing.names, listing.count)) {
      listing.count = 0;
      Drop(static_cast<std::size_t>(&listing - listings_.data()));
      return nullptr;
    }
    BuildTable(listing);
    names_ += listing.count;
    // Others go first while the names kept are too many; the one just read stays.
    const std::uint64_t newest = listing.last_used;
    while (names_ > kKeptNames && listings_.size() > 1) {
      const std::size_t victim = LeastRecentlyUsed();
      if (listings_[victim].last_used == newest) break;
      Drop(victim);
    }
    return Find(info);
  }

 private:
  std::size_t LeastRecentlyUsed() const {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < listings_.size(); ++i) {
      if (listings_[i].last_used < listings_[oldest].last_used) oldest = i;
    }
    return oldest;
  }

  // Dropping moves the last listing into the gap; references to it are not held across.
  void Drop(std::size_t index) {
    names_ -= listings_[index].count;
    if (index + 1 != listings_.size()) listings_[index] = std::move(listings_.back());
    listings_.pop_back();
  }

  std::vector<Listing> listings_;
  std::uint64_t clock_ = 0;
  std::size_t names_ = 0;
};

KeptListings& Kept() {
  return TheMachine().Get<KeptListings>();
}

// The listing of dir, read again when the kept one is out of date; null when dir is no directory
// or cannot be read. With check_first, an out-of-date listing is not read again when one of the
// two spellings exists (until that has cost about a reading): they win anyway, and a directory
// that changes all the time (a busy /tmp) would otherwise be read whole at every look-up. Then
// found is set to that spelling.
const Listing* CurrentListing(const std::string& dir, const std::string* check_first,
                              const std::string** found) {
  const HostFileInfo info = HostPathInfo(dir.empty() ? "." : dir, /*follow_link=*/true);
  if (!info.identity.exists || !info.directory) return nullptr;
  Listing* kept = Kept().Find(info);
  if (kept != nullptr && kept->changed_ns == info.changed_ns && TakenWellAfterTheChange(*kept)) {
    return kept;
  }
  if (kept != nullptr && check_first != nullptr && !WorthReadingAgain(*kept, info)) {
    for (int i = 0; i < 2; ++i) {
      if ((i == 0 || check_first[1] != check_first[0]) && Exists(dir + check_first[i])) {
        ++kept->stale_hits;
        *found = &check_first[i];
        return nullptr;
      }
    }
  }
  return Kept().Read(Kept().Place(info), dir, info);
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
  // Names on this machine are mostly in lower case: that spelling comes second.
  const std::string spellings[2] = {std::string(name), LowerCase(name)};
  const std::string* found = nullptr;
  const Listing* listing = CurrentListing(dir, spellings, &found);
  if (found != nullptr) return *found;
  if (listing == nullptr) {
    // A directory that may be searched but not read: the two spellings can still be tried.
    for (const std::string& spelling : spellings) {
      if (Exists(dir + spelling)) return spelling;
    }
    return {};
  }
  const Match match = Look(*listing, spellings[0], spellings[1]);
  if (match.exact) return spellings[0];
  if (match.lower) return spellings[1];
  return std::string(match.lowest);
}

std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
  if (name.empty()) return {};
  const Listing* listing = CurrentListing(WithSlash(directory), nullptr, nullptr);
  if (listing == nullptr) return {};
  return std::string(Look(*listing, name, name).lowest);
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
