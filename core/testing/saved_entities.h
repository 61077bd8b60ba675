#pragma once
// The entities of a drawing as the host saves them, for tests that compare a
// drawing before and after a call byte for byte.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "simhost/dxf.h"

// The ENTITIES section of the current drawing as the host saves it: every live
// entity in drawing order with its handle, its data, its sub-entities and xdata.
inline std::string entitiesSection() {
  std::string text;
  std::wstring error;
  EXPECT_TRUE(simhost::drawingText(0, text, &error)) << std::string(error.begin(), error.end());
  const size_t begin = text.find("\nENTITIES\r\n");
  const size_t end = text.find("\nENDSEC\r\n", begin);
  EXPECT_NE(begin, std::string::npos);
  return begin == std::string::npos ? text : text.substr(begin, end - begin);
}

// Where two saved sections first differ, as a few lines of each ("" when equal).
inline std::string firstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = expected.rfind("\n0\r\n", at) == std::string::npos ? 0 : expected.rfind("\n0\r\n", at);
  auto excerpt = [&](const std::string& s) {
    return s.substr(std::min(from, s.size()), std::min<size_t>(240, s.size() - std::min(from, s.size())));
  };
  return "differs at byte " + std::to_string(at) + " (of " + std::to_string(expected.size()) + " and " +
         std::to_string(actual.size()) + ")\n--- before:\n" + excerpt(expected) + "\n--- after:\n" + excerpt(actual);
}
