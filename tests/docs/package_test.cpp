// The Debian package, as scripts/build-deb makes it from a Release build of its own: what it
// holds (the program stripped with its build ID kept, the manual page and the changelog
// compressed as Debian's policy asks, the README, the licence and its machine-readable copyright,
// the examples), its control fields (the Maintainer from the one CMake setting), lintian's
// verdict, and two builds of one commit the same byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "docs/shell_command.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMaintainer = "Package Test <package-test@cuebatch.example.org>";

// Why the package cannot be built here, or "".
std::string MissingTools() {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "cpack", "flock", "readelf", "gzip"}) {
    if (!HaveProgram(tool)) {
      return std::string(tool) + " is not installed (scripts/install-deps package adds it)";
    }
  }
  return "";
}

// The package built in a Release tree of its own under the test build's directory, named by
// tree; the tree stays for the next run, and one build at a time goes on in it.
fs::path BuiltPackage(const std::string& tree) {
  const fs::path build = fs::path(CUEBATCH_BUILD_DIR) / ("package-" + tree);
  fs::create_directories(build);
  const ChildRun made = RunShellCommand(
      "CUEBATCH_MAINTAINER=" + ShellQuote(kMaintainer) + " flock " + ShellQuote(build / "lock") +
          " " + ShellQuote(fs::path(CUEBATCH_SOURCE_DIR) / "scripts" / "build-deb") + " " +
          ShellQuote(build / "tree") + " " + ShellQuote(build / "out") + " 2>&1",
      std::chrono::minutes(14));
  EXPECT_EQ(made.exit_code, 0) << made.output;
  const std::string arch = RunShellCommand("dpkg --print-architecture").output;
  return build / "out" /
         ("cuebatch_" CUEBATCH_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");
}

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

std::string BuildId(const fs::path& binary) {
  const std::string notes = RunShellCommand("readelf -n " + ShellQuote(binary)).output;
  const std::size_t at = notes.find("Build ID: ");
  return at == std::string::npos ? "" : notes.substr(at + 10, notes.find('\n', at) - at - 10);
}

// A file compressed by gzip -9 -n: the best compression, and no name or time in its header.
::testing::AssertionResult GzippedForDebian(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  if (bytes.size() < 10 || bytes.compare(0, 2, "\x1f\x8b") != 0) {
    return ::testing::AssertionFailure() << file << " is not gzip";
  }
  if (bytes[3] != 0 || bytes.compare(4, 4, std::string(4, '\0')) != 0 || bytes[8] != 2) {
    return ::testing::AssertionFailure() << file << " has a name or a time, or is not gzip -9";
  }
  return ::testing::AssertionSuccess();
}

std::string Gunzipped(const fs::path& file) {
  return RunShellCommand("gzip -dc " + ShellQuote(file)).output;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

TEST_F(PackageTest, HoldsTheProgramItsPagesAndItsLicence) {
  const fs::path deb = BuiltPackage("a");
  ASSERT_TRUE(fs::exists(deb)) << deb;
  const ChildRun listing = RunShellCommand("dpkg-deb -c " + ShellQuote(deb) + " 2>&1");
  ASSERT_EQ(listing.exit_code, 0) << listing.output;
  const fs::path source = CUEBATCH_SOURCE_DIR;
  const std::string doc = "./usr/share/doc/cuebatch/";
  std::map<std::string, std::string> expected_files = {
      {"./usr/bin/cuebatch", "-rwxr-xr-x"}, {"./usr/share/man/man1/cuebatch.1.gz", "-rw-r--r--"},
      {doc + "README.md", "-rw-r--r--"},    {doc + "LICENSE", "-rw-r--r--"},
      {doc + "copyright", "-rw-r--r--"},    {doc + "changelog.gz", "-rw-r--r--"},
  };
  std::error_code no_examples;
  for (const auto& entry :
       fs::recursive_directory_iterator(source / "doc" / "examples", no_examples)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), source / "doc").generic_string();
    expected_files[doc + relative] = "-rw-r--r--";
  }
  const std::map<std::string, std::string> files = Contents(listing.output);
  for (const auto& [path, mode] : expected_files) {
    ASSERT_TRUE(files.count(path)) << path << " is missing:\n" << listing.output;
    EXPECT_EQ(files.at(path), mode) << path;
  }
  for (const auto& [path, mode] : files) {
    if (mode[0] != 'd') {
      EXPECT_TRUE(expected_files.count(path)) << "an extra file: " << path;
    }
  }

  const fs::path root = deb.parent_path() / "unpacked";
  fs::remove_all(root);
  ASSERT_EQ(RunShellCommand("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(root)).exit_code,
            0);
  // The program runs; it is stripped, and its build ID is the one of the build, so that its
  // debugging symbols can be found for it.
  const fs::path program = root / "usr" / "bin" / "cuebatch";
  const ChildRun version = RunShellCommand(ShellQuote(program) + " --version </dev/null 2>&1");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.substr(0, version.output.find('\n')),
            "Cuebatch Version " CUEBATCH_VERSION);
  const std::string sections = RunShellCommand("readelf -S -W " + ShellQuote(program)).output;
  EXPECT_EQ(sections.find(".symtab"), std::string::npos) << "not stripped";
  EXPECT_EQ(sections.find(".debug_"), std::string::npos) << "not stripped";
  const std::string id = BuildId(program);
  EXPECT_FALSE(id.empty()) << "no build ID";
  EXPECT_EQ(id, BuildId(deb.parent_path().parent_path() / "tree" / "cuebatch"));

  const fs::path page = root / "usr" / "share" / "man" / "man1" / "cuebatch.1.gz";
  EXPECT_TRUE(GzippedForDebian(page));
  EXPECT_EQ(Gunzipped(page), ReadBytes(source / "doc" / "cuebatch.1"));
  const fs::path docs = root / "usr" / "share" / "doc" / "cuebatch";
  EXPECT_EQ(ReadBytes(docs / "README.md"), ReadBytes(source / "README.md"));
  EXPECT_EQ(ReadBytes(docs / "LICENSE"), ReadBytes(source / "LICENSE"));
  for (const auto& [path, mode] : expected_files) {
    if (path.find("/examples/") == std::string::npos) continue;
    EXPECT_EQ(ReadBytes(root / path), ReadBytes(source / "doc" / path.substr(doc.size())));
  }
  // The licence in Debian's machine-readable form: the MIT licence is Expat there.
  const std::string copyright = ReadBytes(docs / "copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                            "copyright-format/1.0/\n",
                            0),
            0u);
  EXPECT_NE(copyright.find("Copyright: 2026 The Cuebatch authors\nLicense: Expat\n"),
            std::string::npos);
  // A changelog in Debian's format for this version, signed by the Maintainer.
  const fs::path changelog = docs / "changelog.gz";
  EXPECT_TRUE(GzippedForDebian(changelog));
  const std::string entries = Gunzipped(changelog);
  EXPECT_EQ(entries.rfind("cuebatch (" CUEBATCH_VERSION ") unstable; urgency=medium\n", 0), 0u)
      << entries;
  EXPECT_NE(entries.find("\n -- " + std::string(kMaintainer) + "  "), std::string::npos) << entries;
}

TEST_F(PackageTest, ControlFieldsComeFromTheBuild) {
  const fs::path deb = BuiltPackage("a");
  ASSERT_TRUE(fs::exists(deb)) << deb;
  const struct {
    const char* field;
    std::string holds;
  } fields[] = {
      {"Package", "cuebatch\n"}, {"Version", CUEBATCH_VERSION "\n"},
      {"Depends", "libc6 ("},    {"Depends", "libtinfo"},
      {"Section", "utils\n"},    {"Maintainer", std::string(kMaintainer) + "\n"},
  };
  for (const auto& f : fields) {
    const ChildRun value =
        RunShellCommand("dpkg-deb -f " + ShellQuote(deb) + " " + f.field + " 2>&1");
    EXPECT_EQ(value.exit_code, 0) << value.output;
    EXPECT_NE(value.output.find(f.holds), std::string::npos) << f.field << ": " << value.output;
  }
  // A synopsis, then an extended description of lines that fit a terminal.
  const std::string description =
      RunShellCommand("dpkg-deb -f " + ShellQuote(deb) + " Description").output;
  std::istringstream lines(description);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_EQ(description.rfind("full-screen text-mode event launcher\n Cuebatch keeps", 0), 0u)
      << description;
  EXPECT_GE(count, 3) << description;
}

TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning) {
  if (!HaveProgram("lintian")) {
    GTEST_SKIP() << "lintian is not installed (scripts/install-deps package adds it)";
  }
  const fs::path deb = BuiltPackage("a");
  ASSERT_TRUE(fs::exists(deb)) << deb;
  const ChildRun lintian =
      RunShellCommand("lintian --no-tag-display-limit " + ShellQuote(deb) + " 2>/dev/null");
  std::istringstream lines(lintian.output);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_FALSE(line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0) << line;
  }
  EXPECT_NE(lintian.exit_code, 2) << "lintian could not check the package:\n" << lintian.output;
}

TEST_F(PackageTest, TwoBuildsOfOneCommitAreTheSameByteForByte) {
  const fs::path first = BuiltPackage("a");
  const fs::path second = BuiltPackage("b");
  ASSERT_TRUE(fs::exists(first)) << first;
  ASSERT_TRUE(fs::exists(second)) << second;
  const std::string a = ReadBytes(first);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == ReadBytes(second))
      << RunShellCommand("cmp " + ShellQuote(first) + " " + ShellQuote(second) + " 2>&1").output;
}

}  // namespace
}  // namespace cuebatch::testing
