// The Debian package that cpack makes from this build: the program and the manual page where
// they belong and nothing else, the dependencies dpkg-shlibdeps found, and a program that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "docs/shell_command.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

// The entries of dpkg-deb -c: path -> mode ("-rwxr-xr-x", "drwxr-xr-x").
std::map<std::string, std::string> Contents(const std::string& listing) {
  std::map<std::string, std::string> entries;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    // A line of fewer than six words is passed over, so a blank line adds no entry. A path ends at
    // its first blank, and a path listed twice keeps the later mode.
    if (words >> mode >> owner >> size >> date >> time >> path) entries[path] = mode;
  }
  return entries;
}

TEST(PackageTest, DebianPackageHoldsTheProgramAndItsPage) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
    if (!HaveProgram(tool)) {
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps adds dpkg-dev)";
    }
  }
  if (!fs::exists(CUEBATCH_CPACK)) GTEST_SKIP() << "cpack (part of cmake) is not installed";
  const ScratchDirectory out;
  ASSERT_FALSE(out.path().empty());
  // cpack reads CPackConfig.cmake from the directory it runs in, taken here to be the one that
  // holds the program. With -B the package lands in the scratch directory.
  const fs::path build = fs::path(CUEBATCH_BINARY).parent_path();
  const ChildRun pack =
      RunShellCommand("cd " + ShellQuote(build) + " && " + ShellQuote(CUEBATCH_CPACK) +
                      " -G DEB -B " + ShellQuote(out.path()) + " 2>&1");
  ASSERT_EQ(pack.exit_code, 0) << pack.output;
  const std::string arch = RunShellCommand("dpkg --print-architecture").output;
  // dpkg ends its answer with a newline, which has to go before the suffix: "amd64\n" gives
  // "_amd64.deb".
  const fs::path deb =
      out.path() / ("cuebatch_" CUEBATCH_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");
  ASSERT_TRUE(fs::exists(deb)) << pack.output;

  const ChildRun listing = RunShellCommand("dpkg-deb -c " + ShellQuote(deb) + " 2>&1");
  ASSERT_EQ(listing.exit_code, 0) << listing.output;
  const std::map<std::string, std::string> files = Contents(listing.output);
  const std::map<std::string, std::string> expected_files = {
      {"./usr/bin/cuebatch", "-rwxr-xr-x"},
      {"./usr/share/man/man1/cuebatch.1", "-rw-r--r--"},
  };
  for (const auto& [path, mode] : expected_files) {
    // This has to stop the test, since files.at() below throws for a path that is not in the map.
    ASSERT_TRUE(files.count(path)) << path << " is missing:\n" << listing.output;
    EXPECT_EQ(files.at(path), mode) << path;
  }
  for (const auto& [path, mode] : files) {
    // The package also lists the parent directories, such as ./usr/, and those are allowed.
    if (mode[0] != 'd') {
      EXPECT_TRUE(expected_files.count(path)) << "an extra file: " << path;
    }
  }

  // Each text is looked for anywhere in its field, so "libc6 (" accepts whichever minimum version
  // stands after the bracket. Depends has two rows because both libraries must be there.
  const struct {
    const char* field;
    std::string holds;
  } fields[] = {
      {"Package", "cuebatch"}, {"Version", CUEBATCH_VERSION}, {"Depends", "libc6 ("},
      {"Depends", "libtinfo"}, {"Description", "launcher"},   {"Maintainer", "<"},
  };
  for (const auto& f : fields) {
    const ChildRun value =
        RunShellCommand("dpkg-deb -f " + ShellQuote(deb) + " " + f.field + " 2>&1");
    EXPECT_EQ(value.exit_code, 0) << value.output;
    EXPECT_NE(value.output.find(f.holds), std::string::npos) << f.field << ": " << value.output;
  }

  // What it unpacks runs, and the page is the one in doc/.
  const fs::path root = out.path() / "root";
  // Option -x only unpacks: nothing is installed, no maintainer script runs, and no root rights
  // are needed.
  ASSERT_EQ(RunShellCommand("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(root)).exit_code,
            0);
  // With /dev/null as its input the program cannot wait for a key.
  const ChildRun version =
      RunShellCommand(ShellQuote(root / "usr" / "bin" / "cuebatch") + " --version </dev/null 2>&1");
  EXPECT_EQ(version.exit_code, 0);
  // Without a newline find gives npos, and the whole output is compared.
  EXPECT_EQ(version.output.substr(0, version.output.find('\n')),
            "Cuebatch Version " CUEBATCH_VERSION);
  // The bytes must be equal, so a compressed page would fail here.
  EXPECT_EQ(ReadBytes(root / "usr" / "share" / "man" / "man1" / "cuebatch.1"),
            ReadBytes(fs::path(CUEBATCH_SOURCE_DIR) / "doc" / "cuebatch.1"));
}

}  // namespace
}  // namespace cuebatch::testing
