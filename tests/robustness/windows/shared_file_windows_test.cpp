// The shared event file on Windows where the ordinary interleavings end: a lock file that cannot
// be locked for writing, a store with an access list of its own or the read-only attribute, and
// deletions that did not happen, each leaving no scratch file that a later start could take for
// the events.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "robustness/windows/shared_data_fixture.h"
#include "store/store_lock.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

std::string Refusal(std::string_view why) {
  return "The event file cannot be locked: DATA\\VUDO.LCK " + std::string(why) +
         ": nothing was written";
}

void SetAttribute(const fs::path& path, DWORD attribute) {
  const DWORD now = GetFileAttributesW(path.wstring().c_str());
  ASSERT_NE(now, INVALID_FILE_ATTRIBUTES) << path.string();
  ASSERT_NE(SetFileAttributesW(path.wstring().c_str(), now | attribute), 0) << path.string();
}

bool HasAttribute(const fs::path& path, DWORD attribute) {
  const DWORD now = GetFileAttributesW(path.wstring().c_str());
  return now != INVALID_FILE_ATTRIBUTES && (now & attribute) != 0;
}

// The access list of a file as Windows writes it down (SDDL), or why it could not be read.
std::string AccessListOf(const fs::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got =
      GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return "error " + std::to_string(got);
  LPWSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::string sddl;
  for (const wchar_t* c = text; c != nullptr && *c != L'\0'; ++c) sddl += static_cast<char>(*c);
  LocalFree(text);
  LocalFree(descriptor);
  return sddl;
}

// Gives a file the access list of an SDDL text, protected from what its directory hands down.
void SetAccessList(const fs::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_NE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                                 nullptr),
            0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::wstring name = path.wstring();
  const DWORD set = SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
}

class SharedFileWindowsTest : public SharedDataTest {};

// A lock file no write lock can be had on, and who tries to write through it.
enum class LockFileShape {
  kDirectory,     // a directory stands under its name
  kCannotBeMade,  // it is missing, and DATA takes no new file (made immutable under wine)
};

struct Unlockable {
  const char* name;
  LockFileShape shape;
  const char* why;
  Side side;
};

void PrintTo(const Unlockable& c, std::ostream* out) {
  *out << c.name;
}

class NoLock : public SharedFileWindowsTest, public ::testing::WithParamInterface<Unlockable> {
 protected:
  void TearDown() override {
    if (immutable_) Linux({"/usr/bin/chattr", "-i", LinuxPath(Data())});
    SharedFileWindowsTest::TearDown();
  }
  bool immutable_ = false;
};

TEST_P(NoLock, NothingIsWrittenAndTheLineSaysWhy) {
  const Unlockable& c = GetParam();
  std::string why_not;
  const bool linux_beside = LinuxBeside(&why_not);
  if ((c.side == Side::kLinux || c.shape == LockFileShape::kCannotBeMade) && !linux_beside) {
    GTEST_SKIP() << why_not;
  }
  const std::string events = Named("e1") + Named("e2");
  WriteBytes(StorePath(), events);
  if (c.shape == LockFileShape::kDirectory) {
    fs::create_directory(Lock());
  } else {
    // Not even root makes a file in an immutable directory; the store in it stays writable.
    const ChildRun made = Linux({"/usr/bin/chattr", "+i", LinuxPath(Data())});
    if (made.exit_code != 0) GTEST_SKIP() << "DATA cannot be made immutable here: " << made.output;
    immutable_ = true;
  }
  for (const char* command : {"append", "rename-first changed", "compact 1"}) {
    SCOPED_TRACE(command);
    const ChildRun run = Driver(c.side, command);
    EXPECT_NE(run.output.find(Refusal(c.why)), std::string::npos) << run.output;
    EXPECT_EQ(Store(), events);
    EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
    EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW"));
  }
  // Reading goes on: a count, and a run of the events.
  const ChildRun count = Driver(c.side, "count");
  EXPECT_EQ(count.exit_code, 0) << count.output;
  EXPECT_NE(count.output.find("count 2"), std::string::npos) << count.output;
  const ChildRun run = Cuebatch(c.side, {});
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    LockFiles, NoLock,
    ::testing::Values(Unlockable{"ADirectory", LockFileShape::kDirectory, "is not a regular file",
                                 Side::kWindows},
                      Unlockable{"ADirectoryToLinux", LockFileShape::kDirectory,
                                 "is not a regular file", Side::kLinux},
                      Unlockable{"MissingAndCannotBeMade", LockFileShape::kCannotBeMade,
                                 "cannot be made", Side::kWindows},
                      Unlockable{"MissingAndCannotBeMadeToLinux", LockFileShape::kCannotBeMade,
                                 "cannot be made", Side::kLinux}),
    [](const ::testing::TestParamInfo<Unlockable>& param) {
      return std::string(param.param.name);
    });

TEST_F(SharedFileWindowsTest, ADeletionKeepsTheStoresAccessList) {
  // Everyone may read and write it, as a store shared by the users of one machine is; under
  // wine, whose access lists are the Unix mode, it is 0766 where a new file is 0644.
  WriteBytes(StorePath(), Named("e1") + Named("e2"));
  SetAccessList(StorePath(), L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)(A;;FRFW;;;WD)");
  const std::string before = AccessListOf(StorePath());
  // Under wine the Linux side sees the mode itself.
  std::string why_not;
  const bool linux_beside = LinuxBeside(&why_not);
  const auto mode = [&] { return Linux({"/usr/bin/stat", "-c", "%a", "DATA/VUDO.DAT"}).output; };
  const std::string mode_before = linux_beside ? mode() : "";
  const ChildRun deletion = Driver(Side::kWindows, "compact 1");
  EXPECT_EQ(deletion.exit_code, 0) << deletion.output;
  EXPECT_EQ(NamesIn(Store()), std::vector<std::string>{"e2"}) << deletion.output;
  EXPECT_EQ(AccessListOf(StorePath()), before);
  if (linux_beside) {
    EXPECT_EQ(mode(), mode_before);
  }
  // An add by another process lands in the new store.
  const ChildRun add = Driver(Side::kWindows, "append");
  EXPECT_EQ(add.exit_code, 0) << add.output;
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "appended"}));
}

TEST_F(SharedFileWindowsTest, AReadOnlyStoreIsNotDeletedFromAndStaysReadOnly) {
  const std::string events = Named("e1") + Named("e2");
  WriteBytes(StorePath(), events);
  SetAttribute(StorePath(), FILE_ATTRIBUTE_READONLY);
  const ChildRun deletion = Driver(Side::kWindows, "compact 1");
  EXPECT_NE(deletion.output.find("The event was not deleted"), std::string::npos)
      << deletion.output;
  EXPECT_EQ(Store(), events);
  EXPECT_TRUE(HasAttribute(StorePath(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW"));
  SetFileAttributesW(StorePath().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A Windows lock in the way of a Linux one: the Linux run holds its lock for as long as its
// event's program lingers, and a Windows deletion with nobody at the keyboard gives up.
TEST_F(SharedFileWindowsTest, AWaitForALinuxRunGivesUpAfterThirtySecondsAndChangesNothing) {
  std::string why_not;
  if (!LinuxBeside(&why_not)) GTEST_SKIP() << why_not;
  WriteBytes(dir_ / "linger",
             "#!/bin/sh\ntouch started\nwhile [ ! -e go-on ]; do sleep 0.05; done\n");
  const ChildRun made = Linux({"/bin/chmod", "+x", "linger"});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string events = Named("e1", "linger") + Named("e2");
  WriteBytes(StorePath(), events);
  const std::unique_ptr<Started> run = Start(Side::kLinux, {});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "started"); }));
  const ChildRun deletion = Driver(Side::kWindows, "compact 1");
  WriteBytes(dir_ / "go-on", "");
  EXPECT_EQ(run->Finish().exit_code, 0);
  EXPECT_EQ(deletion.exit_code, kGaveUpWaitingExitCode) << deletion.output;
  EXPECT_NE(deletion.output.find("Gave up after 30 seconds of waiting for a run of the events to "
                                 "end: nothing was changed"),
            std::string::npos)
      << deletion.output;
  EXPECT_EQ(Store(), events);
  EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW"));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
}

// A deletion whose swap did not happen, or happened another way: told from what the store then
// holds, and no copy of the events left for a later start to take for them.
struct Swap {
  const char* name;
  const char* processor;  // the tests' command processor's mode; "" for cmd.exe
  bool session_holds_store;
  bool deleted;
  const char* line;  // said by the deleter, or "" for nothing
};

void PrintTo(const Swap& c, std::ostream* out) {
  *out << c.name;
}

class Swaps : public SharedFileWindowsTest, public ::testing::WithParamInterface<Swap> {};

TEST_P(Swaps, AreToldFromWhatTheStoreHoldsAndLeaveNoStaleScratchFile) {
  const Swap& c = GetParam();
  const std::string events = Named("e1") + Named("e2") + Named("e3");
  WriteBytes(StorePath(), events);
  std::unique_ptr<PipedChild> session;
  if (c.session_holds_store) {
    session = std::make_unique<PipedChild>(std::vector<std::string>{CUEBATCH_BINARY, "-C"}, dir_);
    ASSERT_TRUE(session->WaitFor("Please Enter Selection :")) << session->output();
  }
  const ChildRun deletion = Driver(
      Side::kWindows, "compact 2",
      *c.processor ? Processor(c.processor) : std::vector<std::pair<std::string, std::string>>{});
  if (session) {
    session->Type("q");
    EXPECT_EQ(session->Finish(), 0) << session->output();
  }
  EXPECT_EQ(Store(), c.deleted ? Named("e1") + Named("e3") : events) << deletion.output;
  if (*c.line) {
    EXPECT_NE(deletion.output.find(c.line), std::string::npos) << deletion.output;
  } else {
    EXPECT_EQ(deletion.output.find("not deleted"), std::string::npos) << deletion.output;
  }
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT")) << deletion.output;
  EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW")) << deletion.output;
  if (c.deleted) return;
  // The store lost later by some other mishap: no stale copy is taken for it.
  fs::remove(StorePath());
  const ChildRun next = Cuebatch(Side::kWindows, {"-H"});
  EXPECT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(Store(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Deletions, Swaps,
    ::testing::Values(Swap{"ThroughCmd", "", false, true, ""},
                      Swap{"ARenThatCopies", "copying-ren", false, true, ""},
                      Swap{"ADelThatFails", "fail", false, false,
                           "The event was not deleted: DATA\\VUDO.DAT could not be replaced"},
                      Swap{"ACommandProcessorThatDoesNothing", "nothing", false, false,
                           "The event was not deleted: DATA\\VUDO.DAT could not be replaced"},
                      Swap{"WhileASessionHasTheStoreOpen", "", true, false,
                           "The event was not deleted: DATA\\VUDO.DAT could not be replaced"}),
    [](const ::testing::TestParamInfo<Swap>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cuebatch::testing
