// The document manager of the class interface: one document object per open
// drawing, made on first use, with its input-point manager; reactors told
// before a document is destroyed; input-point events fired at the monitors.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include "classes/classes.h"
#include "internal.h"
#include "session.h"
#include "simhost/classes/inputevents.h"

using namespace simhost;
using namespace simhost::detail;

namespace {

// Keeps process-wide document state: AcApDocument objects made on demand per drawing id, the
// manager's reactors, and per drawing the input-point monitors with the application that
// registered each. The state is built on first use together with a hook that calls destroyDocument
// for a drawing's id; destroyDocument tells the reactors, logs monitors still registered as
// leftovers and drops the document. AcEdInputPointManager adds and removes registrations,
// fireInputPoint calls each monitor as its application with the drawing made current and reports
// what each wrote, and dropMonitorsOf forgets an unloaded application's monitors.
struct Registration {
  AcEdInputPointMonitor* monitor;
  int app;
};

struct DocState {
  std::map<int, std::unique_ptr<AcApDocument>> documents;
  std::vector<AcApDocManagerReactor*> reactors;
  std::map<int, std::vector<Registration>> monitors; // by drawing, in registration order
};

// Declared ahead because the hook set up in docState refers to it.
void destroyDocument(int drawing);

// Never freed: plug-ins may reach the manager from their static destructors,
// which can run after simhost's own.
DocState& docState() {
  // The lambda runs once, so the hook is added once however often the state is reached.
  static DocState* s = [] {
    DocState* state = new DocState;
    addDocumentHooks({nullptr, nullptr, nullptr, [](DocId id) { destroyDocument(id); }});
    return state;
  }();
  return *s;
}

AcApDocument* documentFor(int drawing) {
  // Answers null for id 0 and for a drawing that no longer exists; otherwise the same object on
  // every call for that drawing.
  if (drawing == 0 || !documentExists(drawing)) return nullptr;
  std::unique_ptr<AcApDocument>& slot = docState().documents[drawing];
  if (!slot) slot = std::make_unique<AcApDocument>(drawing);
  return slot.get();
}

std::wstring appText(int app) { return L"application " + std::to_wstring(app); }

void destroyDocument(int drawing) {
  DocState& s = docState();
  auto found = s.documents.find(drawing);
  if (found == s.documents.end()) return;
  AcApDocument* document = found->second.get();
  // A copy, so reactors may remove themselves or others during the callback; any reactor removed
  // meanwhile is skipped, and each one's exception is caught so the rest are still told.
  const std::vector<AcApDocManagerReactor*> reactors = s.reactors;
  for (AcApDocManagerReactor* r : reactors) {
    if (std::find(s.reactors.begin(), s.reactors.end(), r) == s.reactors.end()) continue;
    try {
      r->documentToBeDestroyed(document);
    } catch (const std::exception& e) {
      noteEscapedException(L"documentToBeDestroyed", exceptionText(e));
    } catch (...) {
      noteEscapedException(L"documentToBeDestroyed", L"unknown exception");
    }
  }
  auto left = s.monitors.find(drawing);
  if (left != s.monitors.end()) {
    for (const Registration& r : left->second)
      logEvent(EventKind::Leftover, L"input-point monitor left registered in drawing " + std::to_wstring(drawing) +
                                        L" by " + appText(r.app));
    s.monitors.erase(left);
  }
  // The document is erased last, so the reactors received a live object.
  s.documents.erase(drawing);
}

// A text pointer value no monitor hands back: tells whether the output was written.
ACHAR g_untouchedText[1] = {0};
// Written into the append flag before the call; a monitor that assigns the bool leaves 0 or 1
// there, so finding this byte afterwards means it did not.
const unsigned char kUntouchedFlag = 0xA5;

} // namespace

// ---- monitors -------------------------------------------------------------------------------
AcEdInputPointMonitor::~AcEdInputPointMonitor() = default;

bool AcEdInputPointMonitor::excludeFromOsnapCalculation(const AcDbObjectId*, int, intptr_t) { return false; }

Acad::ErrorStatus AcEdInputPointManager::addPointMonitor(AcEdInputPointMonitor* monitor) {
  if (!monitor) return Acad::eInvalidInput;
  // The same monitor is refused twice in one drawing but may be registered in another drawing.
  auto found = docState().monitors.find(m_drawing);
  if (found != docState().monitors.end())
    for (const Registration& r : found->second)
      if (r.monitor == monitor) {
        logEvent(EventKind::Fail, L"addPointMonitor refused in drawing " + std::to_wstring(m_drawing) +
                                      L": the monitor is registered already");
        return Acad::eInvalidInput;
      }
  // Everything the registration needs is made first: a failure leaves it unregistered.
  Application* app = runningApplication();
  const std::wstring line =
      L"addPointMonitor drawing " + std::to_wstring(m_drawing) + L" " + appText(app ? app->id : 0);
  // With room for the log line and the list entry reserved first, the push_back and logEvent below
  // do not fail after the registration is half made.
  reserveEvents(1, line.size());
  std::vector<Registration>& list = docState().monitors[m_drawing];
  try {
    list.reserve(list.size() + 1);
  } catch (...) {
    // operator[] may have just made an empty list; it is removed before rethrowing so no empty
    // entry stays behind.
    if (list.empty()) docState().monitors.erase(m_drawing);
    throw;
  }
  list.push_back({monitor, app ? app->id : 0});
  logEvent(EventKind::Other, line);
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removePointMonitor(AcEdInputPointMonitor* monitor) noexcept {
  auto found = docState().monitors.find(m_drawing);
  if (found == docState().monitors.end()) return Acad::eKeyNotFound;
  std::vector<Registration>& list = found->second;
  auto it = std::find_if(list.begin(), list.end(), [&](const Registration& r) { return r.monitor == monitor; });
  if (it == list.end()) return Acad::eKeyNotFound;
  detail::logIfPossible(EventKind::Other, [&] {
    return L"removePointMonitor drawing " + std::to_wstring(m_drawing) + L" " + appText(it->app);
  });
  list.erase(it);
  // Empty lists are removed so that pointMonitorCount and destroyDocument see only drawings that
  // still have monitors.
  if (list.empty()) docState().monitors.erase(found);
  return Acad::eOk;
}

// ---- documents -----------------------------------------------------------------------------
AcRxClass* AcApDocument::desc() {
  static AcRxClass cls(L"AcApDocument", AcRxObject::desc());
  return &cls;
}
AcRxClass* AcApDocument::isA() const { return desc(); }
AcApDocument* AcApDocument::cast(const AcRxObject* p) {
  return p && p->isKindOf(desc()) ? static_cast<AcApDocument*>(const_cast<AcRxObject*>(p)) : nullptr;
}

AcApDocument::AcApDocument(int drawing)
    : m_drawing(drawing), m_inputPoints(new AcEdInputPointManager(drawing)), m_fileName(nullptr) {
  // The name is copied into a buffer the document owns and frees in its destructor, so fileName
  // stays valid for the document's life.
  const std::wstring name = documentName(drawing);
  m_fileName = new ACHAR[name.size() + 1];
  std::copy(name.begin(), name.end(), m_fileName);
  m_fileName[name.size()] = 0;
}

AcApDocument::~AcApDocument() {
  delete m_inputPoints;
  delete[] m_fileName;
}

AcDbDatabase* AcApDocument::database() const {
  if (!documentExists(m_drawing)) return nullptr;
  AcDbDatabase* db = nullptr;
  // Reads the working database with this drawing made current for the call; null once the drawing
  // is gone.
  withCurrentDocument(m_drawing, [&] { db = acdbHostApplicationServices()->workingDatabase(); });
  return db;
}

const ACHAR* AcApDocument::fileName() const { return m_fileName; }
AcEdInputPointManager* AcApDocument::inputPointManager() const { return m_inputPoints; }

AcApDocManagerReactor::~AcApDocManagerReactor() = default;
void AcApDocManagerReactor::documentToBeDestroyed(AcApDocument*) {}

AcRxClass* AcApDocManager::desc() {
  static AcRxClass cls(L"AcApDocManager", AcRxObject::desc());
  return &cls;
}
AcRxClass* AcApDocManager::isA() const { return desc(); }

// Null when no drawing is current, since documentFor answers null for id 0.
AcApDocument* AcApDocManager::curDocument() const { return documentFor(currentDocument()); }

int AcApDocManager::documentCount() const { return static_cast<int>(openDocuments().size()); }

AcApDocument* AcApDocManager::document(int index) const {
  const std::vector<DocId> ids = openDocuments();
  if (index < 0 || index >= static_cast<int>(ids.size())) return nullptr;
  // Index follows the order openDocuments gives; out of range answers null.
  return documentFor(ids[static_cast<size_t>(index)]);
}

void AcApDocManager::addReactor(AcApDocManagerReactor* reactor) {
  std::vector<AcApDocManagerReactor*>& r = docState().reactors;
  // Null and already-added reactors are ignored, so each is told at most once per document.
  if (reactor && std::find(r.begin(), r.end(), reactor) == r.end()) r.push_back(reactor);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* reactor) noexcept {
  std::vector<AcApDocManagerReactor*>& r = docState().reactors;
  r.erase(std::remove(r.begin(), r.end(), reactor), r.end());
}

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager* manager = new AcApDocManager;
  // Reaches the state so the destroy hook is in place before a plug-in gets any document.
  docState();
  return manager;
}

namespace simhost::detail {

void dropMonitorsOf(int app, AllSteps& steps) {
  DocState& s = docState();
  for (auto it = s.monitors.begin(); it != s.monitors.end();) {
    std::vector<Registration>& list = it->second;
    for (auto r = list.begin(); r != list.end();) {
      if (r->app == app) {
        steps.run([&] {
          logEvent(EventKind::Leftover, L"input-point monitor left registered in drawing " +
                                            std::to_wstring(it->first) + L" by unloaded " + appText(app));
        });
        r = list.erase(r);
      } else {
        ++r;
      }
    }
    // A drawing whose list became empty is dropped from the map; erase hands back the next
    // drawing.
    it = list.empty() ? s.monitors.erase(it) : std::next(it);
  }
}

} // namespace simhost::detail

namespace simhost {

std::vector<MonitorAnswer> fireInputPoint(int drawing, bool computed, const std::vector<AcDbObjectId>& aperture) {
  std::vector<MonitorAnswer> answers;
  AcApDocument* document = documentFor(drawing);
  // A drawing without a document gets no log line and an empty answer list.
  if (!document) return answers;
  DocState& s = docState();
  logEvent(EventKind::Other, L"input point in drawing " + std::to_wstring(drawing) + (computed ? L", computed" : L"") +
                                 L", " + std::to_wstring(aperture.size()) + L" in the aperture");
  auto registered = s.monitors.find(drawing);
  // A copy, because monitors may add or remove registrations while they are called.
  const std::vector<Registration> monitors =
      registered == s.monitors.end() ? std::vector<Registration>() : registered->second;
  withCurrentDocument(drawing, [&] {
    for (const Registration& reg : monitors) {
      // A monitor that an earlier one removed is not called.
      auto now = s.monitors.find(drawing);
      if (now == s.monitors.end() || std::none_of(now->second.begin(), now->second.end(),
                                                  [&](const Registration& r) { return r.monitor == reg.monitor; }))
        continue;
      MonitorAnswer a;
      a.app = reg.app;
      bool append;
      // The bool is filled with the flag byte and read back as a raw byte, so an unassigned value
      // can be told from true and false.
      std::memset(&append, kUntouchedFlag, sizeof append);
      ACHAR* text = g_untouchedText;
      const Counters before = counters();
      {
        RunningScope scope(findApplication(reg.app));
        try {
          a.status = reg.monitor->monitorInputPoint(append, text, document, computed,
                                                    aperture.empty() ? nullptr : aperture.data(),
                                                    static_cast<int>(aperture.size()));
        } catch (const std::exception& e) {
          noteEscapedException(L"monitorInputPoint", exceptionText(e));
        } catch (...) {
          noteEscapedException(L"monitorInputPoint", L"unknown exception");
        }
      }
      a.delta = countersDelta(before, counters());
      unsigned char raw = 0;
      std::memcpy(&raw, &append, 1);
      a.appendTouched = raw != kUntouchedFlag;
      // Only an assigned byte of 1 counts as true; textNull records a monitor that set the text
      // pointer to null.
      a.append = raw == 1;
      a.textTouched = text != g_untouchedText;
      a.textNull = a.textTouched && !text;
      if (a.textTouched && text) a.text = text;
      // The counters are read again for the log text, after a leftover was found in the stored
      // delta.
      if (!(a.delta == Counters{}))
        logEvent(EventKind::Leftover,
                 L"input-point monitor of " + appText(reg.app) + L" left " + describeDelta(before, counters()));
      answers.push_back(a);
    }
  });
  return answers;
}

int pointMonitorCount(int drawing) {
  auto found = docState().monitors.find(drawing);
  // Zero for a drawing with no registrations, since empty lists are never kept.
  return found == docState().monitors.end() ? 0 : static_cast<int>(found->second.size());
}

} // namespace simhost
