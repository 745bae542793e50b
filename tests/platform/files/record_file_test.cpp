#include "platform/files/record_file.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/program_end.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

class RecordFileTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    host_.interactive = false;
  }

  static std::vector<std::uint8_t> Record(char fill, std::size_t length = 10) {
    return std::vector<std::uint8_t>(length, static_cast<std::uint8_t>(fill));
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The fatal message the screen shows on row 2, "" when the program did not stop.
  static std::string Message(int exit_code) {
    if (exit_code == -1) return "";
    const std::string row = Row(2);
    return row.substr(0, row.find(" in module"));
  }
};

TEST_F(RecordFileTest, RecordsPastTheEndReadAsZeros) {
  Write(dir_ / "DATA" / "R.DAT", std::string(25, 'a'));
  std::vector<std::uint8_t> record(10, 0xEE);
  Run([&] {
    OpenRecordFile(2, "DATA\\R.DAT", 10);
    EXPECT_EQ(FileLength(2), 25);
    GetRecord(2, 3, record);
    EXPECT_EQ(record, std::vector<std::uint8_t>({'a', 'a', 'a', 'a', 'a', 0, 0, 0, 0, 0}));
    GetRecord(2, 9, record);
    EXPECT_EQ(record, std::vector<std::uint8_t>(10, 0));
    CloseFile(2);
  });
  EXPECT_EQ(Read(dir_ / "DATA" / "R.DAT"), std::string(25, 'a'));  // reading changed nothing
}

TEST_F(RecordFileTest, WritesLengthenTheFileAndAreReadBack) {
  std::vector<std::uint8_t> record(10);
  Run([&] {
    OpenRecordFile(1, "DATA\\W.DAT", 10);
    EXPECT_EQ(FileLength(1), 0);
    PutRecord(1, 2, Record('b'));
    EXPECT_EQ(FileLength(1), 20);
    GetRecord(1, 2, record);
    EXPECT_EQ(record, Record('b'));
    GetRecord(1, 1, record);  // the gap
    PutRecord(1, 1, Record('a'));
    GetRecord(1, 1, record);
    EXPECT_EQ(record, Record('a'));
    PutRecord(1, 2, Record('c'));
    GetRecord(1, 2, record);
    EXPECT_EQ(record, Record('c'));
    CloseFile(1);
    CloseFile(1);  // a closed channel is passed over
  });
  EXPECT_EQ(Read(dir_ / "DATA" / "W.DAT"), std::string(10, 'a') + std::string(10, 'c'));
}

TEST_F(RecordFileTest, CopyingRecordByRecordKeepsEveryByte) {
  // More records than one buffer holds, each different.
  std::string original;
  for (int i = 0; i < 1000; ++i) {
    for (int k = 0; k < 234; ++k) original += static_cast<char>((i * 7 + k) & 0xFF);
  }
  Write(dir_ / "DATA" / "VUDO.DAT", original);
  Run([&] {
    OpenRecordFile(1, "DATA\\VUDO.DAT", 234);
    OpenRecordFile(2, "DATA\\VUDO.TXT", 234);
    std::vector<std::uint8_t> record(234);
    for (int n = 1; n <= 1000; ++n) {
      if (n == 500) continue;
      GetRecord(1, n, record);
      PutRecord(2, n < 500 ? n : n - 1, record);
    }
    EXPECT_EQ(FileLength(2), 999 * 234);
    CloseAllFiles();
  });
  const std::string expected = original.substr(0, 499 * 234) + original.substr(500 * 234);
  EXPECT_EQ(Read(dir_ / "DATA" / "VUDO.TXT"), expected);
  EXPECT_EQ(Read(dir_ / "DATA" / "VUDO.DAT"), original);
}

// A few records or more than a buffer's worth, after records still buffered: each lands at its
// number, as record-by-record writes would put it.
TEST_F(RecordFileTest, ManyRecordsWrittenAtOnceLandWhereOneByOneWould) {
  for (const std::size_t count : {std::size_t{3}, std::size_t{1000}}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> many(count * 10);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i / 10 % 251);
    fs::remove(dir_ / "DATA" / "A.DAT");
    std::vector<std::uint8_t> back(10);
    std::int64_t length = 0;
    ASSERT_EQ(Run([&] {
                OpenRecordFile(1, "DATA\\A.DAT", 10);
                PutRecord(1, 1, Record('x'));
                PutRecords(1, 2, many);
                PutRecord(1, static_cast<std::int32_t>(count) + 2, Record('y'));
                GetRecord(1, 3, back);
                length = FileLength(1);
                CloseFile(1);
              }),
              -1);
    EXPECT_EQ(back, std::vector<std::uint8_t>(many.begin() + 10, many.begin() + 20));
    EXPECT_EQ(length, static_cast<std::int64_t>(count * 10 + 20));
    EXPECT_EQ(Read(dir_ / "DATA" / "A.DAT"),
              std::string(10, 'x') + std::string(many.begin(), many.end()) + std::string(10, 'y'));
  }
}

TEST_F(RecordFileTest, ChannelsAreIndependentAndTruncatable) {
  Run([&] {
    OpenRecordFile(1, "DATA\\ONE.DAT", 4);
    OpenRecordFile(2, "DATA\\TWO.DAT", 4);
    PutRecord(1, 1, Record('1', 4));
    PutRecord(2, 1, Record('2', 4));
    PutRecord(2, 2, Record('3', 4));
    SyncFile(2);
    TruncateFile(2);
    EXPECT_EQ(FileLength(2), 0);
    PutRecord(2, 1, Record('4', 4));
    CloseAllFiles();
  });
  EXPECT_EQ(Read(dir_ / "DATA" / "ONE.DAT"), "1111");
  EXPECT_EQ(Read(dir_ / "DATA" / "TWO.DAT"), "4444");
  EXPECT_FALSE(IsOpen(1));
  EXPECT_FALSE(IsOpen(2));
}

// Links, and directories refused by their modes: POSIX.
#ifndef _WIN32
TEST_F(RecordFileTest, FailuresAreFatalWithTheRuntimesMessages) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::function<void()> action;
    int exit_code;
    const char* message;
  };
  std::vector<std::uint8_t> record(10);
  const std::vector<Case> cases = {
      {"a missing directory", [](const fs::path& d) { fs::remove_all(d / "DATA"); },
       [] { OpenRecordFile(1, "DATA\\VUDO.DAT", 234); }, 76, "Path not found"},
      {"DATA is a file",
       [](const fs::path& d) {
         fs::remove_all(d / "DATA");
         std::ofstream(d / "DATA") << "x";
       },
       [] { OpenRecordFile(1, "DATA\\VUDO.DAT", 234); }, 76, "Path not found"},
      {"the file is a directory",
       [](const fs::path& d) { fs::create_directory(d / "DATA" / "VUDO.DAT"); },
       [] { OpenRecordFile(1, "DATA\\VUDO.DAT", 234); }, 75, "Path/File access error"},
      {"the file is a device",
       [](const fs::path& d) { fs::create_symlink("/dev/null", d / "DATA" / "VUDO.DAT"); },
       [] { OpenRecordFile(1, "DATA\\VUDO.DAT", 234); }, 75, "Path/File access error"},
      {"the channel is in use", [](const fs::path&) {},
       [] {
         OpenRecordFile(1, "DATA\\A.DAT", 10);
         OpenRecordFile(1, "DATA\\B.DAT", 10);
       },
       55, "File already open"},
      {"reading record 0", [](const fs::path&) {},
       [&record] {
         OpenRecordFile(1, "DATA\\A.DAT", 10);
         GetRecord(1, 0, record);
       },
       63, "Bad record number"},
      {"writing record -1", [](const fs::path&) {},
       [] {
         OpenRecordFile(2, "DATA\\A.DAT", 10);
         PutRecord(2, -1, Record('x'));
       },
       63, "Bad record number"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "DATA");
    fs::create_directory(dir_ / "DATA");
    Console().Reset();
    c.prepare(dir_);
    const int exit_code = Run(c.action);
    EXPECT_EQ(exit_code, c.exit_code) << c.name;
    EXPECT_EQ(Message(exit_code), c.message) << c.name;
    EXPECT_FALSE(IsOpen(1)) << c.name;  // the fatal path closes every file
  }
}
#endif

// File modes, a user without root's rights and a file size limit: POSIX.
#ifndef _WIN32
TEST_F(RecordFileTest, WithheldRightsAreRetriedThenReported) {
  const fs::path data = dir_ / "DATA";
  Write(data / "RO.DAT", "0123456789");
  fs::permissions(data / "RO.DAT", fs::perms::owner_read | fs::perms::group_read);
  Write(data / "WO.DAT", "");
  fs::permissions(data / "WO.DAT", fs::perms::owner_write);
  fs::create_directory(data / "LOCKED");
  Unprivileged user(dir_);
  if (!user.ok()) GTEST_SKIP() << "running as root, and the rights could not be dropped";
  fs::permissions(data / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec);

  std::vector<std::uint8_t> record(10);
  // A read-only file opens (read-only) and reads; a write to it is refused.
  EXPECT_EQ(Run([&] {
              OpenRecordFile(1, "DATA\\RO.DAT", 10);
              GetRecord(1, 1, record);
            }),
            -1);
  EXPECT_EQ(record, std::vector<std::uint8_t>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(Message(Run([] {
              PutRecord(1, 1, Record('x'));
              CloseFile(1);
            })),
            "Permission denied");
  EXPECT_EQ(Read(data / "RO.DAT"), "0123456789");

  // A write-only file opens (write-only) and takes records; a read is refused.
  Console().Reset();
  EXPECT_EQ(Run([] {
              OpenRecordFile(2, "DATA\\WO.DAT", 10);
              PutRecord(2, 1, Record('w'));
              CloseFile(2);
            }),
            -1);
  Console().Reset();
  EXPECT_EQ(Message(Run([&] {
              OpenRecordFile(2, "DATA\\WO.DAT", 10);
              GetRecord(2, 1, record);
            })),
            "Permission denied");

  // A file cannot be made in a directory that may not be written.
  Console().Reset();
  const int exit_code = Run([] { OpenRecordFile(1, "DATA\\LOCKED\\NEW.DAT", 10); });
  EXPECT_EQ(exit_code, 70);
  EXPECT_EQ(Message(exit_code), "Permission denied");
  EXPECT_FALSE(fs::exists(data / "LOCKED" / "NEW.DAT"));
}
#endif

// A full disk, made by a file size limit: POSIX.
#ifndef _WIN32
// Limits the size of any file this process writes, for as long as it lives; writes past the
// limit fail as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

TEST_F(RecordFileTest, AFullDiskLeavesNoPartialRecord) {
  const fs::path file = dir_ / "DATA" / "VUDO.DAT";
  Write(file, std::string(234, 'a'));
  int exit_code = 0;
  {
    // Room for two records and a part of a third.
    const FileSizeLimit limit(2 * 234 + 100);
    exit_code = Run([] {
      OpenRecordFile(1, "DATA\\VUDO.DAT", 234);
      for (std::int32_t n = 2; n <= 4; ++n) PutRecord(1, n, Record('b', 234));
      CloseFile(1);
    });
  }
  EXPECT_EQ(exit_code, 61);
  EXPECT_EQ(Message(exit_code), "Disk full");
  // The record that fitted is kept; the part of the one that did not is gone.
  EXPECT_EQ(Read(file), std::string(234, 'a') + std::string(234, 'b'));
}

// Many records written at once, as an import writes its list: the same full-disk rule.
TEST_F(RecordFileTest, AFullDiskLeavesNoPartialRecordOfManyWrittenAtOnce) {
  const fs::path file = dir_ / "DATA" / "VUDO.DAT";
  Write(file, std::string(234, 'a'));
  std::vector<std::uint8_t> many(400 * 234);
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = static_cast<std::uint8_t>('b' + i / 234 % 20);
  int exit_code = 0;
  {
    const FileSizeLimit limit(300 * 234 + 100);
    exit_code = Run([&] {
      OpenRecordFile(1, "DATA\\VUDO.DAT", 234);
      PutRecords(1, 2, many);
      CloseFile(1);
    });
  }
  EXPECT_EQ(exit_code, 61);
  EXPECT_EQ(Read(file),
            std::string(234, 'a') + std::string(many.begin(), many.begin() + 299 * 234));
}

TEST_F(RecordFileTest, AFullDiskSeenAtTheEndOfTheProgramIsReported) {
  int exit_code = 0;
  {
    const FileSizeLimit limit(100);
    exit_code = Run([] {
      OpenRecordFile(1, "DATA\\VUDO.DAT", 234);
      PutRecord(1, 1, Record('b', 234));
      EndProgram();
    });
  }
  EXPECT_EQ(exit_code, 61);
  EXPECT_EQ(fs::file_size(dir_ / "DATA" / "VUDO.DAT"), 0u);
}

#endif

}  // namespace
}  // namespace cuebatch::testing
