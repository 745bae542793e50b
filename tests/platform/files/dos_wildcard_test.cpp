#include "platform/files/dos_wildcard.h"

#include <gtest/gtest.h>

namespace cuebatch {
namespace {

TEST(DosWildcardTest, BaseAndExtensionMatchApart) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"A.TXT", "a.TxT", true},
      {"A.TXT", "A.TX", false},
      {"A.TX", "A.TXT", false},
      {"*.TXT", "b.txt", true},
      {"*.TXT", "B.DAT", false},
      {"A?.TXT", "A1.TXT", true},
      {"A?.TXT", "A.TXT", true},  // "?" stands for nothing at the end of a part
      {"A?.TXT", "A22.TXT", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},  // but one character inside it
      {"*", "README", true},
      {"*", "A.TXT", false},  // no extension in the pattern: names without one
      {"*.", "README", true},
      {"*.*", "README", true},
      {"AB*.*", "ABC.TXT", true},
      {"AB*.*", "XB.TXT", false},
      {"*X.TXT", "A.TXT", true},      // "*" takes the rest of its part, letters after it too
      {"*.GZ", "DATA.TAR.GZ", true},  // the last dot splits
      {"DATA.*", "DATA.TAR.GZ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosWildcardTest, WildcardsAndEveryFile) {
  const struct {
    const char* pattern;
    bool wildcard;
    bool everything;
  } cases[] = {
      {"A.TXT", false, false},      {"A*", true, false},          {"A?.TXT", true, false},
      {"*.*", true, true},          {"????????.???", true, true}, {"*.????", true, true},
      {"???????.???", true, false}, {"*.TX?", true, false},       {"*", true, false},
      {"A*.*", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasWildcard(c.pattern), c.wildcard) << c.pattern;
    EXPECT_EQ(DeletesEverything(c.pattern), c.everything) << c.pattern;
  }
}

}  // namespace
}  // namespace cuebatch
