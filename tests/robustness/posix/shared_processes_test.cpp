// Several processes of this program on one DATA directory, for real: setup sessions fed keys
// through pipes, runs of the active events, deletions and adds by the store driver, a power cut
// on a loop device, and files planted in DATA by someone else.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host_files.h"
#include "platform/character_set.h"
#include "robustness/fault_tools.h"
#include "store/event_text.h"
#include "support/held_lock.h"
#include "support/random_events.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The text form of a store, as --export writes it.
std::string TextOf(const std::string& store) {
  return EventText(RecordsOf(store), Utf8CharacterSet());
}

// Runs of the active events in dir, one after another, from construction until Stop.
class LoopingRuns {
 public:
  explicit LoopingRuns(const fs::path& dir,
                       std::vector<std::pair<std::string, std::string>> env = {})
      : thread_([this, dir, env] {
          while (!stop_) {
            ChildOptions options;
            options.directory = dir;
            options.env = env;
            if (RunChild({CUEBATCH_BINARY}, options).exit_code != 0) ++failed_;
            ++ran_;
          }
        }) {}
  ~LoopingRuns() { Stop(); }
  LoopingRuns(const LoopingRuns&) = delete;
  LoopingRuns& operator=(const LoopingRuns&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int ran() const { return ran_; }
  int failed() const { return failed_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<int> ran_ = 0;
  std::atomic<int> failed_ = 0;
  std::thread thread_;
};

class SharedProcessesTest : public Scenario {
 protected:
  fs::path Data() const { return dir_ / "DATA"; }
  std::string Store() const { return FileBytes(StorePath()).value_or(""); }
  static std::string AddKeys(const std::string& name) {
    return "a"
           "n" +
           name +
           "\r"
           "pC:.\r"
           "ftrue\r";
  }
  // The program itself with these arguments, as a script would start it.
  ChildRun Cuebatch(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), CUEBATCH_BINARY);
    ChildOptions options;
    options.directory = dir_;
    return RunChild(arguments, options);
  }
  // A program for the events that notes its one argument in the file log.
  void WriteTick(const char* extra = "") const {
    WriteBytes(dir_ / "tick", std::string("#!/bin/sh\necho \"$1\" >> log\n") + extra);
    fs::permissions(dir_ / "tick", fs::perms::owner_all);
  }
  ChildRun Driver(const std::string& command) const {
    ChildOptions options;
    options.directory = dir_;
    options.env = {DriverEnv(command)};
    return RunChild(DriverCommand(), options);
  }
};

TEST_F(SharedProcessesTest, TwoSessionsThatAddAtTheSameMomentKeepBothEvents) {
  WriteBytes(StorePath(), Named("first"));
  PipedChild a({CUEBATCH_BINARY, "-C"}, dir_);
  PipedChild b({CUEBATCH_BINARY, "-C"}, dir_);
  a.Type(AddKeys("from A"));
  b.Type(AddKeys("from B"));
  ASSERT_TRUE(a.WaitFor("true") && b.WaitFor("true")) << a.output() << b.output();
  {
    // Both forms are complete and both Q keys come while the store is held by a third process.
    HeldLock writer(Data() / "VUDO.LCK", 0, true);
    ASSERT_TRUE(writer.locked());
    a.Type("q");
    b.Type("q");
    const char* waiting = "Waiting for another Cuebatch to finish writing the event file...";
    EXPECT_TRUE(a.WaitFor(waiting)) << a.output();
    EXPECT_TRUE(b.WaitFor(waiting)) << b.output();
  }
  a.Type("q");
  b.Type("q");
  EXPECT_EQ(a.Finish(), 0) << a.output();
  EXPECT_EQ(b.Finish(), 0) << b.output();
  const std::vector<std::string> names = NamesIn(Store());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(std::multiset<std::string>(names.begin() + 1, names.end()),
            (std::multiset<std::string>{"from A", "from B"}));
}

TEST_F(SharedProcessesTest, ADeletionWaitsForARunThatRunsEveryEventOnce) {
  // Each event's program notes its name in a log; the first one then holds the run until the
  // test has seen the deletion wait for it.
  WriteBytes(dir_ / "tick",
             "#!/bin/sh\necho \"$1\" >> log\n"
             "[ \"$1\" = 1 ] && for i in $(seq 600); do [ -e go ] && break; sleep 0.1; done\n"
             "exit 0\n");
  fs::permissions(dir_ / "tick", fs::perms::owner_all);
  std::string events;
  for (int i = 1; i <= 5; ++i) events += Named("e" + std::to_string(i), "tick", std::to_string(i));
  WriteBytes(StorePath(), events);
  PipedChild run({CUEBATCH_BINARY}, dir_);
  // The run is under way once its first program has noted itself.
  for (int i = 0; i < 3000 && !fs::exists(dir_ / "log"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(dir_ / "log")) << run.output();
  PipedChild deletion(DriverCommand(), dir_, {DriverEnv("compact 1")});
  EXPECT_TRUE(deletion.WaitFor("Waiting for a run of the events to end...", 60s))
      << deletion.output();
  WriteBytes(dir_ / "go", "");
  EXPECT_EQ(run.Finish(), 0) << run.output();
  EXPECT_EQ(deletion.Finish(), 0) << deletion.output();
  EXPECT_EQ(FileBytes(dir_ / "log"), "1\n2\n3\n4\n5\n");
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3", "e4", "e5"}));
}

TEST_F(SharedProcessesTest, ARunStartedBetweenDelAndRenWaitsAndRunsTheNewStore) {
  // A command processor that lingers after its DEL, when the store is gone and only the scratch
  // file holds the events.
  WriteBytes(dir_ / "slow-comspec",
             "#!/bin/sh\n"
             "case \"$2\" in\n"
             "  \"DEL \"*) rm -f -- \"${2#DEL }\"; touch ../deleted; sleep 1 ;;\n"
             "  \"REN \"*) set -- $2; mv -n -- \"$2\" \"$3\" ;;\n"
             "esac\n");
  WriteBytes(dir_ / "tick", "#!/bin/sh\necho \"$1\" >> log\n");
  for (const char* script : {"slow-comspec", "tick"}) {
    fs::permissions(dir_ / script, fs::perms::owner_all);
  }
  WriteBytes(StorePath(),
             Named("e1", "tick", "1") + Named("e2", "tick", "2") + Named("e3", "tick", "3"));
  PipedChild deletion(DriverCommand(), dir_,
                      {DriverEnv("compact 1"), {"COMSPEC", (dir_ / "slow-comspec").string()}});
  for (int i = 0; i < 500 && !fs::exists(dir_ / "deleted"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(dir_ / "deleted")) << deletion.output();
  ChildOptions options;
  options.directory = dir_;
  const ChildRun run = RunChild({CUEBATCH_BINARY}, options);
  EXPECT_EQ(deletion.Finish(), 0) << deletion.output();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(FileBytes(dir_ / "log"), "2\n3\n");
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3"}));
}

// The shapes DATA and its lock file come in: each session's adds and deletions either all
// happen, or are all refused with the line that says why.
struct StressShape {
  const char* what;
  bool two_users;  // a group-shared DATA: one adder and one deleter are another user
  std::function<void(const fs::path& data)> plant;
  const char* refusal;  // "" when every change happens
};

TEST_F(SharedProcessesTest, AddsAndDeletionsAgainstLoopingRunsEndWithExactlyTheRightEvents) {
  std::string why_no_second_user;
  const bool second_user =
      ::geteuid() == 0 && !ProgramForEveryone(DriverCommand()[0], &why_no_second_user).empty();
  if (::geteuid() != 0) why_no_second_user = "a second user needs root";
  const StressShape shapes[] = {
      {"a DATA of one user, its lock file made on first use", false, [](const fs::path&) {}, ""},
      {"a group-shared DATA of two users, a lower-case twin of the lock file", true,
       [](const fs::path& data) { WriteBytes(data / "vudo.lck", ""); }, ""},
      {"a group-shared DATA of two users, the lock file made 0644 by its owner", true,
       [](const fs::path& data) {
         WriteBytes(data / "VUDO.LCK", "");
         fs::permissions(data / "VUDO.LCK", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
       },
       ""},
      {"the lock file a directory", false,
       [](const fs::path& data) { fs::create_directory(data / "VUDO.LCK"); },
       "The event file cannot be locked: DATA\\VUDO.LCK is not a regular file: nothing was "
       "written"},
      {"the lock file a dangling link", false,
       [](const fs::path& data) { fs::create_symlink(data / "gone", data / "VUDO.LCK"); },
       "The event file cannot be locked: DATA\\VUDO.LCK is a link: nothing was written"},
  };
  for (const StressShape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    if (shape.two_users && !second_user) {
      std::cout << "skipped: " << shape.what << ": " << why_no_second_user << "\n";
      continue;
    }
    fs::remove_all(Data());
    fs::create_directory(Data());
    std::string events;
    for (int i = 1; i <= 20; ++i) events += Named("keep" + std::to_string(i));
    for (int i = 1; i <= 25; ++i) events += Named("doomed" + std::to_string(i));
    for (int i = 1; i <= 25; ++i) events += Named("gone" + std::to_string(i));
    WriteBytes(StorePath(), events);
    if (shape.two_users) {
      // The members' group (nobody's own) may write DATA and the store; new files take it.
      fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      ASSERT_EQ(::chown(Data().c_str(), 0, 65534), 0);
      ASSERT_EQ(::chmod(Data().c_str(), 02775), 0);
      ASSERT_EQ(::chown(StorePath().c_str(), 0, 65534), 0);
      ASSERT_EQ(::chmod(StorePath().c_str(), 0664), 0);
    }
    shape.plant(Data());
    if (shape.two_users) {
      // The lock file's owner comes first, and mends its rights for the others.
      ASSERT_EQ(Driver("count").exit_code, 0);
    }
    // Root stands for a member of the group here; a run as root of what the group may write is
    // refused unless trusted.
    LoopingRuns runs(
        dir_, shape.two_users
                  ? std::vector<std::pair<std::string, std::string>>{{"CUEBATCH_TRUST_DATA", "1"}}
                  : std::vector<std::pair<std::string, std::string>>{});
    // Two sessions adding and two deleting, all at once; with two users, one of each is the
    // other user.
    std::vector<ChildRun> results(4);
    const char* commands[] = {"append-many one 40", "append-many two 40", "delete-many doomed 25",
                              "delete-many gone 25"};
    std::vector<std::thread> sessions;
    for (int i = 0; i < 4; ++i) {
      sessions.emplace_back([&, i] {
        ChildOptions options;
        options.directory = dir_;
        options.env = {DriverEnv(commands[i])};
        options.as_nobody = shape.two_users && i % 2 == 1;
        results[static_cast<std::size_t>(i)] = RunChild(DriverCommand(), options);
      });
    }
    for (std::thread& t : sessions) t.join();
    runs.Stop();
    EXPECT_EQ(runs.failed(), 0);
    EXPECT_GT(runs.ran(), 0);
    const std::vector<std::string> names = NamesIn(Store());
    if (*shape.refusal) {
      for (const ChildRun& r : results) {
        EXPECT_NE(r.output.find(shape.refusal), std::string::npos) << r.output;
      }
      EXPECT_EQ(Store(), events);
      continue;
    }
    for (const ChildRun& r : results) EXPECT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back("keep" + std::to_string(i));
    for (int i = 1; i <= 40; ++i) expected.push_back("one" + std::to_string(i));
    for (int i = 1; i <= 40; ++i) expected.push_back("two" + std::to_string(i));
    EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(Store().size(), expected.size() * 234);
    EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
    if (shape.two_users) {
      // Whoever deleted last, the store kept the members' group and rights.
      struct stat store {};
      ASSERT_EQ(::stat(StorePath().c_str(), &store), 0);
      EXPECT_EQ(store.st_mode & 07777, 0664u);
      EXPECT_EQ(store.st_gid, 65534u);
    }
  }
}

TEST_F(SharedProcessesTest, FilesPlantedInDataAreNeverWrittenThrough) {
  const fs::path elsewhere = dir_ / "private";
  fs::create_directory(elsewhere);
  WriteBytes(elsewhere / "secret", "mine\n");
  const struct {
    const char* what;
    std::function<void()> plant;
    std::vector<std::string> names_after;
  } cases[] = {
      {"the scratch file a link to someone's file",
       [&] { fs::create_symlink(elsewhere / "secret", Data() / "VUDO.TXT"); },
       {"e2", "e3"}},
      {"the scratch file a link to a missing file",
       [&] { fs::create_symlink(elsewhere / "authorized_keys", Data() / "VUDO.TXT"); },
       {"e2", "e3"}},
      {"a twin of the store in lower case",
       [&] { WriteBytes(Data() / "vudo.dat", Named("twin")); },
       {"e2", "e3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Data());
    fs::create_directory(Data());
    WriteBytes(StorePath(), Named("e1") + Named("e2") + Named("e3"));
    c.plant();
    const ChildRun deletion = Driver("compact 1");
    EXPECT_EQ(deletion.exit_code, 0) << deletion.output;
    EXPECT_EQ(NamesIn(Store()), c.names_after) << deletion.output;
    EXPECT_EQ(FileBytes(elsewhere / "secret"), "mine\n");
    EXPECT_FALSE(fs::exists(elsewhere / "authorized_keys"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "VUDO.TXT")));
  }
}

TEST_F(SharedProcessesTest, TheRepairNeverRenamesALinkIntoThePlaceOfTheStore) {
  const fs::path elsewhere = dir_ / "private";
  fs::create_directory(elsewhere);
  const std::string theirs = Named("planted");
  WriteBytes(elsewhere / "events", theirs);
  fs::create_symlink(elsewhere / "events", Data() / "VUDO.TXT");
  ChildOptions options;
  options.directory = dir_;
  const ChildRun run = RunChild({CUEBATCH_BINARY}, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(Data() / "VUDO.TXT"));
  EXPECT_FALSE(fs::is_symlink(StorePath()));
  EXPECT_EQ(FileBytes(elsewhere / "events"), theirs);
}

TEST_F(SharedProcessesTest, ADeletionThatDidNotHappenSaysSo) {
  const std::string events = Named("e1") + Named("e2");
  const struct {
    const char* what;
    std::string comspec;
  } cases[] = {
      {"a command processor that fails every command", "/bin/false"},
      {"a command processor that does nothing", "/bin/true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(StorePath(), events);
    ChildOptions options;
    options.directory = dir_;
    options.env = {DriverEnv("compact 1"), {"COMSPEC", c.comspec}};
    const ChildRun deletion = RunChild(DriverCommand(), options);
    EXPECT_NE(deletion.output.find("The event was not deleted: DATA\\VUDO.DAT could not be "
                                   "replaced"),
              std::string::npos)
        << deletion.output;
    EXPECT_EQ(Store(), events);
  }
  // One that did happen says nothing of the kind.
  const ChildRun done = Driver("compact 1");
  EXPECT_EQ(done.output.find("not deleted"), std::string::npos) << done.output;
  EXPECT_EQ(NamesIn(Store()), std::vector<std::string>{"e2"});
}

// A run reads its store from the first record to the last while no import can replace it: every
// run of a loop meanwhile runs one list whole, never a mixture, and after the last import the
// runs run the last list.
TEST_F(SharedProcessesTest, ImportsAgainstLoopingRunsNeverMixTwoLists) {
  WriteTick();
  // Each list starts with an event that marks the start of a run in the log.
  const auto list = [](const std::string& letter, int n) {
    std::string events = Named("start", "tick", "--");
    for (int i = 1; i <= n; ++i) {
      events += Named(letter + std::to_string(i), "tick", letter + std::to_string(i));
    }
    return events;
  };
  const std::string first = list("a", 5);
  const std::string second = list("b", 4);
  WriteBytes(dir_ / "first.tsv", TextOf(first));
  WriteBytes(dir_ / "second.tsv", TextOf(second));
  WriteBytes(StorePath(), first);
  LoopingRuns runs(dir_);
  for (int i = 0; i < 12; ++i) {
    const ChildRun import = Cuebatch({"--import", i % 2 == 0 ? "second.tsv" : "first.tsv"});
    EXPECT_EQ(import.exit_code, 0) << import.output;
  }
  runs.Stop();
  EXPECT_EQ(runs.failed(), 0);
  EXPECT_EQ(Store(), first);
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
  // What each run ran, from the log.
  const std::string log = FileBytes(dir_ / "log").value_or("");
  const std::vector<std::string> whole = {"A1\nA2\nA3\nA4\nA5\n", "B1\nB2\nB3\nB4\n"};
  int logged = 0;
  for (std::size_t at = log.find("--\n"); at != std::string::npos; ++logged) {
    const std::size_t next = log.find("--\n", at + 3);
    const std::string ran = log.substr(at + 3, next == std::string::npos ? next : next - at - 3);
    EXPECT_TRUE(ran == whole[0] || ran == whole[1]) << "run " << logged << " ran\n" << ran;
    at = next;
  }
  EXPECT_GT(logged, 0);
  EXPECT_EQ(logged, runs.ran());
  fs::remove(dir_ / "log");
  EXPECT_EQ(Cuebatch({}).exit_code, 0);
  EXPECT_EQ(FileBytes(dir_ / "log"), "--\n" + whole[0]);
}

// An import and a deletion from the command line wait for a run as a deletion on the Delete
// screen does, say so, and go on once the run has ended.
TEST_F(SharedProcessesTest, TheCommandLineWaitsForARunAndSaysSo) {
  std::string events;
  for (int i = 1; i <= 3; ++i) events += Named("e" + std::to_string(i));
  WriteBytes(dir_ / "two.tsv", TextOf(Named("new 1") + Named("new 2")));
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> names_after;
    const char* said;
  } cases[] = {
      {{"--delete", "1"}, {"e2", "e3"}, "Event 1, e1, deleted\n"},
      {{"--import", "two.tsv"}, {"new 1", "new 2"}, "2 events imported\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    WriteBytes(StorePath(), events);
    // A run of the events, as far as the lock file tells.
    HeldLock run(Data() / "VUDO.LCK", kRunLockOffset, /*exclusive=*/false);
    ASSERT_TRUE(run.locked());
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), CUEBATCH_BINARY);
    PipedChild command(argv, dir_);
    EXPECT_TRUE(command.WaitFor("Waiting for a run of the events to end...\n")) << command.output();
    EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e1", "e2", "e3"}));
    run.Release();
    EXPECT_EQ(command.Finish(), 0) << command.output();
    EXPECT_TRUE(command.output().ends_with(c.said)) << command.output();
    EXPECT_EQ(NamesIn(Store()), c.names_after);
  }
}

// A setup session open on an event while the command line imports a new list and deletes one of
// its events: the session's edit and deletion of what it shows are refused, and said so, and
// neither brings back nor changes an event of the new list.
TEST_F(SharedProcessesTest, AnOpenSessionNeitherLosesNorRevivesAcrossAnImportAndADeletion) {
  WriteBytes(StorePath(), Named("alpha") + Named("beta") + Named("gamma"));
  const std::string imported = Named("delta") + Named("epsilon");
  WriteBytes(dir_ / "new.tsv", TextOf(imported));
  PipedChild session({CUEBATCH_BINARY, "-C"}, dir_);
  // The lines without a terminal show each screen's status line: event 2 of 3 on the Edit screen.
  session.Type("e+");
  ASSERT_TRUE(session.WaitFor("2  Of #  3")) << session.output();

  const ChildRun import = Cuebatch({"--import", "new.tsv"});
  EXPECT_EQ(import.exit_code, 0) << import.output;
  session.Type("nrenamed\r");
  EXPECT_TRUE(
      session.WaitFor("Another session changed this event since it was shown: nothing was written"))
      << session.output();
  EXPECT_EQ(Store(), imported);

  session.Type("qd");
  ASSERT_TRUE(session.WaitFor("1  Of #  2")) << session.output();
  const ChildRun deletion = Cuebatch({"--delete", "1"});
  EXPECT_EQ(deletion.exit_code, 0) << deletion.output;
  EXPECT_EQ(deletion.output, "Event 1, delta, deleted\n");
  session.Type("dy");
  EXPECT_TRUE(
      session.WaitFor("The event was not deleted: another session changed it since it was shown"))
      << session.output();
  session.Type(" qq");
  EXPECT_EQ(session.Finish(), 0) << session.output();
  EXPECT_EQ(NamesIn(Store()), std::vector<std::string>{"epsilon"});
}

// A dry run whose output nobody takes (a pager left open) holds no lock meanwhile: a session that
// adds an event goes on at once.
TEST_F(SharedProcessesTest, ADryRunThatCannotWriteItsOutputHoldsUpNoWriter) {
  std::string events;
  for (int i = 1; i <= 5000; ++i) events += Named("e" + std::to_string(i));
  WriteBytes(StorePath(), events);
  // The lock file is there (a session has used DATA), so the dry run locks.
  ASSERT_EQ(Driver("count").exit_code, 0);
  ASSERT_TRUE(fs::exists(Data() / "VUDO.LCK"));
  const fs::path fifo = dir_ / "shown";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  PipedChild dry({"/bin/sh", "-c", "exec \"$0\" --dry-run > shown", CUEBATCH_BINARY}, dir_);
  // The dry run has filled the pipe and waits to write the rest.
  int queued = 0;
  for (int i = 0; i < 2000 && queued < 65536; ++i) {
    std::this_thread::sleep_for(10ms);
    ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
  }
  ASSERT_GE(queued, 65536) << "the dry run did not fill its pipe";
  const auto before = std::chrono::steady_clock::now();
  const ChildRun add = Driver("append");
  EXPECT_EQ(add.exit_code, 0) << add.output;
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << add.output;
  // Then the output is read: every event, as the store held them when the dry run read it.
  ::fcntl(reader, F_SETFL, 0);
  std::string shown;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(dry.Finish(), 0) << dry.output();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5000);
  EXPECT_EQ(shown.find("appended"), std::string::npos);
  EXPECT_EQ(NamesIn(Store()).back(), "appended");
}

}  // namespace
}  // namespace cuebatch::testing
