// The event file shared by real processes where the ordinary interleavings end: a lock file of an
// odd shape or replaced under its name, a run or a listing that waited behind a deletion, a
// store replaced by a tool that does not lock, a command processor whose REN copies, a deleter
// killed while its DEL runs, a group-shared DATA with two users, a store that is a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/host_files.h"
#include "robustness/fault_tools.h"
#include "support/held_lock.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

class SharedFileTest : public Scenario {
 protected:
  fs::path Data() const { return dir_ / "DATA"; }
  fs::path Lock() const { return Data() / "VUDO.LCK"; }
  std::string Store() const { return FileBytes(StorePath()).value_or(""); }
  void FreshData() const {
    std::error_code ignored;
    fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Data());
    fs::create_directory(Data());
  }
  ChildOptions Options(const std::string& driver_command = "", bool as_nobody = false) const {
    ChildOptions options;
    options.directory = dir_;
    if (!driver_command.empty()) options.env = {DriverEnv(driver_command)};
    options.as_nobody = as_nobody;
    return options;
  }
  ChildRun Driver(const std::string& command, bool as_nobody = false) const {
    return RunChild(DriverCommand(), Options(command, as_nobody));
  }
  // The store replaced as a deletion in another process replaces it: a new file renamed over it.
  void ReplaceStore(const std::string& bytes) const {
    WriteBytes(Data() / "fresh", bytes);
    fs::rename(Data() / "fresh", StorePath());
  }
  // A program for the events: it notes its first argument in dir/log.
  void WriteTick() const { WriteProgram(dir_ / "tick", "#!/bin/sh\necho \"$1\" >> log\n"); }
  std::string Log() const { return FileBytes(dir_ / "log").value_or(""); }
  // The test directory, reachable by the user nobody.
  void OpenToEveryone() const {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  }
  static bool CanUseNobody(std::string* why_not) {
    if (::geteuid() != 0) {
      *why_not = "a second user needs root";
      return false;
    }
    return !ProgramForEveryone(DriverCommand()[0], why_not).empty();
  }
};

std::string Refusal(std::string_view why) {
  return "The event file cannot be locked: DATA\\VUDO.LCK " + std::string(why) +
         ": nothing was written";
}

// strace makes every fcntl call on the lock file fail, as on a file system without locks.
std::vector<std::string> WithoutLocks(std::vector<std::string> argv, const fs::path& lock) {
  std::vector<std::string> command = {"/usr/bin/strace",
                                      "-f",
                                      "-qq",
                                      "-o",
                                      "/dev/null",
                                      "-P",
                                      lock.string(),
                                      "-e",
                                      "trace=fcntl",
                                      "-e",
                                      "inject=fcntl:error=ENOLCK:when=1+"};
  command.push_back("--");
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

TEST_F(SharedFileTest, WhereNoLockCanBeHadNothingIsWrittenAndTheLineSaysWhy) {
  std::string why_no_nobody;
  const bool nobody = CanUseNobody(&why_no_nobody);
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* why;
    bool as_nobody = false;
    bool without_locks = false;
  } cases[] = {
      {"the lock file a directory", [&] { fs::create_directory(Lock()); }, "is not a regular file"},
      {"the lock file a link to a file",
       [&] {
         WriteBytes(elsewhere / "target", "");
         fs::create_symlink(elsewhere / "target", Lock());
       },
       "is a link"},
      {"the lock file a dangling link", [&] { fs::create_symlink(elsewhere / "missing", Lock()); },
       "is a link"},
      {"the lock file a FIFO", [&] { ASSERT_EQ(::mkfifo(Lock().c_str(), 0666), 0); },
       "is not a regular file"},
      {"a lock file another member made without group or other write",
       [&] {
         WriteBytes(Lock(), "");
         fs::permissions(Lock(), fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
         fs::permissions(Data(), fs::perms::all);
         fs::permissions(StorePath(), fs::perms::all);
       },
       "is not writable for this user", true},
      {"a file system that refuses locks", [] {}, "is on a file system that refuses locks", false,
       true},
  };
  OpenToEveryone();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && !nobody) {
      std::cout << "skipped: " << c.what << ": " << why_no_nobody << "\n";
      continue;
    }
    if (c.without_locks && !StraceWorks()) {
      std::cout << "skipped: " << c.what << ": strace cannot inject faults here\n";
      continue;
    }
    FreshData();
    const std::string events = Named("e1") + Named("e2");
    WriteBytes(StorePath(), events);
    c.plant();
    for (const char* command : {"append", "rename-first changed", "compact 1"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> argv = DriverCommand();
      ChildOptions options = Options(command, c.as_nobody);
      if (c.without_locks) {
        argv = WithoutLocks(argv, Lock());
        options.env.push_back(NoLeakCheckEnv());
      }
      const ChildRun run = RunChild(argv, options);
      EXPECT_NE(run.output.find(Refusal(c.why)), std::string::npos) << run.output;
      EXPECT_EQ(Store(), events);
      EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
    }
    // Reading goes on: a run of the events, and a count.
    ChildOptions reading = Options("count", c.as_nobody);
    std::vector<std::string> argv = DriverCommand();
    if (c.without_locks) {
      argv = WithoutLocks(argv, Lock());
      reading.env.push_back(NoLeakCheckEnv());
    }
    const ChildRun count = RunChild(argv, reading);
    EXPECT_EQ(count.exit_code, 0) << count.output;
    EXPECT_NE(count.output.find("count 2"), std::string::npos) << count.output;
    EXPECT_FALSE(fs::exists(elsewhere / "missing"));
  }
}

TEST_F(SharedFileTest, TheLockFileIsTheOneOfItsExactNameWithTheRightsOfData) {
  if (::geteuid() != 0) GTEST_SKIP() << "the group of DATA is set by root";
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a lower-case twin where no VUDO.LCK exists",
       [&] { WriteBytes(Data() / "vudo.lck", "twin"); }},
      {"a lock file made 0644 by its owner before DATA was shared",
       [&] {
         WriteBytes(Lock(), "");
         fs::permissions(Lock(), fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    // A group-shared DATA: the group nogroup may write, new files take that group.
    ASSERT_EQ(::chown(Data().c_str(), 0, kNogroup), 0);
    ASSERT_EQ(::chmod(Data().c_str(), 02775), 0);
    WriteBytes(StorePath(), Named("e1"));
    c.plant();
    const ChildRun run = Driver("append");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e1", "appended"}));
    struct stat lock {};
    ASSERT_EQ(::lstat(Lock().c_str(), &lock), 0);
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 0777, 0664u);
    EXPECT_EQ(lock.st_gid, kNogroup);
    if (fs::exists(Data() / "vudo.lck")) {
      EXPECT_EQ(FileBytes(Data() / "vudo.lck"), "twin");
    }
    // The one under the exact name is the one locked: held elsewhere, it keeps an add waiting.
    HeldLock writer(Lock(), 0, true);
    ASSERT_TRUE(writer.locked());
    PipedChild add(DriverCommand(), dir_, {DriverEnv("append")});
    EXPECT_TRUE(add.WaitFor("Waiting for another Cuebatch to finish writing the event file"))
        << add.output();
    EXPECT_EQ(NamesIn(Store()).size(), 2u);
    writer.Release();
    EXPECT_EQ(add.Finish(), 0) << add.output();
    EXPECT_EQ(NamesIn(Store()).size(), 3u);
  }
}

TEST_F(SharedFileTest, ALockFileReplacedUnderASessionIsFollowed) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> replace;
  } cases[] = {
      {"removed", [](const fs::path& lock) { fs::remove(lock); }},
      {"renamed over",
       [](const fs::path& lock) {
         WriteBytes(lock.parent_path() / "other", "");
         fs::rename(lock.parent_path() / "other", lock);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    WriteBytes(StorePath(), Named("e1"));
    PipedChild session({CUEBATCH_BINARY, "-C"}, dir_);
    session.Type("anmine\rpC:.\rftrue\r");
    ASSERT_TRUE(session.WaitFor("true")) << session.output();
    ASSERT_TRUE(fs::exists(Lock()));
    c.replace(Lock());
    HeldLock writer(Lock(), 0, true);
    ASSERT_TRUE(writer.locked());
    session.Type("q");
    EXPECT_TRUE(session.WaitFor("Waiting for another Cuebatch to finish writing the event file"))
        << session.output();
    EXPECT_EQ(NamesIn(Store()), std::vector<std::string>{"e1"});
    writer.Release();
    session.Type("q");
    EXPECT_EQ(session.Finish(), 0) << session.output();
    EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e1", "mine"}));
  }
}

TEST_F(SharedFileTest, ARunRunsTheStoreUnderItsNameOnceItHoldsItsLock) {
  WriteTick();
  WriteProgram(dir_ / "swap", "#!/bin/sh\necho \"$1\" >> log\nmv next DATA/VUDO.DAT\n");
  const std::string without_2 = Named("e1", "tick", "1") + Named("e3", "tick", "3");
  const struct {
    const char* what;
    std::string store;
    bool behind_a_deletion;
    std::string log;
  } cases[] = {
      // The store is replaced while the run waits for a deletion holding the run lock.
      {"a run that waited behind a deletion",
       Named("e1", "tick", "1") + Named("e2", "tick", "2") + Named("e3", "tick", "3"), true,
       "X\n3\n"},
      // Event 1's program puts a store without event 2 in place, as a tool that does not lock.
      {"a store replaced by a tool that does not lock",
       Named("e1", "swap", "1") + Named("e2", "tick", "2") + Named("e3", "tick", "3"), false,
       "1\n3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    fs::remove(dir_ / "log");
    WriteBytes(StorePath(), c.store);
    WriteBytes(dir_ / "next", without_2);
    std::string output;
    if (c.behind_a_deletion) {
      HeldLock deletion(Lock(), 1, true);
      ASSERT_TRUE(deletion.locked());
      PipedChild run({CUEBATCH_BINARY}, dir_);
      ASSERT_TRUE(run.WaitFor("Waiting for a deletion of an event to finish")) << run.output();
      // The deletion's outcome: event 1 gone, event 3 changed.
      ReplaceStore(Named("e2", "tick", "X") + Named("e3", "tick", "3"));
      deletion.Release();
      EXPECT_EQ(run.Finish(), 0) << run.output();
    } else {
      const ChildRun run = RunChild({CUEBATCH_BINARY}, Options());
      EXPECT_EQ(run.exit_code, 0) << run.output;
    }
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(SharedFileTest, TheTestScreenRunsOnlyTheEventTheFileStillHolds) {
  WriteTick();
  const struct {
    const char* what;
    const char* other;  // the other session, as the store driver
  } cases[] = {
      {"changed by another session", "rename-first renamed"},
      {"deleted by another session", "compact 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    fs::remove(dir_ / "log");
    WriteBytes(StorePath(), Named("e1", "tick", "1") + Named("e2", "tick", "2"));
    PipedChild test({CUEBATCH_BINARY, "-T"}, dir_);
    ASSERT_TRUE(test.WaitFor("E1")) << test.output();
    const ChildRun other = Driver(c.other);
    ASSERT_EQ(other.exit_code, 0) << other.output;
    test.Type("t");
    EXPECT_TRUE(
        test.WaitFor("Another session changed this event since it was shown: nothing was run"))
        << test.output();
    test.Type("qq");
    EXPECT_EQ(test.Finish(), 0) << test.output();
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(SharedFileTest, PrintAllIsOneReadingOfTheStoreAfterADeletion) {
  std::string six;
  for (int i = 1; i <= 6; ++i) six += Named("e" + std::to_string(i));
  WriteBytes(StorePath(), six);
  const fs::path listing = dir_ / "listing.txt";
  HeldLock deletion(Lock(), 1, true);
  ASSERT_TRUE(deletion.locked());
  PipedChild session({CUEBATCH_BINARY, "-C"}, dir_, {{"CUEBATCH_PRINTER", listing.string()}});
  session.Type("pp");
  ASSERT_TRUE(session.WaitFor("Waiting for a deletion of an event to finish")) << session.output();
  ReplaceStore(Named("e2") + Named("e4") + Named("e6"));
  deletion.Release();
  session.Type("qq");
  EXPECT_EQ(session.Finish(), 0) << session.output();
  const std::string printed = FileBytes(listing).value_or("");
  for (const char* line : {"#  1  Of  3 ", "#  2  Of  3 ", "#  3  Of  3 "}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  }
  EXPECT_EQ(printed.find("#  4 "), std::string::npos) << printed;
  EXPECT_EQ(printed.find("E1"), std::string::npos) << printed;
  EXPECT_NE(printed.find("E6"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\0'), std::string::npos);
}

TEST_F(SharedFileTest, ADeletionIsToldFromWhatTheStoreHoldsAndLeavesNoStaleScratchFile) {
  const std::string events = Named("e1") + Named("e2") + Named("e3");
  const std::string after = Named("e1") + Named("e3");
  WriteProgram(dir_ / "copying-ren",
               "#!/bin/sh\nset -- $2\ncase \"$1\" in\n"
               "  DEL) rm -f -- \"$2\" ;;\n"
               "  REN) cp -- \"$2\" \"$3\" && rm -f -- \"$2\" ;;\n"
               "esac\n");
  const struct {
    const char* what;
    std::string comspec;  // "" for the built-in processor
    bool killed_while_copying;
    bool deleted;
    const char* line;  // said on the screen, or "" for nothing
  } cases[] = {
      {"a REN that copies, then removes", (dir_ / "copying-ren").string(), false, true, ""},
      {"a DEL that is refused", "/bin/false", false, false,
       "The event was not deleted: DATA\\VUDO.DAT could not be replaced"},
      {"a deleter killed while it copies", "", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.killed_while_copying && !StraceWorks()) {
      std::cout << "skipped: " << c.what << ": strace cannot inject faults here\n";
      continue;
    }
    FreshData();
    WriteBytes(StorePath(), events);
    ChildOptions options = Options("compact 2");
    if (!c.comspec.empty()) options.env.emplace_back("COMSPEC", c.comspec);
    ChildRun run;
    if (c.killed_while_copying) {
      // Killed after the first of the two ranges was copied.
      run = RunWithFault(DriverCommand(), options, "copy_file_range", "signal=KILL", 2).run;
    } else {
      run = RunChild(DriverCommand(), options);
    }
    EXPECT_EQ(Store(), c.deleted ? after : events) << run.output;
    if (*c.line) {
      EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("not deleted"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "VUDO.TXT"))) << run.output;
    if (c.deleted) continue;
    // The store lost later by some other mishap: no stale or partial copy is taken for it.
    fs::remove(StorePath());
    const ChildRun next = RunChild({CUEBATCH_BINARY, "-H"}, Options());
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(Store(), "");
  }
}

TEST_F(SharedFileTest, ADeletersCommandsKeepTheStoreLockedAfterTheDeleterIsKilled) {
  // A command processor whose DEL takes a while, so that the deleter can be killed meanwhile.
  WriteProgram(dir_ / "slow-del",
               "#!/bin/sh\nset -- $2\ncase \"$1\" in\n"
               "  DEL) touch ../del-started; sleep 1; rm -f -- \"$2\" ;;\n"
               "  REN) mv -n -- \"$2\" \"$3\" ;;\n"
               "esac\n");
  WriteBytes(StorePath(), Named("e1") + Named("e2") + Named("e3"));
  PipedChild deleter(DriverCommand(), dir_,
                     {DriverEnv("compact 1"), {"COMSPEC", (dir_ / "slow-del").string()}});
  for (int i = 0; i < 1000 && !fs::exists(dir_ / "del-started"); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(fs::exists(dir_ / "del-started")) << deleter.output();
  deleter.Signal(SIGKILL);
  // Another session adds while the orphaned DEL has still to run.
  const ChildRun add = Driver("append");
  EXPECT_EQ(add.exit_code, 0) << add.output;
  const ChildRun next = RunChild({CUEBATCH_BINARY, "-H"}, Options());
  EXPECT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3", "appended"}));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
}

TEST_F(SharedFileTest, ADeletionKeepsTheStoresRightsAndGroupOrIsNotMade) {
  std::string why_not;
  if (!CanUseNobody(&why_not)) GTEST_SKIP() << why_not;
  OpenToEveryone();
  const mode_t umask_before = ::umask(022);
  const struct {
    const char* what;
    gid_t data_group;
    mode_t data_mode;
    gid_t store_group;
    mode_t store_mode;
    bool deleter_nobody;
    bool deleted;
  } cases[] = {
      // The members' group may write DATA and the store; root deletes with umask 022.
      {"a group-shared DATA", kNogroup, 02775, kNogroup, 0664, false, true},
      {"a store of another group than DATA", 0, 0775, kNogroup, 0664, false, true},
      // nobody belongs to no group but its own: the store's group cannot be kept.
      {"a deleter outside the store's group", 0, 0777, 0, 0666, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    const std::string events = Named("e1") + Named("e2");
    WriteBytes(StorePath(), events);
    ASSERT_EQ(::chown(Data().c_str(), 0, c.data_group), 0);
    ASSERT_EQ(::chmod(Data().c_str(), c.data_mode), 0);
    ASSERT_EQ(::chown(StorePath().c_str(), 0, c.store_group), 0);
    ASSERT_EQ(::chmod(StorePath().c_str(), c.store_mode), 0);
    const ChildRun deletion = Driver("compact 1", c.deleter_nobody);
    struct stat store {};
    ASSERT_EQ(::stat(StorePath().c_str(), &store), 0);
    EXPECT_EQ(store.st_mode & 07777, c.store_mode) << deletion.output;
    EXPECT_EQ(store.st_gid, c.store_group);
    if (!c.deleted) {
      EXPECT_NE(deletion.output.find("The event was not deleted: the group and rights of "
                                     "DATA\\VUDO.DAT could not be kept"),
                std::string::npos)
          << deletion.output;
      EXPECT_EQ(Store(), events);
      EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
      EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW"));
      continue;
    }
    EXPECT_EQ(NamesIn(Store()), std::vector<std::string>{"e2"}) << deletion.output;
    if (c.data_group == kNogroup) {
      // Another member of the group goes on writing the store.
      const ChildRun add = Driver("append", true);
      EXPECT_EQ(add.exit_code, 0) << add.output;
      EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "appended"}));
    }
  }
  ::umask(umask_before);
}

TEST_F(SharedFileTest, AReaderComingAfterAWaitingWriterWaitsBehindIt) {
  WriteBytes(StorePath(), Named("e1") + Named("e2"));
  PipedChild viewer({CUEBATCH_BINARY, "-C"}, dir_);
  viewer.Type("v");
  ASSERT_TRUE(viewer.WaitFor("E1")) << viewer.output();
  // A reader holds the store; a writer comes and waits for it.
  HeldLock reader(Lock(), 0, false);
  ASSERT_TRUE(reader.locked());
  PipedChild writer(DriverCommand(), dir_, {DriverEnv("append")});
  ASSERT_TRUE(writer.WaitFor("Waiting for another Cuebatch")) << writer.output();
  // The viewer's next read comes after the writer: it waits, and then sees the new event.
  viewer.Type("+");
  EXPECT_TRUE(viewer.WaitFor("Waiting for another Cuebatch to finish writing the event file"))
      << viewer.output();
  reader.Release();
  EXPECT_EQ(writer.Finish(), 0) << writer.output();
  EXPECT_TRUE(viewer.WaitFor("2  Of #  2")) << viewer.output();
  viewer.Type("qq");
  EXPECT_EQ(viewer.Finish(), 0) << viewer.output();
}

TEST_F(SharedFileTest, AddsToAFullStoreSaySoAndLoseNothingElse) {
  std::string store(32766u * 234u, '\0');
  WriteBytes(StorePath(), store);
  ChildRun results[2];
  std::thread a([&] { results[0] = Driver("append"); });
  std::thread b([&] { results[1] = Driver("append"); });
  a.join();
  b.join();
  int added = 0;
  for (const ChildRun& r : results) {
    if (r.exit_code == 0) {
      ++added;
    } else {
      EXPECT_NE(r.output.find("The event file is full: 32767 events"), std::string::npos)
          << r.output;
    }
  }
  EXPECT_EQ(added, 1);
  EXPECT_EQ(fs::file_size(StorePath()), 32767u * 234u);
}

TEST_F(SharedFileTest, AStoreThatIsALinkIsFollowedOnlyWhereNobodyElseCouldHavePlantedIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root";
  const fs::path kept = dir_ / "dotfiles";
  const struct {
    const char* what;
    uid_t link_owner;
    mode_t data_mode;
    bool followed;
  } cases[] = {
      {"the user's own link", 0, 0777, true},
      {"another user's link in a DATA nobody else may write", kNobody, 0755, true},
      {"another user's link in a DATA everyone may write", kNobody, 0777, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshData();
    fs::remove_all(kept);
    fs::create_directory(kept);
    const std::string events = Named("e1") + Named("e2");
    WriteBytes(kept / "events.dat", events);
    fs::create_symlink(kept / "events.dat", StorePath());
    ASSERT_EQ(::lchown(StorePath().c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chmod(Data().c_str(), c.data_mode), 0);
    const ChildRun help = RunChild({CUEBATCH_BINARY, "-H"}, Options());
    if (!c.followed) {
      EXPECT_NE(help.exit_code, 0);
      EXPECT_NE(help.output.find("DATA\\VUDO.DAT is a link another user may have planted: it is "
                                 "not followed"),
                std::string::npos)
          << help.output;
      EXPECT_EQ(Driver("append").exit_code, help.exit_code);
      EXPECT_EQ(FileBytes(kept / "events.dat"), events);
      continue;
    }
    EXPECT_EQ(help.exit_code, 0) << help.output;
    EXPECT_EQ(Driver("append").exit_code, 0);
    const ChildRun deletion = Driver("compact 1");
    EXPECT_EQ(deletion.exit_code, 0) << deletion.output;
    // The link stays, and the file it leads to holds the events.
    EXPECT_TRUE(fs::is_symlink(StorePath()));
    EXPECT_EQ(NamesIn(FileBytes(kept / "events.dat").value_or("")),
              (std::vector<std::string>{"e2", "appended"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace cuebatch::testing
