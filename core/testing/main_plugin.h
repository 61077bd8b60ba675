#pragma once
// Test fixture: a fresh simhost session with the real plug-in `main` loaded in
// one host form (the test parameter), so that tests call it through LISP.
#include <gtest/gtest.h>
#include <string>
#include "simhost/testapi.h"

using simhost::LispCase;

inline std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class MainPlugin : public ::testing::TestWithParam<simhost::Form> {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    std::wstring error;
    app = simhost::loadApplication(pluginPath(GetParam()), GetParam(), &error);
    ASSERT_NE(app, 0) << narrow(error);
  }
  void TearDown() override { simhost::resetSession(true); }

  static std::wstring pluginPath(simhost::Form form) {
    return simhost::pluginBesideExecutable(form == simhost::Form::Brx ? L"main_brx" : L"main_arx");
  }

  // Evaluates LISP and answers its value; `printed` gets the text printed meanwhile.
  std::wstring eval(const std::wstring& source, std::wstring* printed = nullptr) {
    const size_t mark = simhost::eventCount();
    const std::wstring value = simhost::evalLisp(source);
    if (printed) *printed = simhost::printedText(mark);
    return value;
  }

  // Evaluates a call of the plug-in as eval does and checks that it left no host resource behind.
  std::wstring call(const std::wstring& source, std::wstring* printed = nullptr) {
    const std::wstring value = eval(source, printed);
    EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{}) << narrow(source);
    return value;
  }

  // The same for a call that should answer nil; answers the text it printed.
  std::wstring callNil(const std::wstring& source) {
    std::wstring printed;
    EXPECT_EQ(call(source, &printed), L"nil") << narrow(source);
    return printed;
  }

  int app = 0;
};

inline std::string formName(const ::testing::TestParamInfo<simhost::Form>& info) {
  return info.param == simhost::Form::Brx ? "brx" : "arx";
}

#define MAIN_PLUGIN_FORMS(suite) \
  INSTANTIATE_TEST_SUITE_P(Forms, suite, ::testing::Values(simhost::Form::Arx, simhost::Form::Brx), formName)
