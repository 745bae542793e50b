// The event file shared with other processes, seen from one setup session or run: another
// process (played by the test, between two key reads or while a child program runs) adds,
// changes, deletes or holds a lock, and the session must neither lose nor revive nor misplace an
// event.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "store/event_store.h"
#include "store/store_lock.h"
#include "support/held_lock.h"
#include "support/key_script.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

std::string Event(int i) {
  return MakeRecord("event " + std::to_string(i), "C:.", "true", "/n" + std::to_string(i), 1);
}

std::string Events(std::initializer_list<int> numbers) {
  std::string bytes;
  for (int i : numbers) bytes += Event(i);
  return bytes;
}

#ifdef _WIN32
// No Windows process can rename a file over one another process has open; under wine a Linux
// process, a deletion on Linux, can.
bool StoreCanBeReplaced() {
  return UnderWine();
}
void RenameOver(const fs::path& from, const fs::path& to, const fs::path& dir) {
  ChildOptions options;
  options.directory = dir;
  const ChildRun moved = RunLinuxChild({"/bin/mv", LinuxPath(from), LinuxPath(to)}, options);
  EXPECT_EQ(moved.exit_code, 0) << moved.output;
}
#else
bool StoreCanBeReplaced() {
  return true;
}
void RenameOver(const fs::path& from, const fs::path& to, const fs::path&) {
  fs::rename(from, to);
}
#endif

class SharedStoreTest : public Scenario {
 public:
  // Back to an empty DATA and a program that has not started, for the next case of a table.
  void Fresh() {
    FreshMachine();
    for (const auto& entry : fs::directory_iterator(dir_ / "DATA")) fs::remove_all(entry.path());
    host_.on_poll = nullptr;
    host_.spawned.clear();
  }
  // The store replaced as a deletion in another process replaces it: a new file renamed over it.
  void ReplaceStore(const std::string& bytes) const {
    const fs::path fresh = dir_ / "DATA" / "fresh";
    std::ofstream(fresh, std::ios::binary) << bytes;
    RenameOver(fresh, StorePath(), dir_);
  }
  // The store written in place, as an edit or an add in another process writes it.
  void ChangeInPlace(const std::string& bytes) const { WriteStore(bytes); }

  // Runs the setup menu with keys; the other process acts once, on the poll where the "" key of
  // the script is about to be taken.
 protected:
  int RunSetup(std::initializer_list<std::string> steps, const std::function<void()>& other) {
    host_.keys = KeyScript(steps);
    bool done = false;
    host_.on_poll = [this, other, &done] {
      if (!done && !host_.keys.empty() && host_.keys.front().empty()) {
        done = true;
        other();
      }
    };
    return RunMain({"-C"});
  }

  bool NoticeShown() const {
    return TextAt(22, 3, "Another session changed this event since it was shown", 14);
  }
};

TEST_F(SharedStoreTest, AChangeMadeOnlyToTheEventOnScreenAndOnlyAsItWasShown) {
  if (!StoreCanBeReplaced()) GTEST_SKIP() << "no process here can replace an open store";
  struct Case {
    const char* what;
    std::string before;
    std::initializer_list<std::string> steps;  // the "" is where the other process acts
    std::function<void(const SharedStoreTest&)> other;
    std::string after;
  };
  const std::string renamed_2 = MakeRecord("renamed by B", "C:.", "true", "/n2", 1);
  const std::string edited_3 = MakeRecord("new name", "C:.", "true", "/n3", 1);
  const Case cases[] = {
      {"nobody else: the edit is written",
       Events({1, 2, 3}),
       {"e", "+", "+", "", "n=new name", "q", "q"},
       [](const SharedStoreTest&) {},
       Events({1, 2}) + edited_3},
      {"edit at 3 after record 1 was deleted elsewhere",
       Events({1, 2, 3, 4}),
       {"e", "+", "+", "", "n=new name", "q", "q"},
       [](const SharedStoreTest& t) {
         t.ReplaceStore(Events({2, 3, 4}));
       },
       Events({2, 3, 4})},
      {"A switched after record 2 was renamed elsewhere",
       Events({1, 2, 3}),
       {"e", "+", "", "a", "q", "q"},
       [&](const SharedStoreTest& t) { t.ChangeInPlace(Event(1) + renamed_2 + Event(3)); },
       Event(1) + renamed_2 + Event(3)},
      {"edit at 4 after record 4 was deleted elsewhere: no ghost event",
       Events({1, 2, 3, 4}),
       {"e", "+", "+", "+", "", "n=x", "q", "q"},
       [](const SharedStoreTest& t) {
         t.ReplaceStore(Events({1, 2, 3}));
       },
       Events({1, 2, 3})},
      {"delete of 1 after events were added elsewhere keeps them",
       Events({1, 2}),
       {"d", "", "d", "y", "q", "q"},
       [](const SharedStoreTest& t) {
         t.ChangeInPlace(Events({1, 2, 3, 4}));
       },
       Events({2, 3, 4})},
      {"delete of 4 after record 1 was deleted elsewhere revives nothing",
       Events({1, 2, 3, 4, 5}),
       {"d", "+", "+", "+", "", "d", "y", " ", "q", "q"},
       [](const SharedStoreTest& t) {
         t.ReplaceStore(Events({2, 3, 4, 5}));
       },
       Events({2, 3, 4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteStore(c.before);
    EXPECT_EQ(RunSetup(c.steps, [&] { c.other(*this); }), 0);
    EXPECT_EQ(StoreBytes(), c.after);
    EXPECT_TRUE(host_.keys.empty());
  }
}

TEST_F(SharedStoreTest, TheEditScreenSaysSoAndShowsTheEventAsTheFileHoldsIt) {
  WriteStore(Events({1, 2, 3}));
  const std::string renamed = MakeRecord("renamed by B", "C:.", "true", "/n2", 1);
  host_.keys = KeyScript({"e", "+", "", "n=mine"});
  bool done = false;
  host_.on_poll = [&] {
    if (!done && !host_.keys.empty() && host_.keys.front().empty()) {
      done = true;
      WriteStore(Event(1) + renamed + Event(3));
    }
  };
  EXPECT_THROW(RunMain({"-C"}), ScriptExhausted);
  EXPECT_TRUE(NoticeShown()) << Row(22);
  EXPECT_TRUE(TextAt(9, 18, "RENAMED BY B"));
  EXPECT_EQ(StoreBytes(), Event(1) + renamed + Event(3));
}

TEST_F(SharedStoreTest, AnAddGoesAfterTheLastRecordReallyInTheFile) {
  if (!StoreCanBeReplaced()) GTEST_SKIP() << "no process here can replace an open store";
  const struct {
    const char* what;
    std::function<void(const SharedStoreTest&)> other;
    std::string before_new;
  } cases[] = {
      {"records added elsewhere while the form was open",
       [](const SharedStoreTest& t) {
         t.ChangeInPlace(Events({1, 2, 3}));
       },
       Events({1, 2, 3})},
      {"the store replaced by a deletion elsewhere",
       [](const SharedStoreTest& t) { t.ReplaceStore(Events({2})); }, Events({2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteStore(Events({1, 2}));
    EXPECT_EQ(RunSetup({"a", "n=mine", "p=C:.", "f=true", "", "q", "q"}, [&] { c.other(*this); }),
              0);
    const std::string bytes = StoreBytes();
    ASSERT_EQ(bytes.size(), c.before_new.size() + 234);
    EXPECT_EQ(bytes.substr(0, c.before_new.size()), c.before_new);
    EXPECT_EQ(bytes.substr(c.before_new.size() + 22, 4), "mine");
  }
}

TEST_F(SharedStoreTest, ARunReadsEachRecordAfterThePreviousEventsProgramRan) {
  WriteStore(Events({1, 2, 3}));
#ifdef _WIN32
  // The events' program "true", where the built-in command processor looks first: Windows has
  // none on its PATH.
  WriteBytes(dir_ / "true", "");
#endif
  host_.on_spawn = [&](const std::vector<std::string>&) {
    // Event 1's program switches event 3 off.
    if (host_.spawned.size() == 1) {
      ChangeInPlace(Events({1, 2}) + MakeRecord("event 3", "C:.", "true", "/n3", 0));
    }
    return SpawnResult::kRan;
  };
  EXPECT_EQ(RunMain({}), 0);
  ASSERT_EQ(host_.spawned.size(), 2u);
  EXPECT_EQ(host_.spawned[1].back(), "/N2");
}

TEST_F(SharedStoreTest, ViewShowsWhatAnotherSessionChangedSinceTheScreenOpened) {
  WriteStore(Events({1, 2}));
  const std::string renamed = MakeRecord("renamed by B", "C:.", "true", "/n2", 1);
  host_.keys = KeyScript({"v", "", "+"});
  bool done = false;
  host_.on_poll = [&] {
    if (!done && !host_.keys.empty() && host_.keys.front().empty()) {
      done = true;
      ChangeInPlace(Event(1) + renamed);
    }
  };
  EXPECT_THROW(RunMain({"-C"}), ScriptExhausted);
  EXPECT_TRUE(TextAt(7, 18, "RENAMED BY B"));
}

TEST_F(SharedStoreTest, WithNobodyAtTheKeyboardAWaitGivesUpAndChangesNothing) {
  WriteStore(Events({1, 2}));
  const HeldLock writer(dir_ / "DATA" / "VUDO.LCK", 0, true);
  ASSERT_TRUE(writer.locked());
  host_.interactive = false;
  EXPECT_EQ(RunMain({}), kGaveUpWaitingExitCode);
  const std::string& transcript = host_.lines;
  EXPECT_NE(transcript.find("Waiting for another Cuebatch to finish writing the event file..."),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("Gave up after 30 seconds of waiting for another Cuebatch to finish "
                            "writing the event file: nothing was changed"),
            std::string::npos)
      << transcript;
  EXPECT_TRUE(host_.spawned.empty());
  EXPECT_EQ(StoreBytes(), Events({1, 2}));
}

TEST_F(SharedStoreTest, ADeletionWaitsForARunAndEscLeavesEverythingAsItWas) {
  WriteStore(Events({1, 2}));
  const HeldLock run(dir_ / "DATA" / "VUDO.LCK", 1, false);
  ASSERT_TRUE(run.locked());
  host_.keys = KeyScript({"d", "d", "y"});
  for (int i = 0; i < 60; ++i) host_.keys.emplace_back("");
  host_.keys.emplace_back("\x1b");
  std::string bottom_while_waiting;
  host_.on_poll = [&] {
    if (host_.keys.size() == 2) bottom_while_waiting = Row(25);
  };
  EXPECT_THROW(RunMain({"-C"}), ScriptExhausted);
  EXPECT_TRUE(
      bottom_while_waiting.starts_with("Waiting for a run of the events to end... (Esc gives up)"))
      << bottom_while_waiting;
  EXPECT_EQ(Colors(25).substr(0, 4), "FFFF");  // the return prompt's, not the waiting line's
  EXPECT_TRUE(TextAt(25, 1, "Press any key to return"));
  bool said = false;
  for (int row = 1; row <= 25; ++row) {
    said = said || Row(row).find("The event was not deleted: a run of the events goes on") !=
                       std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_EQ(StoreBytes(), Events({1, 2}));
}

// The keys of a wait: polls with no key, then one key.
std::vector<std::string> PollsThen(int polls, std::string key) {
  std::vector<std::string> keys(static_cast<std::size_t>(polls));
  keys.push_back(std::move(key));
  return keys;
}

TEST_F(SharedStoreTest, AGiveUpSaysWhatWasWrittenBeforeIt) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::initializer_list<std::string> steps;  // the "" is where the other process takes the lock
    int exit_code;
    const char* said;
  } cases[] = {
      {"a run that changed nothing", {}, {""}, kGaveUpWaitingExitCode, ": nothing was changed"},
      {"a session that wrote an edit, then waits for its next read",
       {"-C"},
       {"e", "n=mine", "", "+"},
       kGaveUpAfterChangesExitCode,
       ": nothing more was changed; written before the wait: 1 event changed"},
      {"a session that added and switched an event, then waits for its next write",
       {"-C"},
       {"a", "n=new", "p=C:.", "f=true", "q", "e", "a", "", "a"},
       kGaveUpAfterChangesExitCode,
       ": nothing more was changed; written before the wait: 1 event added, 1 event changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteStore(Events({1, 2}));
    host_.interactive = false;
    host_.keys = KeyScript(c.steps);
    std::optional<HeldLock> other;
    host_.on_poll = [&] {
      if (!other && !host_.keys.empty() && host_.keys.front().empty()) {
        host_.keys.pop_front();
        other.emplace(dir_ / "DATA" / "VUDO.LCK", 0, true);
      }
    };
    if (c.arguments.empty()) other.emplace(dir_ / "DATA" / "VUDO.LCK", 0, true);
    const std::string before = c.arguments.empty() ? Events({1, 2}) : "";
    EXPECT_EQ(RunMain(c.arguments), c.exit_code);
    const std::string transcript = Console().TakeTranscript();
    EXPECT_NE(transcript.find("Gave up after 30 seconds of waiting for another Cuebatch to finish "
                              "writing the event file" +
                              std::string(c.said)),
              std::string::npos)
        << transcript;
    if (!before.empty()) {
      EXPECT_EQ(StoreBytes(), before);
    }
  }
}

TEST_F(SharedStoreTest, EveryWaitOnAScreenGivesUpWithEscAndKeepsTheOtherKeys) {
  const std::string three = Events({1, 2, 3});
  const struct {
    const char* what;
    std::vector<std::string> keys;
    // The other process takes the store when this many keys are left (0: from the first key),
    // and lets go when this many are left (0: never).
    std::size_t take_when_left;
    std::size_t release_when_left;
    std::string store_after;
    int row;
    const char* text;
  } cases[] = {
      // E at the menu reopens the store, which waits; Esc goes back to the menu.
      {"Esc while the menu's command waits",
       [] {
         std::vector<std::string> keys = {"e"};
         for (std::string& k : PollsThen(60, "\x1b")) keys.push_back(k);
         return keys;
       }(),
       0, 0, three, 2, "Cuebatch Setup Menu"},
      // Two "+" typed while the Edit screen waits for the store are acted on afterwards.
      {"keys typed during a wait",
       [] {
         std::vector<std::string> keys = {"e"};
         for (std::string& k : PollsThen(60, "+")) keys.push_back(k);
         keys.push_back("+");
         for (int i = 0; i < 4; ++i) keys.emplace_back("");
         return keys;
       }(),
       0, 4, three, 2, "Event #  3"},
      // The entry form's add given up: nothing written, and the form says so before it goes.
      {"Esc while an add waits",
       [] {
         std::vector<std::string> keys = {"a", "n",  "x", "\r", "p",  "C", ":",
                                          ".", "\r", "f", "t",  "\r", "q"};
         for (std::string& k : PollsThen(60, "\x1b")) keys.push_back(k);
         return keys;
       }(),
       62, 0, three, 22, "The wait was given up: nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteStore(three);
    std::optional<HeldLock> other;
    host_.keys.assign(c.keys.begin(), c.keys.end());
    bool taken = false;
    bool seen = false;
    std::string waiting_line;
    host_.on_poll = [&] {
      // Held once the menu is up, or once the form's Q is about to be read.
      if (!taken && (c.take_when_left == 0 || host_.keys.size() <= c.take_when_left)) {
        taken = true;
        other.emplace(dir_ / "DATA" / "VUDO.LCK", 0, true);
      }
      if (Row(25).starts_with("Waiting for")) waiting_line = Row(25);
      if (other && host_.keys.size() <= c.release_when_left && c.release_when_left > 0) {
        other.reset();
      }
      if (host_.keys.empty()) seen = seen || Row(c.row).find(c.text) != std::string::npos;
    };
    EXPECT_THROW(RunMain({"-C"}), ScriptExhausted);
    EXPECT_TRUE(seen) << Row(c.row);
    EXPECT_TRUE(waiting_line.starts_with(
        "Waiting for another Cuebatch to finish writing the event file... (Esc gives up)"))
        << waiting_line;
    EXPECT_EQ(StoreBytes(), c.store_after);
  }
}

TEST_F(SharedStoreTest, ARunTakesNoLockThatKeepsAnEditWaiting) {
  WriteStore(Events({1, 2}));
  const HeldLock run(dir_ / "DATA" / "VUDO.LCK", 1, false);
  ASSERT_TRUE(run.locked());
  EXPECT_EQ(RunSetup({"e", "n=mine", "q", "q"}, [] {}), 0);
  EXPECT_EQ(StoreBytes(), MakeRecord("mine", "C:.", "true", "/n1", 1) + Event(2));
}

}  // namespace
}  // namespace cuebatch::testing
