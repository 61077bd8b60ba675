// simhost's LISP hooks for the class layer: the folder browser's answer and
// the scripted user of dialogs, so that commands with dialogs run from scripts.
#include "lisp/eval.h"
#include "simhost/classes/scripting.h"

namespace simhost::lisp {
namespace {

int intArg(const V& v, const wchar_t* what) {
  if (!v || v->kind != Kind::Int) throw LispError(std::wstring(what) + L": an integer is expected, got " + show(v));
  return v->i;
}

const bool g_defined = [] {
  // (sim:browse "folder") picks that folder in the next folder browser;
  // (sim:browse 'cancel) cancels it; (sim:browse 'virtual) picks an item without a path.
  defineBuiltin(L"sim:browse", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    const V& v = a[0];
    if (v && v->kind == Kind::Str) scriptBrowse(v->s);
    else if (v && v->kind == Kind::Sym && v->s == L"CANCEL") scriptBrowseCancel();
    else if (v && v->kind == Kind::Sym && v->s == L"VIRTUAL") scriptBrowseVirtual();
    else throw LispError(L"sim:browse: a folder, 'cancel or 'virtual is expected, got " + show(v));
    return mkT();
  });
  // (sim:dialog action...): queues the scripted user's actions for the next
  // dialogs: (select id index-or-text), (type id "text"), (click id), (close).
  defineBuiltin(L"sim:dialog", [](const std::vector<V>& a) {
    for (const V& act : a) {
      const V head = act && act->kind == Kind::Cons ? first(act) : V();
      if (!head || head->kind != Kind::Sym)
        throw LispError(L"sim:dialog: an action list is expected, got " + show(act));
      const std::wstring verb = head->s;
      const V id = first(rest(act));
      const V arg = first(rest(rest(act)));
      if (verb == L"SELECT" && arg && arg->kind == Kind::Str)
        scriptSelectText(intArg(id, L"sim:dialog select"), arg->s);
      else if (verb == L"SELECT") scriptSelect(intArg(id, L"sim:dialog select"), intArg(arg, L"sim:dialog select"));
      else if (verb == L"TYPE" && arg && arg->kind == Kind::Str) scriptType(intArg(id, L"sim:dialog type"), arg->s);
      else if (verb == L"CLICK") scriptClick(intArg(id, L"sim:dialog click"));
      else if (verb == L"CLOSE") scriptClose();
      else throw LispError(L"sim:dialog: unknown action " + show(act));
    }
    return mkT();
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
