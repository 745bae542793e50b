#include "platform/files/dos_path.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "platform/files/file_watches.h"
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
// by the directory's identity, for as long as it is known to be current.
//
// Where the host reports changes (file_watches), a listing read a second time by the same name
// is watched, and each name made or removed in it comes into it as it is reported: it is then
// current without a look at the directory, and a path whose every directory is watched leads to
// its listing without a look at any of them. A directory looked at once only (a run's event
// directories, each visited once) is read without being kept or watched.
//
// Elsewhere a listing is checked against the directory's time of change. A listing taken close
// to the directory's last change may have missed a change made in the same tick of the file
// system's clock, which leaves the time of change as it was; so a listing counts only when it
// was taken later than one tick after that change. Linux stamps with the kernel's coarse clock
// (a few milliseconds); a file system that keeps whole seconds only gets a second.
struct Listing {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changed_ns = 0;
  std::int64_t taken_ns = 0;
  std::uint64_t last_used = 0;
  std::size_t count = 0;
  // Slots of names removed since the table was built.
  std::size_t removed = 0;
  // Look-ups answered by trying spellings while the listing was out of date.
  std::size_t stale_hits = 0;
  // While watched, the changes come to the listing, which is then always current.
  HostWatch watch = kNoWatch;
  // A watch was asked for while the host sets them up: a listing read before it did is read
  // again, watched, at its next use (once).
  bool watch_asked = false;
  // The names, each followed by a NUL.
  std::string names;
  // Open addressing on the hash of a name's capitals: each slot holds the offset of its name in
  // names plus one (0 for an empty slot, kRemovedName for a name removed) and that hash. At
  // most half the slots are used.
  struct Slot {
    std::uint32_t name = 0;
    std::uint32_t hash = 0;
  };
  std::vector<Slot> slots;
};

constexpr std::uint32_t kRemovedName = 0xFFFFFFFFu;

// Listings are kept for this many directories at most, and for this many names in all; the
// least recently used go first. Paths looked at once are remembered up to a number, so that the
// second look knows it is one.
constexpr std::size_t kKeptDirectories = 64;
constexpr std::size_t kKeptNames = 1 << 18;
constexpr std::size_t kPathsSeenOnce = 1024;

std::uint32_t CapitalsHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

std::string_view NameAt(const Listing& listing, const Listing::Slot& slot) {
  return {listing.names.data() + slot.name - 1};
}

bool Live(const Listing::Slot& slot) {
  return slot.name != 0 && slot.name != kRemovedName;
}

void Insert(Listing& listing, std::uint32_t at, std::uint32_t hash) {
  const std::size_t mask = listing.slots.size() - 1;
  std::size_t slot = hash & mask;
  while (listing.slots[slot].name != 0) slot = (slot + 1) & mask;
  listing.slots[slot] = {at + 1, hash};
}

void BuildTable(Listing& listing) {
  std::size_t size = 8;
  while (size < 2 * listing.count) size *= 2;
  listing.slots.assign(size, Listing::Slot{});
  listing.removed = 0;
  for (std::size_t at = 0; at < listing.names.size();) {
    const std::string_view name(listing.names.data() + at);
    Insert(listing, static_cast<std::uint32_t>(at), CapitalsHash(name));
    at += name.size() + 1;
  }
}

// The names still in the listing, their table built again without the removed ones.
void Compact(Listing& listing) {
  std::string names;
  names.reserve(listing.names.size());
  std::size_t count = 0;
  for (const Listing::Slot& slot : listing.slots) {
    if (!Live(slot)) continue;
    const std::string_view name = NameAt(listing, slot);
    names.append(name).push_back('\0');
    ++count;
  }
  listing.names = std::move(names);
  listing.count = count;
  BuildTable(listing);
}

bool HasExactly(const Listing& listing, std::string_view name, std::uint32_t hash) {
  const std::size_t mask = listing.slots.size() - 1;
  for (std::size_t slot = hash & mask; listing.slots[slot].name != 0; slot = (slot + 1) & mask) {
    const Listing::Slot& s = listing.slots[slot];
    if (Live(s) && s.hash == hash && NameAt(listing, s) == name) return true;
  }
  return false;
}

// A name reported made: added once, however often it is reported (the reading after the watch
// began may have found it already).
bool AddName(Listing& listing, std::string_view name) {
  const std::uint32_t hash = CapitalsHash(name);
  if (HasExactly(listing, name, hash)) return false;
  if (2 * (listing.count + listing.removed + 1) > listing.slots.size()) {
    ++listing.count;  // room for the name about to come
    Compact(listing);
    --listing.count;
  }
  const auto at = static_cast<std::uint32_t>(listing.names.size());
  listing.names.append(name).push_back('\0');
  ++listing.count;
  Insert(listing, at, hash);
  return true;
}

// A name reported removed; its place in the names is reclaimed once removed names outnumber the
// live ones.
bool RemoveName(Listing& listing, std::string_view name) {
  const std::uint32_t hash = CapitalsHash(name);
  const std::size_t mask = listing.slots.size() - 1;
  bool found = false;
  for (std::size_t slot = hash & mask; listing.slots[slot].name != 0; slot = (slot + 1) & mask) {
    Listing::Slot& s = listing.slots[slot];
    if (!Live(s) || s.hash != hash || NameAt(listing, s) != name) continue;
    s.name = kRemovedName;
    --listing.count;
    ++listing.removed;
    found = true;
  }
  if (listing.removed > listing.count + 64) Compact(listing);
  return found;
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
    if (!Live(listing.slots[slot]) || listing.slots[slot].hash != hash) continue;
    const std::string_view name = NameAt(listing, listing.slots[slot]);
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

// An absolute directory path, ending in a slash, with no empty, "." or ".." part: the same
// string always names the same way through the same directories.
bool PlainPath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.back() != '/') return false;
  for (std::size_t at = 1; at < path.size();) {
    const std::size_t end = path.find('/', at);
    const std::string_view part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

std::string ParentPath(const std::string& path) {
  if (path.size() <= 1) return {};
  return path.substr(0, path.rfind('/', path.size() - 2) + 1);
}

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class KeptListings {
 public:
  KeptListings() = default;
  KeptListings(const KeptListings&) = delete;
  KeptListings& operator=(const KeptListings&) = delete;
  // The watches end with the machine's (file_watches).
  ~KeptListings() = default;

  // The kept listing of the directory with that identity, out of date or not; null when none.
  Listing* Find(std::uint64_t device, std::uint64_t inode) {
    for (Listing& listing : listings_) {
      if (listing.device == device && listing.inode == inode) {
        listing.last_used = ++clock_;
        return &listing;
      }
    }
    return nullptr;
  }
  Listing* Find(const HostFileInfo& info) {
    return Find(info.identity.device, info.identity.inode);
  }

  // The watched listing a plain path leads to, or null.
  Listing* ByPath(const std::string& path) {
    if (path.empty()) return nullptr;
    const auto found = paths_.find(path);
    return found == paths_.end() ? nullptr : Find(found->second.device, found->second.inode);
  }

  // The plain path that names dir ("" for the working directory, or relative to it), or "".
  std::string PathOf(const std::string& dir) const {
    const std::string path = !dir.empty() && dir.front() == '/' ? dir
                             : cwd_.empty()                     ? ""
                                                                : cwd_ + dir;
    return PlainPath(path) ? path : std::string();
  }

  // Whether this is the first look at path by that name (it is remembered as looked at).
  bool FirstLook(const std::string& path) {
    if (path.empty()) return false;
    if (seen_once_.size() >= kPathsSeenOnce) seen_once_.clear();
    return seen_once_.insert(path).second;
  }

  // dir read for a look at it only, into a listing kept for nothing else; null when it cannot
  // be read.
  const Listing* ReadOnce(const std::string& dir) {
    once_.names.clear();
    if (!HostReadDirectoryNames(dir, once_.names, once_.count)) return nullptr;
    BuildTable(once_);
    return &once_;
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
  // listing dropped) when the directory cannot be read. Under a plain path on a file system
  // that reports changes, the directory is watched first, so that no change made during the
  // reading is missed.
  Listing* Read(Listing& placed, const std::string& dir, const HostFileInfo& info,
                const std::string& path) {
    Listing* where = &placed;
    if (placed.watch == kNoWatch && !path.empty() && HostPathIsLocal(dir)) {
      const bool asked = HostWatchesPay();
      where = Watch(info, dir);
      where->watch_asked = asked;
    }
    Listing& listing = *where;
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
    Listing* kept = Find(info);
    if (kept != nullptr && kept->watch != kNoWatch) NotePath(path, *kept);
    return kept;
  }

  // The path leads to the watched listing from now on, when every directory above it is
  // watched too (so that a change on the way is seen) and it is no link itself.
  void NotePath(const std::string& path, const Listing& listing) {
    if (path.empty() || paths_.contains(path)) return;
    if (path != "/") {
      if (!paths_.contains(ParentPath(path))) return;
      if (HostPathInfo(path.substr(0, path.size() - 1), /*follow_link=*/false).link) return;
    }
    paths_[path] = {listing.device, listing.inode};
  }

  // The working directory, changed by the program to host path dir: its plain path is known
  // when every directory above it is watched.
  void ChangedDirectory(const std::string& dir) {
    const std::string with_slash = dir.empty() || dir.back() == '/' ? dir : dir + '/';
    const std::string path = PathOf(with_slash);
    cwd_ = !path.empty() && (path == "/" || paths_.contains(ParentPath(path))) ? path : "";
  }
  void LostDirectory() { cwd_.clear(); }

 private:
  // Watches the directory of the listing info describes; returns where that listing is now
  // (the changes taken meanwhile may have dropped others, and so moved it).
  Listing* Watch(const HostFileInfo& info, const std::string& dir) {
    const HostWatch watch = HostWatchDirectory(dir);
    if (watch != kNoWatch) {
      // What was reported before now is not this listing's: the reading after this has it.
      TakeFileChangesNow();
    }
    Listing& listing = Place(info);
    if (watch == kNoWatch) return &listing;
    listing.watch = watch;
    HoldWatch(watch, this,
              [this, device = listing.device, inode = listing.inode](
                  const DirectoryChange& change) { Changed(device, inode, change); });
    return &listing;
  }

  void Changed(std::uint64_t device, std::uint64_t inode, const DirectoryChange& change) {
    Listing* listing = Find(device, inode);
    if (listing == nullptr) return;
    switch (change.kind) {
      case DirectoryChange::Kind::kAdded:
        if (AddName(*listing, change.name)) ++names_;
        ForgetPathsBelow(*listing, change.name);
        break;
      case DirectoryChange::Kind::kRemoved:
        if (RemoveName(*listing, change.name)) --names_;
        ForgetPathsBelow(*listing, change.name);
        break;
      case DirectoryChange::Kind::kChanged:
        break;
      case DirectoryChange::Kind::kGone:
        listing->watch = kNoWatch;  // ended by the host
        Drop(static_cast<std::size_t>(listing - listings_.data()));
        break;
      case DirectoryChange::Kind::kLost:
        // Read again, whole, at its next use.
        Drop(static_cast<std::size_t>(listing - listings_.data()));
        break;
    }
  }

  // Paths through the listing's directory and name may lead elsewhere now.
  void ForgetPathsBelow(const Listing& listing, const std::string& name) {
    std::vector<std::string> heads;
    for (const auto& [path, id] : paths_) {
      if (id.device == listing.device && id.inode == listing.inode)
        heads.push_back(path + name + '/');
    }
    ForgetPaths(heads);
  }

  void ForgetPaths(const std::vector<std::string>& heads) {
    if (heads.empty()) return;
    const auto under = [&heads](const std::string& path) {
      for (const std::string& head : heads) {
        if (path.compare(0, head.size(), head) == 0) return true;
      }
      return false;
    };
    std::erase_if(paths_, [&under](const auto& entry) { return under(entry.first); });
    if (under(cwd_)) cwd_.clear();
  }

  std::size_t LeastRecentlyUsed() const {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < listings_.size(); ++i) {
      if (listings_[i].last_used < listings_[oldest].last_used) oldest = i;
    }
    return oldest;
  }

  // Dropping moves the last listing into the gap; references to it are not held across. The
  // paths that led to it, and through it, are forgotten with it.
  void Drop(std::size_t index) {
    Listing& listing = listings_[index];
    ReleaseWatch(listing.watch, this);
    std::vector<std::string> heads;
    for (const auto& [path, id] : paths_) {
      if (id.device == listing.device && id.inode == listing.inode) heads.push_back(path);
    }
    ForgetPaths(heads);
    names_ -= listing.count;
    if (index + 1 != listings_.size()) listings_[index] = std::move(listings_.back());
    listings_.pop_back();
  }

  std::vector<Listing> listings_;
  std::uint64_t clock_ = 0;
  std::size_t names_ = 0;
  // Plain paths of directories that lead to watched listings.
  std::unordered_map<std::string, Identity> paths_;
  std::unordered_set<std::string> seen_once_;
  Listing once_;
  // The working directory's plain path, when known ("" otherwise).
  std::string cwd_;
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
  TakeFileChanges();
  KeptListings& kept = Kept();
  const std::string path = kept.PathOf(dir);
  if (Listing* watched = kept.ByPath(path)) return watched;
  if (kept.FirstLook(path)) return kept.ReadOnce(dir);
  const HostFileInfo info = HostPathInfo(dir.empty() ? "." : dir, /*follow_link=*/true);
  if (!info.identity.exists || !info.directory) return nullptr;
  Listing* listing = kept.Find(info);
  if (listing != nullptr && listing->watch != kNoWatch) {
    kept.NotePath(path, *listing);
    return listing;
  }
  if (listing != nullptr && listing->changed_ns == info.changed_ns &&
      TakenWellAfterTheChange(*listing)) {
    // Read before the host set up watches, which it does now: read once more, watched, so that
    // the paths through it are followed without a look from now on.
    if (listing->watch_asked || path.empty() || !HostWatchesPay()) return listing;
    return kept.Read(*listing, dir, info, path);
  }
  if (listing != nullptr && check_first != nullptr && !WorthReadingAgain(*listing, info)) {
    for (int i = 0; i < 2; ++i) {
      if ((i == 0 || check_first[1] != check_first[0]) && Exists(dir + check_first[i])) {
        ++listing->stale_hits;
        *found = &check_first[i];
        return nullptr;
      }
    }
  }
  return kept.Read(kept.Place(info), dir, info, path);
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

bool ChangeWorkingDirectory(const std::string& host_path) {
  if (!HostChangeDirectory(host_path)) return false;
  Kept().ChangedDirectory(host_path);
  return true;
}

void WorkingDirectoryChangedElsewise() {
  Kept().LostDirectory();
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
