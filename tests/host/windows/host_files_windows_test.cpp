// The host-file seam on Windows: binary files, identities, durable renames, locks between handles,
// and the way back to a working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/host_files.h"
#include "platform/files/dos_files.h"
#include "support/process.h"
#include "support/scratch.h"

namespace cuebatch {
namespace {

namespace fs = std::filesystem;

class HostFilesWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeScratchDirectory("cuebatch-hostfiles");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::current_path(dir_.parent_path(), ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(HostFilesWindowsTest, BytesGoAndComeExactlyAtAnyOffset) {
  const HostOpened opened = HostOpenFile(Path("VUDO.DAT"), true);
  ASSERT_NE(opened.file, kNoHostFile);
  EXPECT_EQ(opened.access, HostAccess::kReadWrite);
  const std::string bytes("a\r\nb\n\x1a\0z", 8);
  std::size_t done = 0;
  ASSERT_EQ(
      HostWriteAt(opened.file, 0,
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  &done),
      FileError::kNone);
  // Lengths and offsets are 64 bits wide; what was never written reads as zeros.
  const std::int64_t far = (std::int64_t{1} << 32) + 10;
  ASSERT_EQ(HostResize(opened.file, far), FileError::kNone);
  EXPECT_EQ(HostInfo(opened.file).size, far);
  std::uint8_t tail[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(HostReadAt(opened.file, far - 3, tail, &done), FileError::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), done), std::string(3, '\0'));
  std::uint8_t back[8] = {};
  ASSERT_EQ(HostReadAt(opened.file, 0, back, &done), FileError::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), done), bytes);
  EXPECT_EQ(HostResize(opened.file, 8), FileError::kNone);
  EXPECT_EQ(HostSync(opened.file), FileError::kNone);
  HostClose(opened.file);
  EXPECT_EQ(testing::ReadBytes(dir_ / "VUDO.DAT"), bytes);
}

TEST_F(HostFilesWindowsTest, IdentityTellsEntriesApartAndNamesOfOneEntryAlike) {
  std::ofstream(dir_ / "ONE.DAT") << "1";
  std::ofstream(dir_ / "TWO.DAT") << "2";
  fs::create_directory(dir_ / "DATA");
  const FileIdentity one = HostPathInfo(Path("ONE.DAT"), true).identity;
  EXPECT_TRUE(one.exists);
  EXPECT_EQ(HostPathInfo(Path("one.dat"), true).identity, one);  // the same file
  EXPECT_FALSE(HostPathInfo(Path("TWO.DAT"), true).identity == one);
  EXPECT_FALSE(HostPathInfo(Path("DATA"), true).identity == one);
  EXPECT_TRUE(HostPathInfo(Path("DATA"), true).directory);
  EXPECT_FALSE(HostPathInfo(Path("MISSING"), true).identity.exists);
  const HostOpened opened = HostOpenFile(Path("ONE.DAT"), true);
  EXPECT_EQ(HostInfo(opened.file).identity, one);
  HostClose(opened.file);
  // A directory is no file for records.
  EXPECT_EQ(HostOpenFile(Path("DATA"), true).error, FileError::kNotRegular);
  EXPECT_EQ(HostCreateNewFile(Path("ONE.DAT")).error, FileError::kExists);
}

// A file renamed while it is open is still the entry its new name leads to (a deletion's
// scratch file is renamed open, then told from the store by its identity). Under wine, a handle
// of a file renamed by its name tells volume serial 0.
TEST_F(HostFilesWindowsTest, AFileRenamedWhileOpenKeepsItsIdentity) {
  const HostOpened opened = HostCreateNewFile(Path("VUDO.$$$"));
  ASSERT_NE(opened.file, kNoHostFile);
  const FileIdentity before = HostInfo(opened.file).identity;
  ASSERT_EQ(HostRename(Path("VUDO.$$$"), Path("VUDO.TXT"), false), FileError::kNone);
  EXPECT_EQ(HostInfo(opened.file).identity, before);
  EXPECT_EQ(HostInfo(opened.file).identity, HostPathInfo(Path("VUDO.TXT"), false).identity);
  HostClose(opened.file);
  EXPECT_EQ(HostRemove(Path("VUDO.TXT")), FileError::kNone);
}

// Another process could delete it, but not make its name free until it is closed: a DEL of a
// store that another session holds must fail, not leave a doomed file under the store's name.
TEST_F(HostFilesWindowsTest, AFileOpenedByNameCannotBeDeletedOrRenamedUntilItIsClosed) {
  std::ofstream(dir_ / "VUDO.DAT") << "x";
  const HostOpened opened = HostOpenFile(Path("VUDO.DAT"), false);
  ASSERT_NE(opened.file, kNoHostFile);
  EXPECT_EQ(HostRemove(Path("VUDO.DAT")), FileError::kNoAccess);
  EXPECT_EQ(HostRename(Path("VUDO.DAT"), Path("VUDO.TXT"), false), FileError::kNoAccess);
  EXPECT_EQ(HostInfo(opened.file).identity, HostPathInfo(Path("VUDO.DAT"), false).identity);
  HostClose(opened.file);
  EXPECT_EQ(HostRemove(Path("VUDO.DAT")), FileError::kNone);
  EXPECT_FALSE(fs::exists(dir_ / "VUDO.DAT"));
}

TEST_F(HostFilesWindowsTest, RenamesReplaceOnlyWhenAskedTo) {
  std::ofstream(dir_ / "VUDO.TXT") << "new";
  std::ofstream(dir_ / "VUDO.DAT") << "old";
  EXPECT_EQ(HostRename(Path("VUDO.TXT"), Path("VUDO.DAT"), false), FileError::kExists);
  EXPECT_EQ(testing::ReadBytes(dir_ / "VUDO.DAT"), "old");
  EXPECT_EQ(HostRename(Path("VUDO.TXT"), Path("VUDO.DAT"), true), FileError::kNone);
  EXPECT_EQ(testing::ReadBytes(dir_ / "VUDO.DAT"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "VUDO.TXT"));
  EXPECT_EQ(HostRename(Path("VUDO.TXT"), Path("X.DAT"), true), FileError::kNotFound);
  EXPECT_EQ(HostRemove(Path("VUDO.DAT")), FileError::kNone);
  EXPECT_EQ(HostRemove(Path("VUDO.DAT")), FileError::kNotFound);
}

TEST_F(HostFilesWindowsTest, LocksOfOneHandleKeepOthersOutUntilReleased) {
  const HostOpened a = HostOpenLockFile(Path("VUDO.LCK"), Path(""));
  const HostOpened b = HostOpenLockFile(Path("VUDO.LCK"), Path(""));
  ASSERT_NE(a.file, kNoHostFile);
  ASSERT_NE(b.file, kNoHostFile);
  // Shared locks go together; an exclusive one waits for them.
  EXPECT_EQ(HostLock(a.file, 0, 1, false), FileError::kNone);
  EXPECT_EQ(HostLock(b.file, 0, 1, false), FileError::kNone);
  EXPECT_EQ(HostLock(a.file, 0, 1, true), FileError::kBusy);
  // Refused, a lock made exclusive is still held shared.
  EXPECT_EQ(HostLock(b.file, 0, 1, true), FileError::kBusy);
  HostUnlock(b.file, 0, 1);
  // Alone, a shared lock becomes exclusive; the other range is free all the while.
  EXPECT_EQ(HostLock(a.file, 0, 1, true), FileError::kNone);
  EXPECT_EQ(HostLock(b.file, 0, 1, false), FileError::kBusy);
  EXPECT_EQ(HostLock(b.file, 1, 1, true), FileError::kNone);
  // One unlock gives the range up, however it was come by.
  HostUnlock(a.file, 0, 1);
  EXPECT_EQ(HostLock(b.file, 0, 1, true), FileError::kNone);
  HostClose(b.file);
  // Closing a handle gives up its locks.
  EXPECT_EQ(HostLock(a.file, 0, 1, true), FileError::kNone);
  HostClose(a.file);
}

TEST_F(HostFilesWindowsTest, TheSavedWorkingDirectoryIsComeBackTo) {
  fs::create_directory(dir_ / "elsewhere");
  fs::current_path(dir_);
  const SavedDirectory saved;
  EXPECT_TRUE(saved.IsCurrent());
  ASSERT_TRUE(HostChangeDirectory(Path("elsewhere")));
  EXPECT_FALSE(saved.IsCurrent());
  saved.Restore();
  EXPECT_TRUE(saved.IsCurrent());
  EXPECT_EQ(HostPathInfo(HostWorkingDirectory(), true).identity,
            HostPathInfo(dir_.string(), true).identity);
}

}  // namespace
}  // namespace cuebatch
