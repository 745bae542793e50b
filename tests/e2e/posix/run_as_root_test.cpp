// A run as root of an event file that another user may write is refused, as cron refuses such a
// crontab: for the store, DATA and the start directory, by owner, group and other write, with the
// sticky bit and the trust variable. The test runs as root; nobody is the other user.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/posix/errors_apart.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class RunAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the rule is for runs as root, and this test runs as uid " << ::geteuid();
    }
    ASSERT_FALSE(start_.path().empty());
    ASSERT_FALSE(aside_.path().empty());
    fs::permissions(aside_.path(), fs::perms(0755));
    const fs::path mark = aside_.path() / "mark";
    WriteProgram(mark, "#!/bin/sh\necho ran >> " + ShellQuote(Marks().string()) + "\n");
    fs::permissions(mark, fs::perms(0755));
    Reset();
  }

  // Root's alone, whatever the umask and the case before: the state a run as root accepts.
  void Reset() const {
    std::error_code ignored;
    if (fs::is_symlink(Data(), ignored)) fs::remove(Data());
    fs::remove_all(Start() / "theirs", ignored);
    fs::remove(Marks(), ignored);
    fs::create_directory(Data(), ignored);
    WriteBytes(Store(), MakeRecord("Mark", "C:" + aside_.path().string(), "mark"));
    for (const auto& [path, mode] : {std::pair{Start(), 0755}, {Data(), 0755}, {Store(), 0644}}) {
      ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0) << path;
      fs::permissions(path, fs::perms(mode));
    }
  }

  const fs::path& Start() const { return start_.path(); }
  fs::path Data() const { return Start() / "DATA"; }
  fs::path Store() const { return Data() / "VUDO.DAT"; }
  fs::path Marks() const { return aside_.path() / "marks"; }

  SplitRun Cuebatch(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env = {},
                    bool as_nobody = false) const {
    std::vector<std::string> argv = {CUEBATCH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.directory = Start();
    options.env = env;
    options.as_nobody = as_nobody;
    return RunWithErrorsApart(argv, options);
  }

  const ScratchDirectory start_{"cuebatch-root"};
  const ScratchDirectory aside_{"cuebatch-root-aside"};
};

void Chown(const fs::path& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

struct RootCase {
  const char* what;
  // Makes the state; given the fixture's start directory.
  std::function<void(const fs::path& start)> make;
  // "" when the run goes on; otherwise the file named and who can write it.
  std::string refused_for;
  std::vector<std::pair<std::string, std::string>> env;
};

// The group of gid 0, as the refusal names it.
std::string RootGroup() {
  const group* entry = ::getgrgid(0);
  return std::string("group ") + (entry != nullptr ? entry->gr_name : "") + " (gid 0)";
}

std::vector<RootCase> RootCases() {
  const auto data = [](const fs::path& s) { return s / "DATA"; };
  const auto store = [](const fs::path& s) { return s / "DATA" / "VUDO.DAT"; };
  const std::string by_nobody = " can be written by user nobody (uid 65534), its owner";
  return {
      {"root's alone", [](const fs::path&) {}, "", {}},
      {"store owned by nobody",
       [=](const fs::path& s) { Chown(store(s), kNobody); },
       "/DATA/VUDO.DAT" + by_nobody,
       {}},
      {"store writable by its group",
       [=](const fs::path& s) { fs::permissions(store(s), fs::perms(0664)); },
       "/DATA/VUDO.DAT can be written by " + RootGroup(),
       {}},
      {"store writable by every user",
       [=](const fs::path& s) { fs::permissions(store(s), fs::perms(0646)); },
       "/DATA/VUDO.DAT can be written by every user",
       {}},
      {"store writable by every user, sticky",
       [=](const fs::path& s) { fs::permissions(store(s), fs::perms(01646)); },
       "/DATA/VUDO.DAT can be written by every user",
       {}},
      {"DATA owned by nobody",
       [=](const fs::path& s) { Chown(data(s), kNobody); },
       "/DATA" + by_nobody,
       {}},
      {"DATA writable by its group and every user",
       [=](const fs::path& s) { fs::permissions(data(s), fs::perms(0777)); },
       "/DATA can be written by " + RootGroup() + " and by every user",
       {}},
      {"DATA writable by every user, sticky",
       [=](const fs::path& s) { fs::permissions(data(s), fs::perms(01777)); },
       "",
       {}},
      {"DATA a link to a directory of nobody's",
       [=](const fs::path& s) {
         fs::rename(data(s), s / "theirs");
         Chown(s / "theirs", kNobody);
         fs::create_directory_symlink("theirs", data(s));
       },
       "/DATA" + by_nobody,
       {}},
      {"start directory owned by nobody",
       [](const fs::path& s) { Chown(s, kNobody); },
       by_nobody,
       {}},
      {"start directory writable by its group",
       [](const fs::path& s) { fs::permissions(s, fs::perms(0775)); },
       " can be written by " + RootGroup(),
       {}},
      {"start directory writable by every user, sticky",
       [](const fs::path& s) { fs::permissions(s, fs::perms(01777)); },
       "",
       {}},
      {"store owned by nobody, trusted",
       [=](const fs::path& s) { Chown(store(s), kNobody); },
       "",
       {{"CUEBATCH_TRUST_DATA", "1"}}},
      {"store owned by nobody, trust given as yes",
       [=](const fs::path& s) { Chown(store(s), kNobody); },
       "/DATA/VUDO.DAT" + by_nobody,
       {{"CUEBATCH_TRUST_DATA", "yes"}}},
  };
}

std::string RefusalLine(const fs::path& start, const std::string& refused_for) {
  return "cuebatch: refused to run as root: " + start.string() + refused_for +
         "; CUEBATCH_TRUST_DATA=1 runs it anyway\n";
}

TEST_F(RunAsRoot, ARunOfWhatAnotherUserMayWriteIsRefused) {
  for (const RootCase& c : RootCases()) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--report"}, {"--exit-on-error"}}) {
      const std::string what = std::string(c.what) + (args.empty() ? "" : ", " + args.front());
      Reset();
      c.make(Start());
      const SplitRun run = Cuebatch(args, c.env);
      if (c.refused_for.empty()) {
        EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.errors;
        EXPECT_EQ(ReadBytes(Marks()), "ran\n") << what;
        continue;
      }
      EXPECT_EQ(run.exit_code, 8) << what << "\n" << run.errors;
      EXPECT_FALSE(fs::exists(Marks())) << what;
      const std::string line = RefusalLine(Start(), c.refused_for);
      if (args.empty() || args.front() != "--report") {
        EXPECT_EQ(run.errors, line) << what;
      } else {
        // The report says it too, as the run's last lines.
        EXPECT_NE(run.errors.find("\tabort\trefused to run as root: "), std::string::npos)
            << what << "\n"
            << run.errors;
        EXPECT_EQ(run.errors.substr(run.errors.size() - line.size()), line) << what;
      }
    }
  }
}

TEST_F(RunAsRoot, ADryRunOnlyWarns) {
  for (const RootCase& c : RootCases()) {
    Reset();
    c.make(Start());
    const SplitRun run = Cuebatch({"--dry-run"}, c.env);
    EXPECT_EQ(run.exit_code, 0) << c.what << "\n" << run.errors;
    std::string directory = aside_.path().string();
    for (char& ch : directory) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(run.output, "1\tMark\tCD " + directory + "\tMARK \n") << c.what;
    const std::string warning =
        c.refused_for.empty()
            ? ""
            : "cuebatch: warning: a run as root would be refused: " + Start().string() +
                  c.refused_for + "; CUEBATCH_TRUST_DATA=1 runs it anyway\n";
    EXPECT_EQ(run.errors, warning) << c.what;
  }
}

// A group that shares DATA is a supported use: runs by other users are never refused.
TEST_F(RunAsRoot, RunsByAnotherUserAreUnchanged) {
  std::string why_not;
  if (ProgramForEveryone(CUEBATCH_BINARY, &why_not).empty()) {
    GTEST_SKIP() << "the run as nobody needs a copy of the program: " << why_not;
  }
  fs::permissions(Data(), fs::perms(0777));
  fs::permissions(Store(), fs::perms(0666));
  fs::permissions(aside_.path(), fs::perms(0777));
  const SplitRun run = Cuebatch({}, {}, /*as_nobody=*/true);
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadBytes(Marks()), "ran\n");
}

}  // namespace
}  // namespace cuebatch::testing
