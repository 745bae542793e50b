#include "platform/files/file_watches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using FileWatchesTest = Scenario;

// One directory watched by two holders (a kept listing and the event file's watches, say): when
// the directory goes, each of them hears that its watch has ended, and each change before that
// reaches both.
TEST_F(FileWatchesTest, EveryHolderOfAWatchHearsOfItsEnd) {
  const std::filesystem::path watched = dir_ / "watched";
  std::filesystem::create_directory(watched);
  std::vector<std::string> first;
  std::vector<std::string> second;
  const auto note = [](std::vector<std::string>& heard) {
    return [&heard](const DirectoryChange& change) {
      heard.push_back(change.kind == DirectoryChange::Kind::kGone    ? "gone"
                      : change.kind == DirectoryChange::Kind::kAdded ? "added " + change.name
                                                                     : "other");
    };
  };
  int a = 0;
  int b = 0;
  ASSERT_EQ(Run([&] {
              const HostWatch watch = HostWatchDirectory(watched.string() + "/");
              ASSERT_NE(watch, kNoWatch);
              HoldWatch(watch, &a, note(first));
              HoldWatch(watch, &b, note(second));
              TakeFileChangesNow();
              std::filesystem::create_directory(watched / "made");
              std::filesystem::remove_all(watched);
              // The host may report the end in more than one piece (removed, then ignored).
              for (int i = 0; i < 3; ++i) TakeFileChangesNow();
              ReleaseWatch(watch, &a);
              ReleaseWatch(watch, &b);
            }),
            -1);
  for (const auto* heard : {&first, &second}) {
    ASSERT_FALSE(heard->empty());
    EXPECT_EQ(heard->front(), "added made");
    EXPECT_EQ(heard->back(), "gone");
  }
}

}  // namespace
}  // namespace cuebatch::testing
