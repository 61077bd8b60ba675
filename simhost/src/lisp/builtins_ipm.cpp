// simhost's LISP hook for input points: (sim:ipm names [computed]) fires an
// input-point event in the current drawing with the entities `names` (a list
// of entity names, nil for an empty aperture) in the cursor's aperture and the
// computed flag (T when not given). It prints the text each monitor handed back
// for the tooltip and answers those texts as a list (nil for a monitor that
// handed back none), or nil when no monitor watches the drawing.
#include "lisp/eval.h"
#include "session.h"
#include "simhost/classes/inputevents.h"

namespace simhost::lisp {
namespace {

const bool g_defined = [] {
  defineBuiltin(L"sim:ipm", [](const std::vector<V>& a) {
    argCount(a, 1, 2);
    if (!isProperList(a[0])) throw LispError(L"sim:ipm: a list of entity names is expected, got " + show(a[0]));
    std::vector<AcDbObjectId> aperture;
    for (const V& item : listItems(a[0])) {
      if (!item || item->kind != Kind::Ename)
        throw LispError(L"sim:ipm: an entity name is expected, got " + show(item));
      AcDbObjectId id;
      if (acdbGetObjectId(id, item->name) != Acad::eOk) throw LispError(L"sim:ipm: no such entity " + show(item));
      aperture.push_back(id);
    }
    const bool computed = a.size() < 2 || a[1];
    std::vector<V> texts;
    for (const MonitorAnswer& answer : fireInputPoint(detail::currentDocument(), computed, aperture)) {
      if (answer.textTouched && !answer.textNull) {
        logEvent(EventKind::Print, answer.text);
        texts.push_back(mkStr(answer.text));
      } else {
        texts.push_back(nullptr);
      }
    }
    return listOf(texts);
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
