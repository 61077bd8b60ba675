// The list of open drawings and the current one (see documents.h).
#include "documents.h"
#include <algorithm>
#include <memory>
#include "internal.h"

namespace simhost::detail {
namespace {

struct DocumentRecord {
  DocId id;
  std::wstring name;
};

using Hooks = std::vector<std::pair<int, DocumentHooks>>;

struct DocumentList {
  // Shared as they stand: a drawing that opens or closes holds them while a
  // hook may register further hooks, without copying (a drawing can close when
  // nothing more can be allocated).
  std::shared_ptr<const Hooks> hooks = std::make_shared<const Hooks>();
  int nextKey = 1;
  std::vector<DocumentRecord> docs;
  DocId current = 0;
  DocId nextId = 1;
  bool started = false; // the initial drawing has been opened (or declined)
  bool withDrawing = true;
};

DocumentList& list() {
  static DocumentList l;
  return l;
}

// The session opens its first drawing lazily, so that every component of the
// library has registered its hooks (static initialisation) before it exists.
void ensureStarted() {
  DocumentList& l = list();
  if (l.started) return;
  l.started = true;
  if (l.withDrawing) newDocument();
}

DocumentRecord* find(DocId id) {
  for (auto& d : list().docs)
    if (d.id == id) return &d;
  return nullptr;
}

} // namespace

int addDocumentHooks(const DocumentHooks& hooks) {
  DocumentList& l = list();
  const int key = l.nextKey++;
  auto more = std::make_shared<Hooks>(*l.hooks);
  more->emplace_back(key, hooks);
  l.hooks = std::move(more);
  for (const auto& d : l.docs)
    if (hooks.created) hooks.created(d.id);
  for (const auto& d : l.docs)
    if (hooks.opened) withCurrentDocument(d.id, [&] { hooks.opened(d.id); });
  return key;
}

void removeDocumentHooks(int key) {
  auto fewer = std::make_shared<Hooks>(*list().hooks);
  fewer->erase(std::remove_if(fewer->begin(), fewer->end(), [&](const auto& e) { return e.first == key; }),
               fewer->end());
  list().hooks = std::move(fewer);
}

DocId currentDocument() {
  ensureStarted();
  return list().current;
}

bool setCurrentDocument(DocId id) {
  ensureStarted();
  if (!find(id)) return false;
  list().current = id;
  return true;
}

bool documentExists(DocId id) {
  ensureStarted();
  return find(id) != nullptr;
}

std::vector<DocId> openDocuments() {
  ensureStarted();
  std::vector<DocId> ids;
  for (const auto& d : list().docs) ids.push_back(d.id);
  return ids;
}

std::wstring documentName(DocId id) {
  ensureStarted();
  const DocumentRecord* d = find(id);
  return d ? d->name : std::wstring();
}

// Runs the destroyed hooks of `id` and drops its record; a hook's failure goes
// to `steps` and the others run all the same.
static void destroy(DocId id, const Hooks& hooks, AllSteps& steps) {
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    if (it->second.destroyed) steps.run([&] { it->second.destroyed(id); });
  DocumentList& l = list();
  l.docs.erase(std::remove_if(l.docs.begin(), l.docs.end(), [&](const DocumentRecord& d) { return d.id == id; }),
               l.docs.end());
  if (l.current == id || (l.current != 0 && !find(l.current))) l.current = l.docs.empty() ? 0 : l.docs.front().id;
}

DocId newDocument(const std::wstring& name) {
  DocumentList& l = list();
  l.started = true;
  const std::shared_ptr<const Hooks> hooks = l.hooks;
  const DocId id = l.nextId++;
  const DocId before = l.current;
  l.docs.push_back({id, name.empty() ? L"Drawing" + std::to_wstring(id) + L".dwg" : name});
  try {
    l.current = id;
    for (const auto& [key, h] : *hooks)
      if (h.created) h.created(id);
    for (const auto& [key, h] : *hooks)
      if (h.opened) {
        l.current = id;
        h.opened(id);
      }
  } catch (...) {
    // A drawing that could not be made whole is not opened at all.
    AllSteps ignored;
    destroy(id, *hooks, ignored);
    if (before && find(before)) l.current = before;
    throw;
  }
  l.current = id;
  return id;
}

bool closeDocument(DocId id) {
  ensureStarted();
  DocumentList& l = list();
  if (!find(id)) return false;
  const std::shared_ptr<const Hooks> hooks = l.hooks;
  // The drawing goes whatever a hook meets; the first failure is passed on after.
  AllSteps steps;
  for (const auto& entry : *hooks) {
    const auto& h = entry.second;
    if (h.closing) steps.run([&] { withCurrentDocument(id, [&] { h.closing(id); }); });
  }
  destroy(id, *hooks, steps);
  steps.rethrow();
  return true;
}

void withCurrentDocument(DocId id, const std::function<void()>& fn) {
  DocumentList& l = list();
  const DocId before = l.current;
  l.current = id;
  struct Restore {
    DocumentList& l;
    DocId before;
    ~Restore() {
      if (before == 0 || find(before)) l.current = before;
      else l.current = l.docs.empty() ? 0 : l.docs.front().id;
    }
  } restore{l, before};
  fn();
}

void resetDocuments(bool withDrawing) {
  DocumentList& l = list();
  l.started = true;
  AllSteps steps;
  while (!l.docs.empty()) steps.run([&] { closeDocument(l.docs.back().id); });
  l.withDrawing = withDrawing;
  if (withDrawing) newDocument();
  steps.rethrow();
}

} // namespace simhost::detail
