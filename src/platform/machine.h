// The state of the DOS machine the program runs on: the screen, the open channels, the print
// job, the arguments, the program search, the directory listings, the store. Each unit keeps its
// own state type, private to it, in a slot of the one installed Machine; the procedures stay free
// functions that reach it, as they reach the host. A test builds a fresh machine, so no state
// outlives its test.
//
// The slots: each state type, the file that owns it (no other file reaches it), what it holds.
//   ConsoleModel      platform/console/console.cpp         the screen: cells, cursor, colour
//   PrintJob          platform/console/printer.cpp         the print job being collected
//   KeptKeys          platform/keyboard/keyboard.cpp       keys read ahead of their reader
//   KeyWait           platform/keyboard/keyboard.cpp       whether a key wait may sleep
//   ChannelTable      platform/files/record_file.cpp       the open record files
//   KeptListings      platform/files/dos_path.cpp          directory listings kept for DOS names
//   Watches           platform/files/file_watches.cpp      the directories watched for changes
//   ProgramSearch     platform/command/program_search.cpp  where program words were found
//   StartDirectory    platform/command/command_processor.cpp  the directory the program began in
//   CommandLines      platform/command/command_processor.cpp  the lines passed, when kept
//   CommandArguments  platform/command_tail.cpp            the arguments the program was given
//   Ending            platform/program_end.cpp             the end under way, and who is told
//   StoreState        store/event_store.cpp                the store: its file, count, record
//   LockState         store/store_lock.cpp                 the locks held on the shared DATA
//   NoticeState       screens/store_notice.cpp             the store's notice on a screen
//   ShownLines        runner/dry_run.cpp                   the dry run's lines not yet written
//   ActiveReport      runner/run_report.cpp                the run report being written
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace cuebatch {

class Machine {
 public:
  Machine() = default;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The state of one unit: made, value-initialised, on first use; kept for the machine's life.
  template <class State>
  State& Get() {
    const std::size_t slot = SlotOf<State>();
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    if (!slots_[slot]) slots_[slot] = std::make_unique<Holder<State>>();
    return static_cast<Holder<State>*>(slots_[slot].get())->state;
  }

 private:
  struct Slot {
    virtual ~Slot() = default;
  };
  template <class State>
  struct Holder final : Slot {
    State state{};
  };
  static std::size_t NextSlot();
  // Every state type is numbered once per program run; the number only picks the slot.
  template <class State>
  static std::size_t SlotOf() {
    static const std::size_t slot = NextSlot();
    return slot;
  }

  std::vector<std::unique_ptr<Slot>> slots_;
};

Machine& TheMachine();
// Installs the machine the services act on; the caller keeps ownership.
void SetMachine(Machine* machine);

}  // namespace cuebatch
