#include "platform/files/dos_path.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/file_watches.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

class DosPathTest : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    // A store copied from a DOS disk in lower case, and entries that differ only in case.
    fs::remove(dir_ / "DATA");
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data" / "vudo.dat") << "";
    fs::create_directories(dir_ / "Games" / "Chess");
    std::ofstream(dir_ / "Notes") << "";
    std::ofstream(dir_ / "NOTES") << "";
    std::ofstream(dir_ / "\xC3\x84pfel") << "";  // "Äpfel" in UTF-8
  }
};

TEST_F(DosPathTest, NamesAreFoundWhateverTheirCase) {
  const struct {
    const char* dos_name;
    const char* host_path;
  } cases[] = {
      {"DATA\\VUDO.DAT", "data/vudo.dat"},
      {"data\\Vudo.Dat", "data/vudo.dat"},
      {"C:DATA\\VUDO.DAT", "data/vudo.dat"},
      {"d:data/vudo.dat", "data/vudo.dat"},
      {"GAMES\\CHESS", "Games/Chess"},
      {"games\\chess\\", "Games/Chess/"},
      {".\\GAMES\\..\\DATA", "./Games/../data"},
      // The exact spelling first, otherwise the lowest spelling.
      {"Notes", "Notes"},
      {"NOTES", "NOTES"},
      {"notes", "NOTES"},
      // Code page 437 names reach the host in UTF-8: 0x8E is A with diaeresis, 0x84 its small
      // form, which is a different letter to DOS and to the host alike.
      {"\x8EPFEL", "\xC3\x84pfel"},
      {"\x84PFEL", "\xC3\xA4PFEL"},
      // Missing entries are made as written, under what exists.
      {"DATA\\VUDO.TXT", "data/VUDO.TXT"},
      {"NEW\\Sub\\File", "NEW/Sub/File"},
      {"", "."},
      {"C:", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDosPath(c.dos_name), c.host_path) << c.dos_name;
}

TEST_F(DosPathTest, TheRootIsTheHostsRoot) {
  EXPECT_EQ(ResolveDosPath("\\"), "/");
  EXPECT_EQ(ResolveDosPath("C:\\"), "/");
  const std::string scratch = dir_.string();
  EXPECT_EQ(ResolveDosPath(scratch + "\\GAMES\\CHESS"), scratch + "/Games/Chess");
  EXPECT_EQ(ResolveDosPath("c:" + scratch + "/data/VUDO.DAT"), scratch + "/data/vudo.dat");
}

TEST_F(DosPathTest, EntriesAreMatchedWithoutRegardToCase) {
  EXPECT_EQ(FindEntry("", "games"), "Games");
  EXPECT_EQ(FindEntry("Games", "CHESS"), "Chess");
  EXPECT_EQ(FindEntry("Games/", "chess"), "Chess");
  EXPECT_EQ(FindEntry("", "Notes"), "Notes");
  EXPECT_EQ(FindEntry("", "nOTES"), "NOTES");
  EXPECT_EQ(FindEntry("", "missing"), "");
  EXPECT_EQ(FindEntry("no-such-directory", "x"), "");
  EXPECT_TRUE(SameIgnoringCase("Vudo.Dat", "VUDO.DAT"));
  EXPECT_FALSE(SameIgnoringCase("VUDO.DAT", "VUDO.DA"));
  EXPECT_FALSE(SameIgnoringCase("\xC3\xA4", "\xC3\x84"));
}

TEST_F(DosPathTest, TheLowerCaseSpellingComesBeforeOtherSpellings) {
  std::filesystem::create_directory(dir_ / "Tools");
  std::filesystem::create_directory(dir_ / "tools");
  std::filesystem::create_directory(dir_ / "TOOLS");
  EXPECT_EQ(FindEntry("", "TOOLS"), "TOOLS");  // the exact spelling first
  EXPECT_EQ(FindEntry("", "Tools"), "Tools");
  EXPECT_EQ(FindEntry("", "tOOLS"), "tools");              // then lower case
  EXPECT_EQ(FindEntryIgnoringCase("", "tOOLS"), "TOOLS");  // the lowest spelling
}

TEST_F(DosPathTest, EntriesMadeAfterALookUpAreFound) {
  std::filesystem::create_directory(dir_ / "later");
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "");
  std::ofstream(dir_ / "later" / "New.txt") << "x";
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "New.txt");
  std::filesystem::remove(dir_ / "later" / "New.txt");
  EXPECT_EQ(FindEntryIgnoringCase("later", "NEW.TXT"), "");
}

// stem followed by the number.
std::string Numbered(std::string_view stem, int number) {
  std::string name(stem);
  name += std::to_string(number);
  return name;
}

// More directories than listings are kept for, and a directory larger than one read of it: every
// name is still found, whatever its case and however often the directories take turns.
TEST_F(DosPathTest, ManyAndLargeDirectoriesAreSearchedWhole) {
  constexpr int kDirectories = 100;
  for (int i = 0; i < kDirectories; ++i) {
    const fs::path dir = dir_ / Numbered("d", i);
    fs::create_directory(dir);
    std::ofstream(dir / Numbered("Entry", i)) << "";
  }
  fs::create_directory(dir_ / "large");
  for (int i = 0; i < 6000; ++i) std::ofstream(dir_ / "large" / Numbered("Name", i)) << "";
  std::ofstream(dir_ / "large" / "nAME17") << "";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDirectories; ++i) {
      const std::string dir = Numbered("d", i);
      ASSERT_EQ(FindEntry(dir, Numbered("ENTRY", i)), Numbered("Entry", i)) << dir;
      ASSERT_EQ(FindEntry(dir, Numbered("ENTRY", i + 1)), "") << dir;
    }
  }
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"NAME0", "Name0"},   {"name5999", "Name5999"}, {"NAME3000", "Name3000"},
      {"Name17", "Name17"}, {"NAME17", "Name17"},     {"name17", "Name17"},
      {"nAME17", "nAME17"}, {"NAME6000", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindEntry("large", c.name), c.found) << c.name;
  }
  EXPECT_EQ(FindEntryIgnoringCase("large", "NAME17"), "Name17");
}

// A directory that changes at every look-up: the spellings that exist are found at once, the
// others by reading it again, and removed names are gone.
TEST_F(DosPathTest, NamesInADirectoryThatKeepsChangingAreFound) {
  fs::create_directory(dir_ / "busy");
  std::ofstream(dir_ / "busy" / "Old") << "";
  EXPECT_EQ(FindEntry("busy", "OLD"), "Old");
  const struct {
    const char* make;    // made just before the look-up
    const char* remove;  // removed just before it
    const char* name;
    const char* found;
  } cases[] = {
      {"EXACT", "", "EXACT", "EXACT"}, {"lower", "", "LOWER", "lower"},
      {"Mixed", "", "MIXED", "Mixed"}, {"mixed", "", "MIXED", "mixed"},
      {"", "Old", "OLD", ""},          {"", "Mixed", "MIXED", "mixed"},
      {"", "mixed", "Mixed", ""},      {"oLD", "", "Old", "oLD"},
  };
  for (const auto& c : cases) {
    if (*c.make != '\0') std::ofstream(dir_ / "busy" / c.make) << "";
    if (*c.remove != '\0') fs::remove(dir_ / "busy" / c.remove);
    EXPECT_EQ(FindEntry("busy", c.name), c.found) << c.make << c.remove << " " << c.name;
  }
}

// Directories named by absolute paths, looked at again and again as a run looks at its event
// directories: from the second look on, their listings follow the changes the host reports, and
// the paths lead to them without a look at any directory. What changes between two looks is seen
// at the next, once files may have changed (as after every child program).
class WatchedDirectoryTest : public DosPathTest {
 protected:
  std::string Abs(const fs::path& path) const { return (dir_ / path).string() + "/"; }
  // Looks at the directory, and at every directory above it, often enough that they are
  // watched, as the changes of directory of a run's events do.
  void LookOften(const fs::path& path) {
    for (int i = 0; i < 3; ++i) {
      FilesMayHaveChanged();
      ResolveDosPath(Abs(path) + "ANY");
    }
  }
  std::string Find(const fs::path& path, std::string_view name) {
    FilesMayHaveChanged();
    return FindEntry(Abs(path), name);
  }
};

TEST_F(WatchedDirectoryTest, NamesMadeRemovedAndRenamedAreFound) {
  fs::create_directories(dir_ / "w" / "sub");
  std::ofstream(dir_ / "w" / "Old") << "";
  LookOften("w");
  LookOften("w/sub");
  const struct {
    const char* make;
    const char* remove;
    const char* rename_from;
    const char* rename_to;
    const char* name;
    const char* found;
  } cases[] = {
      {"Made", "", "", "", "MADE", "Made"},
      {"", "Made", "", "", "MADE", ""},
      {"", "", "Old", "Renamed", "OLD", ""},
      {"", "", "", "", "RENAMED", "Renamed"},
      {"made", "", "", "", "MADE", "made"},
      {"MADE", "", "", "", "made", "made"},
      {"", "made", "", "", "made", "MADE"},
      // A name made again after it went, and one made, removed and made again between looks.
      {"Old", "", "", "", "OLD", "Old"},
      {"", "Old", "", "", "OLD", ""},
      {"Old", "", "", "", "OLD", "Old"},
  };
  for (const auto& c : cases) {
    if (*c.make != '\0') std::ofstream(dir_ / "w" / c.make) << "";
    if (*c.remove != '\0') fs::remove(dir_ / "w" / c.remove);
    if (*c.rename_from != '\0') fs::rename(dir_ / "w" / c.rename_from, dir_ / "w" / c.rename_to);
    EXPECT_EQ(Find("w", c.name), c.found) << c.make << c.remove << c.rename_from << " " << c.name;
  }
  // Many names at once, and the sub-directory's own names.
  for (int i = 0; i < 500; ++i) std::ofstream(dir_ / "w" / Numbered("Many", i)) << "";
  std::ofstream(dir_ / "w" / "sub" / "Inner") << "";
  EXPECT_EQ(Find("w", "MANY0"), "Many0");
  EXPECT_EQ(Find("w", "many499"), "Many499");
  EXPECT_EQ(Find("w/sub", "INNER"), "Inner");
  for (int i = 0; i < 500; i += 2) fs::remove(dir_ / "w" / Numbered("Many", i));
  EXPECT_EQ(Find("w", "MANY0"), "");
  EXPECT_EQ(Find("w", "MANY1"), "Many1");
  EXPECT_EQ(Find("w", "MANY498"), "");
}

// More changes than the host's queue holds: they are lost, and the listing is read again whole.
TEST_F(WatchedDirectoryTest, ChangesLostInAFullQueueLeadToAWholeReading) {
  int queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued > 200000) GTEST_SKIP() << "the host's change queue holds " << queued << " changes";
  fs::create_directory(dir_ / "flood");
  LookOften("flood");
  for (int i = 0; i <= queued; ++i) std::ofstream(dir_ / "flood" / Numbered("f", i)) << "";
  std::ofstream(dir_ / "flood" / "LaTe") << "";
  EXPECT_EQ(Find("flood", "LATE"), "LaTe");
  EXPECT_EQ(Find("flood", "F0"), "f0");
  fs::remove(dir_ / "flood" / "LaTe");
  EXPECT_EQ(Find("flood", "LATE"), "");
}

// A watched directory removed, or renamed away, and another made under its name: the path leads
// to the new one, and the old one's names are where it went.
TEST_F(WatchedDirectoryTest, ADirectoryRemovedOrRenamedIsFollowed) {
  fs::create_directories(dir_ / "top" / "w");
  std::ofstream(dir_ / "top" / "w" / "First") << "";
  LookOften("top");
  LookOften("top/w");
  fs::rename(dir_ / "top" / "w", dir_ / "top" / "gone");
  fs::create_directory(dir_ / "top" / "w");
  std::ofstream(dir_ / "top" / "w" / "Second") << "";
  EXPECT_EQ(Find("top/w", "FIRST"), "");
  EXPECT_EQ(Find("top/w", "SECOND"), "Second");
  EXPECT_EQ(Find("top/gone", "FIRST"), "First");
  LookOften("top/w");
  fs::remove_all(dir_ / "top" / "w");
  EXPECT_EQ(Find("top/w", "SECOND"), "");
  fs::create_directory(dir_ / "top" / "w");
  std::ofstream(dir_ / "top" / "w" / "Third") << "";
  EXPECT_EQ(Find("top/w", "THIRD"), "Third");
  EXPECT_EQ(Find("top/w", "SECOND"), "");
  // A directory above, renamed with everything in it.
  LookOften("top/w");
  fs::rename(dir_ / "top", dir_ / "moved");
  fs::create_directories(dir_ / "top" / "w");
  EXPECT_EQ(Find("top/w", "THIRD"), "");
  EXPECT_EQ(Find("moved/w", "THIRD"), "Third");
}

// A path through a link leads where the link leads now, also when the link is made to lead
// elsewhere or the directory it leads to is renamed away.
TEST_F(WatchedDirectoryTest, APathThroughALinkLeadsWhereTheLinkLeadsNow) {
  fs::create_directories(dir_ / "one");
  fs::create_directories(dir_ / "far" / "two");
  std::ofstream(dir_ / "one" / "InOne") << "";
  std::ofstream(dir_ / "far" / "two" / "InTwo") << "";
  fs::create_directory_symlink(dir_ / "one", dir_ / "link");
  LookOften("link");
  EXPECT_EQ(Find("link", "INONE"), "InOne");
  fs::remove(dir_ / "link");
  fs::create_directory_symlink(dir_ / "far" / "two", dir_ / "link");
  EXPECT_EQ(Find("link", "INONE"), "");
  EXPECT_EQ(Find("link", "INTWO"), "InTwo");
  LookOften("link");
  fs::rename(dir_ / "far", dir_ / "faraway");
  fs::create_directories(dir_ / "far" / "two");
  EXPECT_EQ(Find("link", "INTWO"), "");
}

}  // namespace
}  // namespace cuebatch::testing
