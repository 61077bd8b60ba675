// The LISP evaluator: special forms, built-in functions, calls of the functions
// that plug-ins registered in the current drawing, per-drawing symbols.
#include "lisp/eval.h"
#include <map>
#include <new>
#include <stdexcept>
#include "lisp/reader.h"
#include "session.h"

using simhost::lisp::V;

namespace simhost::lisp {
namespace {

// Deepest nesting eval accepts; each nested evaluation passes depth + 1, so a form nested past
// 1000 levels fails with a LISP error instead of running the native stack out.
constexpr int kMaxDepth = 1000;

// Built-ins by upper-case name, kept in a function-local static so the table exists on first use,
// even when defineBuiltin runs during another file's static initialisation. Defining a name again
// replaces the earlier function.
std::map<std::wstring, Builtin>& builtins() {
  static std::map<std::wstring, Builtin> b;
  return b;
}

// Symbol values, keyed first by document id and then by upper-case name; a name with no entry
// reads as nil.
std::map<detail::DocId, std::map<std::wstring, V>>& symbols() {
  static std::map<detail::DocId, std::map<std::wstring, V>> s;
  return s;
}

// Only the fourth document hook is given, and it erases every symbol held for the document it
// receives. The result is kept only so that the registration runs at static initialisation.
const int g_hooks = detail::addDocumentHooks({
    nullptr,
    nullptr,
    nullptr,
    [](detail::DocId doc) { symbols().erase(doc); },
});

// Evaluates the arguments left to right, one level deeper than the call.
std::vector<V> evalArgs(const V& rest, int depth) {
  std::vector<V> out;
  for (V p = rest; p && p->kind == Kind::Cons; p = lisp::rest(p)) out.push_back(eval(first(p), depth + 1));
  return out;
}

// Forms whose arguments are not all evaluated before the call. For any other name, `handled` is
// set false and nil is returned, and eval goes on to look up functions.
V special(const std::wstring& name, const V& rest, int depth, bool& handled) {
  handled = true;
  const std::vector<V> items = listItems(rest);
  if (name == L"QUOTE") {
    if (items.size() != 1) throw LispError(items.empty() ? L"too few arguments" : L"too many arguments");
    return items[0];
  }
  if (name == L"SETQ") {
    // Items must come in symbol-value pairs, so (setq a 1 b) fails. Pairs are set in order, so
    // (setq a 1 b a) sets B to 1, and the result is the last value set.
    if (items.empty() || items.size() % 2 != 0) throw LispError(L"too few arguments");
    V value;
    for (size_t k = 0; k < items.size(); k += 2) {
      if (!items[k] || items[k]->kind != Kind::Sym) throw LispError(L"bad argument type: symbolp " + show(items[k]));
      value = eval(items[k + 1], depth + 1);
      detail::setSymbolValue(items[k]->s, value);
    }
    return value;
  }
  if (name == L"IF") {
    if (items.size() < 2) throw LispError(L"too few arguments");
    if (items.size() > 3) throw LispError(L"too many arguments");
    // Any non-nil value counts as true; with no else form, a false test gives nil.
    if (eval(items[0], depth + 1)) return eval(items[1], depth + 1);
    return items.size() == 3 ? eval(items[2], depth + 1) : nullptr;
  }
  if (name == L"PROGN") {
    V value;
    for (const V& f : items) value = eval(f, depth + 1);
    return value;
  }
  handled = false;
  return nullptr;
}

} // namespace

// Upper-cased so that it matches the upper-case names that symbols carry, however the caller
// spelled it.
void defineBuiltin(const std::wstring& name, Builtin fn) { builtins()[upper(name)] = std::move(fn); }

void argCount(const std::vector<V>& args, size_t min, size_t max) {
  if (args.size() < min) throw LispError(L"too few arguments");
  if (args.size() > max) throw LispError(L"too many arguments");
}

// The returned reference points into args and is valid only while args is. A missing argument is
// reported as nil.
const std::wstring& stringArg(const std::vector<V>& args, size_t i) {
  if (i >= args.size() || !args[i] || args[i]->kind != Kind::Str)
    throw LispError(L"bad argument type: stringp " + (i < args.size() ? show(args[i]) : std::wstring(L"nil")));
  return args[i]->s;
}

// Lookup order is special forms, then functions registered in the current document, then
// built-ins. So a registered function hides a built-in of the same name, and no name can hide a
// special form. Atoms other than symbols evaluate to themselves.
V eval(const V& form, int depth) {
  if (depth > kMaxDepth) throw LispError(L"too deep (nesting)");
  if (!form) return nullptr;
  if (form->kind == Kind::Sym) return detail::symbolValue(form->s);
  if (form->kind != Kind::Cons) return form;
  const V head = first(form);
  // Checked before any dispatch, so (f . x) fails even when f names a special form.
  if (!isProperList(form)) throw LispError(L"bad list: " + show(form));
  if (!head || head->kind != Kind::Sym) throw LispError(L"bad function: " + show(head));
  bool handled = false;
  V v = special(head->s, rest(form), depth, handled);
  if (handled) return v;
  if (const detail::FunctionEntry* fn = detail::findFunction(detail::currentDocument(), head->s)) {
    // The entry is copied before the arguments are evaluated, so the call uses it as found even if
    // that evaluation changes the function table.
    const detail::FunctionEntry copy = *fn;
    return detail::invokeFunction(copy, listOf(evalArgs(rest(form), depth)));
  }
  auto b = builtins().find(head->s);
  if (b == builtins().end()) throw LispError(L"no function definition: " + head->s);
  return b->second(evalArgs(rest(form), depth));
}

} // namespace simhost::lisp

namespace simhost::detail {

V symbolValue(const std::wstring& upperName) {
  auto d = lisp::symbols().find(currentDocument());
  if (d == lisp::symbols().end()) return nullptr;
  auto s = d->second.find(upperName);
  return s == d->second.end() ? nullptr : s->second;
}

void setSymbolValue(const std::wstring& upperName, const V& value) {
  lisp::symbols()[currentDocument()][upperName] = value;
}

void resetSymbols() { lisp::symbols().clear(); }

} // namespace simhost::detail

namespace simhost {

namespace {
// The text of an error that is not LISP's own.
std::wstring failureText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return L"not enough memory";
  return L"internal failure: " + detail::exceptionText(e);
}
} // namespace

// All of the source is read before anything is evaluated, so a read error anywhere runs no form at
// all. Forms then run in order, and the first failure stops the rest, with out.line set to the
// line where the failing form begins.
LispOutcome runLisp(const std::wstring& source,
                    const std::function<void(const std::wstring& printed, const std::wstring& value)>& onValue) {
  LispOutcome out;
  std::vector<lisp::Form> forms;
  try {
    forms = lisp::readAll(source);
  } catch (const lisp::ReadError& e) {
    out.ok = false;
    out.error = e.text;
    out.line = e.line;
    return out;
  } catch (const std::exception& e) {
    out.ok = false;
    out.error = failureText(e);
    return out;
  }
  for (const auto& f : forms) {
    // printedText(mark) later returns only what this form printed.
    const size_t mark = eventCount();
    // Whether the value went to onValue, which may have printed part of it.
    bool handed = false;
    try {
      const V v = lisp::eval(f.value);
      const std::wstring printed = printedText(mark);
      const std::wstring value = lisp::show(v);
      // Set before the call, so if onValue itself throws, the handler below does not call it a
      // second time.
      handed = true;
      if (onValue) onValue(printed, value);
      continue;
    } catch (const lisp::LispError& e) {
      out.error = e.text;
    } catch (const std::exception& e) {
      out.error = failureText(e);
    }
    out.ok = false;
    out.line = f.line;
    // A form that failed still hands over what it printed, with an empty value.
    if (onValue && !handed) onValue(printedText(mark), L"");
    return out;
  }
  return out;
}

std::wstring evalLisp(const std::wstring& source) {
  // The notation of the last form's value; a source with no forms gives nil.
  std::wstring last = L"nil";
  const LispOutcome r = runLisp(source, [&](const std::wstring&, const std::wstring& value) { last = value; });
  if (r.ok) return last;
  return L"; error: " + r.error;
}

} // namespace simhost

// ---- LISP symbols through the host interface ------------------------------------------

int acedPutSym(const ACHAR* sym, resbuf* value) {
  using namespace simhost::detail;
  // Refuses a null or empty name, and document id 0.
  if (!sym || !*sym || currentDocument() == 0) return RTERROR;
  try {
    const V list = chainToList(value);
    // A one-item chain is stored as that item alone; a longer chain stays a list.
    const V v = list && !simhost::lisp::rest(list) ? simhost::lisp::first(list) : list;
    setSymbolValue(simhost::lisp::upper(sym), v);
  } catch (const simhost::lisp::LispError&) {
    return RTERROR;
  }
  return RTNORM;
}

int acedGetSym(const ACHAR* sym, resbuf** value) {
  using namespace simhost::detail;
  if (!sym || !value) return RTERROR;
  // Names are upper-cased, so the lookup ignores case. A cons goes to argumentsToChain as the
  // single item of a one-item list; any other value, nil included, goes through valueToItem.
  const V v = symbolValue(simhost::lisp::upper(sym));
  try {
    *value = v && v->kind == simhost::lisp::Kind::Cons ? argumentsToChain(simhost::lisp::listOf({v})) : valueToItem(v);
  } catch (const simhost::lisp::LispError&) {
    *value = nullptr;
    return RTERROR;
  }
  return RTNORM;
}
