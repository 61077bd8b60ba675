#pragma once
// Test fixture: a fresh simhost session with the real plug-in `main` loaded in
// one host form (the test parameter), so that tests call it through LISP.
#include <gtest/gtest.h>
#include <string>
#include "simhost/testapi.h"

class MainPlugin : public ::testing::TestWithParam<simhost::Form> {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    std::wstring error;
    app = simhost::loadApplication(pluginPath(GetParam()), GetParam(), &error);
    ASSERT_NE(app, 0) << std::string(error.begin(), error.end());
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

  int app = 0;
};

inline std::string formName(const ::testing::TestParamInfo<simhost::Form>& info) {
  return info.param == simhost::Form::Brx ? "brx" : "arx";
}

#define MAIN_PLUGIN_FORMS(suite) \
  INSTANTIATE_TEST_SUITE_P(Forms, suite, ::testing::Values(simhost::Form::Arx, simhost::Form::Brx), formName)
