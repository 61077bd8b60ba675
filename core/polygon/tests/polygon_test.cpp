// PuntInPolygon and PuntOnPolygon through LISP: answers and messages.
#include <gtest/gtest.h>

#include "testing/main_plugin.h"

namespace {

class PolygonTests : public MainPlugin {};

const wchar_t* kT = L"T";
const wchar_t* kNil = L"nil";

// The polygon closes itself even when the first vertex is not repeated; heights and non-point
// items are ignored, and 2D vertices do not count, so all-2D input gives nil.
TEST_P(PolygonTests, PointInPolygon) {
  const LispCase cases[] = {
      {L"(PuntInPolygon '(5 5) '((0 0 0) (10 0 0) (10 10 0) (0 10 0) (0 0 0)))", kT},
      {L"(PuntInPolygon '(15 5) '((0 0 0) (10 0 0) (10 10 0) (0 10 0) (0 0 0)))", kNil},
      {L"(PuntInPolygon '(5 5) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kT},           // closed without repeating
      {L"(PuntInPolygon '(-1 5) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kNil},        // beyond the closing side
      {L"(PuntInPolygon '(5 5) '((0 0 7) (10 0 -3) \"x\" 1 (10 10 2) (0 10 0)))", kT},  // heights and other items
      {L"(PuntInPolygon '(7 7) '((0 0 0) (10 0 0) (10 10 0) (5 2 0) (0 10 0)))", kNil}, // in the notch
      {L"(PuntInPolygon '(5 1) '((0 0 0) (10 0 0) (10 10 0) (5 2 0) (0 10 0)))", kT},
      {L"(PuntInPolygon '(5 5) '((0 0) (10 0) (10 10) (0 10)))", kNil}, // 2D points are not vertices
      {L"(PuntInPolygon '(5 5) '(1 2 3 4))", kNil},
  };
  // Each case must answer quietly; printing appears only for argument errors.
  for (const LispCase& c : cases) {
    std::wstring printed;
    EXPECT_EQ(call(c.source, &printed), c.expected) << narrow(c.source);
    EXPECT_EQ(printed, L"");
  }
}

// Only 3D points become vertices, the last point is not joined back to the first, and heights play
// no part in the answer.
TEST_P(PolygonTests, PointOnPolyline) {
  const LispCase cases[] = {
      {L"(PuntOnPolygon '(5 0 7) '((0 0 0) (10 0 0)))", kT}, // heights play no part
      {L"(PuntOnPolygon '(5 0.5 0) '((0 0 0) (10 0 0)))", kNil},
      {L"(PuntOnPolygon '(0 5 0) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kNil}, // no closing side
      {L"(PuntOnPolygon '(10 5 0) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kT},
      {L"(PuntOnPolygon '(10.0009 10 0) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kT}, // near a vertex
      {L"(PuntOnPolygon '(10.002 10 0) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))", kNil},
      {L"(PuntOnPolygon '(3 4 0) '((0 0 9) (6 8 -9)))", kT},
      {L"(PuntOnPolygon '(12 0 0) '((0 0 0) (10 0 0)))", kNil}, // on the line, beyond the end
      {L"(PuntOnPolygon '(0 0 0) '((0 0 0)))", kNil},           // fewer than two points
      {L"(PuntOnPolygon '(5 0 0) '((0 0 0) \"a\" (10 0 0)))", kT},
      {L"(PuntOnPolygon '(5 0 0) '((0 0) (10 0)))", kNil},
  };
  for (const LispCase& c : cases) {
    std::wstring printed;
    EXPECT_EQ(call(c.source, &printed), c.expected) << narrow(c.source);
    EXPECT_EQ(printed, L"");
  }
}

// PuntInPolygon needs a 2D point and PuntOnPolygon a 3D one; each argument error prints its
// message and answers nil.
TEST_P(PolygonTests, ArgumentMessages) {
  const LispCase cases[] = {
      {L"(PuntInPolygon)", L"\nGeen argumenten toegekend !"},
      {L"(PuntInPolygon '(5 5 0) '((0 0 0) (10 0 0) (10 10 0)))", L"\n rtpoint\n"},
      {L"(PuntInPolygon 5 '((0 0 0) (10 0 0) (10 10 0)))", L"\n rtpoint\n"},
      {L"(PuntInPolygon '(5 5))", L"\nERROR : first argument is not a list or not nil!"},
      {L"(PuntInPolygon '(5 5) nil)", L"\nERROR : first argument is not a list or not nil!"},
      {L"(PuntInPolygon '(5 5) \"square\")", L"\nERROR : first argument is not a list or not nil!"},
      {L"(PuntOnPolygon)", L"\nGeen argumenten toegekend !"},
      {L"(PuntOnPolygon '(5 0) '((0 0 0) (10 0 0)))", L"\nERROR : first argument is not a point!"},
      {L"(PuntOnPolygon \"p\" '((0 0 0) (10 0 0)))", L"\nERROR : first argument is not a point!"},
      {L"(PuntOnPolygon '(5 0 0))", L"\nERROR : second argument is not a list or not nil!"},
      {L"(PuntOnPolygon '(5 0 0) nil)", L"\nERROR : second argument is not a list or not nil!"},
      {L"(PuntOnPolygon '(5 0 0) 7.5)", L"\nERROR : second argument is not a list or not nil!"},
  };
  for (const LispCase& c : cases) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
}

// Both host forms are instantiated for every test of this fixture.
MAIN_PLUGIN_FORMS(PolygonTests);

} // namespace
