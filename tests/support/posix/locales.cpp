#include "support/posix/locales.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/process.h"

namespace cuebatch::testing {
namespace {

struct MadeLocale {
  std::string path;
  std::string why;
  MadeLocale() {
    char pattern[] = "/tmp/cuebatch-locale-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      why = "no scratch directory for the locale";
      return;
    }
    const std::string dir = pattern;
    // localedef warns (and exits 1) about details of some sources; the locale is made anyway.
    RunChild({"localedef", "-i", "en_US", "-f", "ISO-8859-1", dir + "/" + kLatin1Locale}, {});
    if (std::filesystem::exists(std::filesystem::path(dir) / kLatin1Locale / "LC_CTYPE")) {
      path = dir;
    } else {
      why = "localedef could not make " + std::string(kLatin1Locale) +
            " (the locales package's sources are missing?)";
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }
  ~MadeLocale() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string Latin1LocalePath(std::string* why) {
  static const MadeLocale made;
  if (why != nullptr) *why = made.why;
  return made.path;
}

}  // namespace cuebatch::testing
