#include "platform/files/file_watches.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace cuebatch {
namespace {

struct Held {
  const void* holder = nullptr;
  WatchHandler handler;
};

struct Watches {
  Watches() = default;
  Watches(const Watches&) = delete;
  Watches& operator=(const Watches&) = delete;
  ~Watches() {
    for (const auto& [watch, handler] : handlers) HostEndWatch(watch);
  }

  std::unordered_map<HostWatch, std::vector<Held>> handlers;
  // Nothing may have changed since the changes were last taken.
  bool current = false;
  std::vector<DirectoryChange> changes;
};

Watches& State() {
  return TheMachine().Get<Watches>();
}

// The change to each holder of its watch; each holder is looked up as it comes, since one may
// give up what it holds on hearing of another's change.
void Hand(const DirectoryChange& change) {
  Watches& state = State();
  std::vector<std::pair<HostWatch, const void*>> to;
  for (const auto& [watch, held] : state.handlers) {
    if (change.kind != DirectoryChange::Kind::kLost && watch != change.watch) continue;
    for (const Held& h : held) to.emplace_back(watch, h.holder);
  }
  for (const auto& [watch, holder] : to) {
    const auto found = state.handlers.find(watch);
    if (found == state.handlers.end()) continue;
    const auto h = std::find_if(found->second.begin(), found->second.end(),
                                [holder = holder](const Held& x) { return x.holder == holder; });
    if (h == found->second.end()) continue;
    const WatchHandler handler = h->handler;
    // Ended by the host: this holder holds it no more (and the others each as it hears of it).
    if (change.kind == DirectoryChange::Kind::kGone) {
      found->second.erase(h);
      if (found->second.empty()) state.handlers.erase(found);
    }
    handler(change);
  }
}

}  // namespace

void HoldWatch(HostWatch watch, const void* holder, WatchHandler handler) {
  if (watch == kNoWatch) return;
  std::vector<Held>& held = State().handlers[watch];
  for (Held& h : held) {
    if (h.holder == holder) {
      h.handler = std::move(handler);
      return;
    }
  }
  held.push_back({holder, std::move(handler)});
}

void ReleaseWatch(HostWatch watch, const void* holder) {
  if (watch == kNoWatch) return;
  Watches& state = State();
  const auto found = state.handlers.find(watch);
  if (found == state.handlers.end()) return;
  std::erase_if(found->second, [holder](const Held& h) { return h.holder == holder; });
  if (!found->second.empty()) return;
  state.handlers.erase(found);
  HostEndWatch(watch);
}

void TakeFileChanges() {
  Watches& state = State();
  if (state.current) return;
  state.current = true;
  // Nothing is watched: nothing to learn, and no look at all.
  if (!state.handlers.empty()) TakeFileChangesNow();
}

void TakeFileChangesNow() {
  Watches& state = State();
  state.current = true;
  std::vector<DirectoryChange> changes = std::move(state.changes);
  changes.clear();
  if (HostTakeChanges(changes)) {
    for (const DirectoryChange& change : changes) Hand(change);
  }
  state.changes = std::move(changes);
}

void FilesMayHaveChanged() {
  State().current = false;
}

}  // namespace cuebatch
