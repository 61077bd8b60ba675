#pragma once
// Shared pieces of the drawing-side tests.
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include <vector>
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace simhost::testing {

// A list as text, one "(code value)" per item; names show as <name>. Reals
// with %g, or with every digit (%.17g) when `exact`.
inline std::wstring render(const resbuf* rb, bool exact = false) {
  std::wstring out;
  wchar_t buf[160];
  const wchar_t* one = exact ? L" %.17g" : L" %g";
  const wchar_t* three = exact ? L" %.17g %.17g %.17g" : L" %g %g %g";
  for (; rb; rb = rb->rbnext) {
    const int c = rb->restype;
    out += L"(" + std::to_wstring(c);
    if (c == -1 || c == -2) {
      out += L" <name>";
    } else if (c == -3) {
    } else if ((c >= 0 && c <= 9) || c == 100 || (c >= 1000 && c <= 1009) || c == -4) {
      out += L" \"" + std::wstring(rb->resval.rstring ? rb->resval.rstring : L"(null)") + L"\"";
    } else if ((c >= 10 && c <= 18) || (c >= 1010 && c <= 1019)) {
      swprintf(buf, 160, three, rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
      out += buf;
    } else if ((c >= 38 && c <= 59) || (c >= 1040 && c <= 1042)) {
      swprintf(buf, 160, one, rb->resval.rreal);
      out += buf;
    } else if ((c >= 60 && c <= 79) || (c >= 1060 && c <= 1070)) {
      out += L" " + std::to_wstring(rb->resval.rint);
    } else if ((c >= 90 && c <= 99) || c == 1071) {
      out += L" " + std::to_wstring(rb->resval.rlong);
    }
    out += L")";
  }
  return out;
}

// The types of the entities a block definition holds, in order; none when the
// drawing has no such block.
inline std::vector<std::wstring> blockEntityTypes(const wchar_t* name) {
  std::vector<std::wstring> types;
  resbuf* block = acdbTblSearch(L"BLOCK", name, 0);
  for (resbuf* rb = block; rb; rb = rb->rbnext) {
    if (rb->restype != -2) continue;
    ads_name e{rb->resval.rlname[0], rb->resval.rlname[1]};
    do {
      resbuf* list = acdbEntGet(e);
      if (!list) {
        types.push_back(L"<unreadable>");
        break;
      }
      types.push_back(list->rbnext->resval.rstring);
      acutRelRb(list);
    } while (acdbEntNext(e, e) == RTNORM);
  }
  acutRelRb(block);
  return types;
}

// Each test works in a drawing of its own, current for its duration; the live
// counters must come back to where they started.
struct DrawingTest : ::testing::Test {
  simhost::Drawing* dwg = nullptr;
  int previous = 0;
  int doc = 0;
  simhost::Counters before;
  void SetUp() override {
    previous = simhost::currentDrawing();
    doc = simhost::newDrawing();
    dwg = simhost::activeDatabase();
    before = simhost::counters();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), before) << simhost::describeDelta(before, simhost::counters());
    simhost::closeDrawing(doc);
    simhost::setCurrentDrawing(previous);
  }
};

} // namespace simhost::testing
