// Keys for the test host written as a script: "n=Backup" is the key n, then the line "Backup"
// typed and Enter; any other step is one key ("" one poll with no key).
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace cuebatch::testing {

inline std::deque<std::string> KeyScript(const std::vector<std::string>& steps) {
  std::deque<std::string> keys;
  for (const std::string& step : steps) {
    if (step.size() >= 2 && step[1] == '=') {
      keys.push_back(step.substr(0, 1));
      for (char c : step.substr(2)) keys.emplace_back(1, c);
      keys.emplace_back("\r");
    } else {
      keys.push_back(step);
    }
  }
  return keys;
}

inline std::deque<std::string> KeyScript(std::initializer_list<std::string> steps) {
  return KeyScript(std::vector<std::string>(steps));
}

}  // namespace cuebatch::testing
