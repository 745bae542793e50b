// Names for the cases of parameterised tests, made from the label each case of a table carries,
// so that a case is named the same at every build and can be picked by name (without a name
// generator, GoogleTest names a case of a struct by its bytes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cuebatch::testing {

// The label's words, each begun with a capital, of letters and digits alone; the signs that
// tell DOS lines apart ("> NUL", ">> NUL", "|") become words of their own.
std::string CaseName(std::string_view label);

// For a case that has a `what` label.
struct NameFromWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

// For a case that is a text (a terminal type, a key's name).
struct NameFromText {
  template <class Text>
  std::string operator()(const ::testing::TestParamInfo<Text>& info) const {
    return CaseName(std::string_view(info.param));
  }
};

}  // namespace cuebatch::testing
