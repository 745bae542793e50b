// The README's section on events from scripts shows what the program answers for the demo's
// events, so that neither drifts from the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docs/shell_command.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = CUEBATCH_SOURCE_DIR;

// The README's text between two markers, the first included.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ReadmeTest, TheExamplesOfEventsFromScriptsAreWhatTheProgramAnswers) {
  const std::string readme = ReadBytes(kSourceDir / "README.md");
  const std::string section = Between(readme, "\n## Events from scripts\n", "\n## ");
  ASSERT_FALSE(section.empty());
  EXPECT_NE(section.find("cuebatch --import events.tsv"), std::string::npos);

  const ScratchDirectory scratch("cuebatch-readme");
  fs::copy(kSourceDir / "demo", scratch.path(), fs::copy_options::recursive);
  ChildOptions options;
  options.directory = scratch.path();
  options.env = {{"LC_ALL", "C.UTF-8"}};
  options.errors_apart = true;
  const auto answer = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {CUEBATCH_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildRun run = RunChild(argv, options);
    EXPECT_EQ(run.exit_code, 0) << arguments.front();
    return run.output;
  };
  // The text form's example is the demo's header and first line.
  const std::string text = answer({"--export"});
  const std::string example = Between(section, "Active\tEventName", "\n```");
  ASSERT_FALSE(example.empty());
  EXPECT_EQ(example + "\n", text.substr(0, example.size() + 1));
  // The session: each command as shown, then what it printed.
  const std::string session = Between(section, "$ cuebatch --list\n", "\n```");
  ASSERT_FALSE(session.empty());
  std::string replayed;
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"--list"}, {"--disable", "1"}}) {
    replayed += "$ cuebatch";
    for (const std::string& word : command) replayed += " " + word;
    replayed += "\n" + answer(command);
  }
  EXPECT_EQ(session + "\n", replayed);
}

}  // namespace
}  // namespace cuebatch::testing
