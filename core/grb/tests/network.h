#pragma once
// The plug-in loaded in simhost with a small line network drawn as LWPOLYLINEs,
// and results read back as sets of their top-level items.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "polyline/tests/drawn.h"
#include "testing/main_plugin.h"

namespace grb_test {

struct Line {
  const wchar_t* layer;
  std::initializer_list<polyline_test::V> vertices;
  int flags = 0;
  const wchar_t* linetype = nullptr;
};

// The top-level items of a LISP list in notation, sorted; nil gives none.
inline std::vector<std::wstring> Items(const std::wstring& list) {
  std::vector<std::wstring> out;
  if (list == L"nil") return out;
  int depth = 0;
  std::wstring item;
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    const wchar_t c = list[i];
    if (c == L'(') ++depth;
    if (c == L')') --depth;
    if (c == L' ' && depth == 0) {
      if (!item.empty()) out.push_back(item);
      item.clear();
      continue;
    }
    item += c;
  }
  if (!item.empty()) out.push_back(item);
  std::sort(out.begin(), out.end());
  return out;
}

class Network : public MainPlugin {
protected:
  // A new session with the plug-in loaded again, for one more case in the same test.
  void Restart() {
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
  }
  // Draws the lines in order; names_ gets each one's name in LISP notation.
  void Draw(std::initializer_list<Line> lines) {
    names_.clear();
    for (const Line& l : lines) {
      ASSERT_TRUE(polyline_test::LwPolyline(l.vertices, l.flags, l.layer, l.linetype));
      names_.push_back(eval(L"(entlast)"));
    }
  }
  // `text` with every "#k" replaced by the name of line k (0 to 9).
  std::wstring Named(std::wstring text) const {
    for (size_t at; (at = text.find(L'#')) != std::wstring::npos;)
      text.replace(at, 2, names_.at(static_cast<size_t>(text[at + 1] - L'0')));
    return text;
  }
  std::vector<std::wstring> names_;
};

} // namespace grb_test
