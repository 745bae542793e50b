// Each block is twelve lines: the event's number and the count, the creation stamps, the active
// word and the five text fields, with the colons of lines 3 to 8 in column 19 and the values from
// column 21. The five text fields print trimmed and in upper case, the stamps trimmed as stored.
#include "print/event_listing.h"

#include <string>
#include <string_view>

#include "platform/console/printer.h"
#include "platform/text.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

constexpr int kBlocksPerPage = 5;
constexpr char kFormFeed = 12;

std::string Stamp(const EventRecord& event, TextField field) {
  return std::string(Trim(event.Text(field)));
}

std::string Value(const EventRecord& event, TextField field) {
  return UpperCase(Trim(event.Text(field)));
}

void PrintLabelled(std::string_view label, int blanks, std::string_view value) {
  PrinterWrite(std::string(label) + std::string(static_cast<std::size_t>(blanks), ' ') + ": " +
               std::string(value));
}

}  // namespace

void PrintEvent(std::int16_t n) {
  const EventRecord& event = CurrentEvent();
  PrinterWrite("# " + FormatNumber(n) + " Of " + FormatNumber(EventCount()));
  PrinterWrite("");
  PrintLabelled("Date Created", 6,
                Stamp(event, DateCreated) + std::string(10, ' ') +
                    "Time Created : " + Stamp(event, TimeCreated));
  PrintLabelled("Active Event", 6, event.Active() != 0 ? "YES" : "NO");
  PrintLabelled("Event Name", 8, Value(event, EventName));
  PrintLabelled("Event Path", 8, Value(event, EventPath));
  PrintLabelled("Event File", 8, Value(event, EventFile));
  PrintLabelled("Command Arguments", 1, Value(event, Switches));
  PrinterWrite("");
  PrintLabelled("Comments", 1, Value(event, Comments));
  PrinterWrite("");
  PrinterWrite("");
}

void PrintAllEvents() {
  // One reading of the store: no deletion renumbers it while the listing goes through it, as
  // none does under a run.
  const StoreLock listing(LockRange::kRun, LockKind::kShared, "a deletion of an event to finish",
                          OnEsc::kGiveUp);
  if (!listing.held()) return;
  FollowStoreForRun();
  int page_mark = kBlocksPerPage;
  // EventCount is at most 32767, so every record number fits the 16-bit argument.
  const auto count = static_cast<std::int32_t>(EventCount());
  for (std::int32_t i = 1; i <= count; ++i) {
    if (i > page_mark) {
      page_mark += kBlocksPerPage;
      PrinterWrite(std::string(1, kFormFeed));
    }
    const auto n = static_cast<std::int16_t>(i);
    ReadEvent(n);
    PrintEvent(n);
  }
}

}  // namespace cuebatch
