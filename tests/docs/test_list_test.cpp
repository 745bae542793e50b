// The list of tests as ctest has it: every name readable and made of the test's own words (a
// case of a parameterised test named by its label, never by its bytes or its number), so that
// logs compare between runs and `ctest -R` finds a case by name; every test labelled after its
// folder; and the labels CI runs by are labels there are.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/shell_command.h"

namespace cuebatch::testing {
namespace {

const std::set<std::string> kFolderLabels = {"unit",       "fuzz", "screens", "e2e",
                                             "robustness", "docs", "windows"};

std::string Ctest(const std::string& arguments) {
  const ChildRun run = RunShellCommand(ShellQuote(CUEBATCH_CTEST) + " --test-dir " +
                                       ShellQuote(CUEBATCH_BUILD_DIR) + " " + arguments);
  EXPECT_EQ(run.exit_code, 0) << arguments << ":\n" << run.output;
  return run.output;
}

// The names of "  Test  #12: Name" lines.
std::vector<std::string> Names(const std::string& listing) {
  static const std::regex line(R"(^\s*Test\s+#\d+: (.*)$)");
  std::vector<std::string> names;
  std::istringstream lines(listing);
  std::string text;
  std::smatch match;
  while (std::getline(lines, text)) {
    if (std::regex_match(text, match, line)) names.push_back(match[1]);
  }
  return names;
}

TEST(TestList, NamesAreTheTestsOwnWords) {
  const std::vector<std::string> names = Names(Ctest("-N"));
  ASSERT_FALSE(names.empty()) << "no test listed";
  static const std::regex readable(
      R"([A-Za-z0-9_]+(/[A-Za-z0-9_]+)?\.[A-Za-z0-9_]+(/[A-Za-z0-9_]+)?)");
  static const std::regex numbered_case(R"(.*/\d+$)");
  for (const std::string& name : names) {
    EXPECT_EQ(name.find("byte object"), std::string::npos) << name;
    EXPECT_TRUE(std::regex_match(name, readable)) << "not a plain test name: " << name;
    EXPECT_FALSE(std::regex_match(name, numbered_case)) << "a case named by its number: " << name;
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "two tests of one name";
}

TEST(TestList, EveryTestHasTheLabelOfItsFolder) {
  std::istringstream printed(Ctest("--print-labels"));
  std::set<std::string> labels;
  std::string line;
  while (std::getline(printed, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (line.rfind("  ", 0) == 0 && start != std::string::npos) labels.insert(line.substr(start));
  }
  for (const std::string& label : labels) {
    EXPECT_TRUE(kFolderLabels.count(label)) << "a label of no folder: " << label;
  }
  for (const char* label : {"unit", "screens", "e2e", "robustness", "docs"}) {
    EXPECT_TRUE(labels.count(label)) << "no test labelled " << label;
  }
  // Not one test outside every folder's label.
  EXPECT_TRUE(Names(Ctest("-N -LE '^(unit|fuzz|screens|e2e|robustness|docs|windows)$'")).empty());
  // Each test has one label, so the labels split the suite.
  std::size_t labelled = 0;
  for (const std::string& label : labels)
    labelled += Names(Ctest("-N -L '^" + label + "$'")).size();
  EXPECT_EQ(labelled, Names(Ctest("-N")).size());
}

// What .ci/run selects by label (-L or -LE) is a label that tests have.
TEST(TestList, TheLabelsCiRunsByAreThere) {
  const std::string ci = ReadBytes(std::string(CUEBATCH_SOURCE_DIR) + "/.ci/run");
  ASSERT_FALSE(ci.empty());
  static const std::regex selection(R"(ctest [^\n]*-L(E)? ([a-z]+))");
  int selections = 0;
  for (std::sregex_iterator it(ci.begin(), ci.end(), selection), end; it != end; ++it) {
    ++selections;
    const std::string label = (*it)[2];
    EXPECT_TRUE(kFolderLabels.count(label)) << label;
    EXPECT_FALSE(Names(Ctest("-N -L '^" + label + "$'")).empty()) << "no test labelled " << label;
  }
  EXPECT_GT(selections, 0) << ".ci/run selects no tests by label";
}

}  // namespace
}  // namespace cuebatch::testing
