#pragma once
// The list of open drawings (documents) and the current one.
//
// A document is known by its id (1, 2, ...; never reused in a session; 0 means
// none). Components that keep per-drawing state (the database, the LISP tables,
// the variables) register hooks and keep their own records keyed by id:
//   created(id)  runs when a document is made, before plug-ins hear of it;
//   opened(id)   runs after every created hook, with the document current
//                (the loader sends message 3 from here);
//   closing(id)  runs before a document goes, with it current (message 4);
//   destroyed(id) runs last, in reverse order of registration.
// The session starts with one empty drawing unless startSession(false) is used.
#include <functional>
#include <string>
#include <vector>
#include "simhost/export.h"

namespace simhost::detail {

using DocId = int;

struct DocumentHooks {
  std::function<void(DocId)> created;
  std::function<void(DocId)> opened;
  std::function<void(DocId)> closing;
  std::function<void(DocId)> destroyed;
};

// Registers hooks; documents already open get `created` (and `opened`) at once.
// Returns a key for removeDocumentHooks.
SIMHOST_API int addDocumentHooks(const DocumentHooks& hooks);
SIMHOST_API void removeDocumentHooks(int key);

SIMHOST_API DocId currentDocument();           // 0 when no drawing is open
SIMHOST_API bool setCurrentDocument(DocId id); // false for an unknown id
SIMHOST_API bool documentExists(DocId id);
SIMHOST_API std::vector<DocId> openDocuments();  // in opening order
SIMHOST_API std::wstring documentName(DocId id); // "" for an unknown id

SIMHOST_API DocId newDocument(const std::wstring& name = L""); // opens and makes current
SIMHOST_API bool closeDocument(DocId id);                      // the next open one becomes current

// Runs `fn` with `id` current, then restores the document that was current.
SIMHOST_API void withCurrentDocument(DocId id, const std::function<void()>& fn);

// Closes every document; with `withDrawing`, opens one empty drawing again.
SIMHOST_API void resetDocuments(bool withDrawing);

} // namespace simhost::detail
