// DOS names on Windows: the drive letter is kept, and the file system itself finds a name
// whatever its case.
#include <filesystem>
#include <fstream>

#include "platform/files/dos_path.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

class DosPathWindowsTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    fs::create_directories(dir_ / "Games" / "Chess");
    std::ofstream(dir_ / "DATA" / "vudo.dat") << "";
  }
};

TEST_F(DosPathWindowsTest, TheDriveLetterIsKept) {
  const std::string scratch = dir_.string();  // "C:\...\cuebatch-test-..."
  ASSERT_EQ(scratch[1], ':');
  const char drive = scratch[0];
  const std::string rest = scratch.substr(2);
  const struct {
    std::string dos_name;
    std::string host_path;
  } cases[] = {
      {std::string(1, drive) + ":\\", std::string(1, drive) + ":/"},
      {"Q:\\TMP\\X.DAT", "Q:/TMP/X.DAT"},
      {"q:relative", "q:relative"},
      {std::string(1, drive) + ":" + rest + "\\GAMES\\CHESS",
       std::string(1, drive) + ":" + fs::path(rest).generic_string() + "/Games/Chess"},
      {"\\", "/"},
      {"DATA\\VUDO.DAT", "DATA/vudo.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveDosPath(c.dos_name), c.host_path) << c.dos_name;
  }
}

TEST_F(DosPathWindowsTest, EntriesAreFoundWhateverTheirCaseAndAfterTheyAreMade) {
  EXPECT_EQ(FindEntry("", "games"), "Games");  // as the directory spells it
  EXPECT_EQ(FindEntryIgnoringCase("", "GAMES"), "Games");
  EXPECT_EQ(FindEntryIgnoringCase("Games", "chess"), "Chess");
  EXPECT_EQ(FindEntryIgnoringCase("", "missing"), "");
  fs::create_directory(dir_ / "later");
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "");
  std::ofstream(dir_ / "later" / "New.txt") << "x";
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "New.txt");
  fs::remove(dir_ / "later" / "New.txt");
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "");
}

}  // namespace
}  // namespace cuebatch::testing
