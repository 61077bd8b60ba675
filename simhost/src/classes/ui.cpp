// The headless user interface of the class layer: message boxes recorded,
// the resource source, dialog templates and bitmaps, the scripted user of dialogs and of
// the folder browser, and the host's window tokens.
#include <memory>
#include <deque>
#include <map>
#include "classes/classes.h"
#include "internal.h"
#include "simhost/classes/scripting.h"

using namespace simhost;

namespace {

// Its address is what acedGetAcadFrame hands out, and simBrowseForFolder compares a browse owner
// against it to log "host main frame".
CWnd g_frame;        // the host's main frame window
CWnd g_mainWindow;   // the main window of the host application
// UiState::resource starts at this address, and AfxSetResourceHandle and hostResourceInstance
// compare against it or return it.
int g_hostResources; // the host's own resources (its address is the token)
// Only its address matters: browse callbacks receive it as their window, and simSendMessage logs
// messages sent to it as going to the "browser".
int g_browserWindow; // the folder browser while it is open

// A kind defaults to Cancel, so a default-built answer (the one used when nothing was scripted)
// cancels the browse.
struct BrowseAnswer {
  enum Kind { Path, Cancel, Virtual } kind = Cancel;
  std::wstring path;
};

// The heap object that simBrowseForFolder hands out as an opaque item; simGetPathFromItem reads it
// back and simFreeItem deletes it.
struct BrowseItem {
  bool virtualItem = false;
  std::wstring path;
};

// Every deque is consumed from the front, so answers and actions come out in the order the test
// scripted them; templates and bitmaps are keyed first by module, then by resource id.
struct UiState {
  std::vector<MessageBoxRecord> boxes;
  std::deque<int> boxAnswers;
  void* resource = &g_hostResources;
  // Only pointers are kept, so a registered template must stay alive until its module calls
  // simUnregisterDialogTemplates.
  std::map<void*, std::map<int, const SimDialogTemplate*>> templates;
  std::map<void*, std::map<int, std::vector<unsigned char>>> bitmaps; // copies: the module may go first
  std::deque<SimDialogAction> actions;
  std::deque<BrowseAnswer> browse;
};
UiState& ui() {
  // Never destroyed: plug-ins still loaded at process exit unregister their templates from
  // their own unload code, which runs after this library's statics are gone.
  static UiState* s = new UiState;
  return *s;
}

// Any owner other than the two named constants is logged as "framework".
std::wstring ownerName(int owner) {
  switch (owner) {
  case kOwnerHostMainWindow: return L"host main window";
  case kOwnerDialog: return L"dialog";
  default: return L"framework";
  }
}

// The 16-character buffer fits "0x" plus eight hex digits and the terminator for a 32-bit value,
// e.g. 64 gives "0x40".
std::wstring hex(unsigned v) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"0x%x", v);
  return buf;
}

void push(const SimDialogAction& a) { ui().actions.push_back(a); }

// The text is cut to 259 characters so the terminator at index n always fits; a 300-character text
// keeps its first 259.
SimDialogAction action(int kind, int control, int index, const std::wstring& text) {
  SimDialogAction a{};
  a.kind = kind;
  a.control = control;
  a.index = index;
  const size_t n = std::min<size_t>(text.size(), 259);
  std::wmemcpy(a.text, text.c_str(), n);
  a.text[n] = 0;
  return a;
}

} // namespace

// ---- host window tokens ------------------------------------------------------------------------
CWnd* acedGetAcadFrame() { return &g_frame; }
CWnd* adsw_acadMainWnd() { return &g_mainWindow; }
void* acedGetAcadResourceInstance() { return &g_hostResources; }
void InitAcUiDLL() {}

// ---- message boxes and text ------------------------------------------------------------------------
int simMessageBox(int owner, int caption, const ACHAR* captionText, const ACHAR* text, unsigned type) {
  // Every box is recorded before it is answered, so messageBoxes() lists boxes even when no answer
  // was scripted.
  MessageBoxRecord r;
  r.owner = owner;
  r.caption = caption;
  // Caption text is kept only for kCaptionGiven; with the system or application caption, any text
  // passed is dropped.
  r.captionText = caption == kCaptionGiven && captionText ? captionText : L"";
  r.text = text ? text : L"";
  r.type = type;
  ui().boxes.push_back(r);
  // With no scripted answer left, every box answers IDOK; scripted answers are used one per box in
  // order.
  int answer = IDOK;
  if (!ui().boxAnswers.empty()) {
    answer = ui().boxAnswers.front();
    ui().boxAnswers.pop_front();
  }
  const std::wstring captionPart = caption == kCaptionSystemDefault     ? L"system caption"
                                   : caption == kCaptionApplicationName ? L"application caption"
                                                                        : L"caption \"" + r.captionText + L"\"";
  logEvent(EventKind::MsgBox, L"\"" + r.text + L"\" owner " + ownerName(owner) + L", " + captionPart + L", type " +
                                  hex(type) + L", answered " + std::to_wstring(answer));
  return answer;
}

// Like snprintf, it returns the full formatted length, not the count written: with outLen 5 and
// "hello world" it writes "hell" plus the terminator and returns 11. A null out or zero outLen
// writes nothing.
size_t simFormatV(ACHAR* out, size_t outLen, const ACHAR* format, va_list ap) {
  const std::wstring text = detail::formatHost(format ? format : L"", ap);
  if (out && outLen > 0) {
    const size_t n = std::min(text.size(), outLen - 1);
    std::wmemcpy(out, text.c_str(), n);
    out[n] = 0;
  }
  return text.size();
}

// ---- resource source and templates --------------------------------------------------------------------
void* AfxGetResourceHandle() { return ui().resource; }

void AfxSetResourceHandle(void* module) noexcept {
  ui().resource = module;
  // The balance is a flag, not a count: 0 while the host's resources are current and 1 otherwise,
  // however many times the handle is switched.
  detail::liveCounters().resourceBalance = module == &g_hostResources ? 0 : 1;
}

// A null template is ignored; registering the same id again for a module replaces the earlier
// pointer.
void simRegisterDialogTemplate(void* module, const SimDialogTemplate* t) {
  if (t) ui().templates[module][t->id] = t;
}

// Drops every template of that module at once; an unknown module changes nothing.
void simUnregisterDialogTemplates(void* module) { ui().templates.erase(module); }

const SimDialogTemplate* simFindDialogTemplate(void* module, int id) {
  auto m = ui().templates.find(module);
  if (m == ui().templates.end()) return nullptr;
  auto t = m->second.find(id);
  return t == m->second.end() ? nullptr : t->second;
}

// The bytes are copied, so the caller's buffer may go right after; registering an id again
// replaces the copy, and a null bitmap is ignored.
void simRegisterBitmap(void* module, int id, const void* bitmap, size_t size) {
  if (!bitmap) return;
  const auto* bytes = static_cast<const unsigned char*>(bitmap);
  ui().bitmaps[module][id].assign(bytes, bytes + size);
}

void simUnregisterBitmaps(void* module) { ui().bitmaps.erase(module); }

// A registered copy wins over detail::moduleBitmap for the same module and id; *size is set here
// only when the copy is found.
const void* simFindBitmap(void* module, int id, size_t* size) {
  auto m = ui().bitmaps.find(module);
  if (m != ui().bitmaps.end()) {
    auto b = m->second.find(id);
    if (b != m->second.end()) {
      if (size) *size = b->second.size();
      return b->second.data();
    }
  }
  return detail::moduleBitmap(module, id, size);
}

// ---- the scripted user of dialogs ----------------------------------------------------------------------
bool simNextDialogAction(SimDialogAction* a) {
  // A null output does not consume an action, so the queue is left as it was.
  if (ui().actions.empty() || !a) return false;
  *a = ui().actions.front();
  ui().actions.pop_front();
  return true;
}

void simLogDialog(const ACHAR* text) noexcept {
  // A null text is logged as an empty line.
  detail::logIfPossible(EventKind::Dialog, [text] { return std::wstring(text ? text : L""); });
}

// A call with true must come first: it stores the counters, and the closing call with false logs a
// Leftover event only when they differ from that snapshot.
void simDialogRun(bool begins) noexcept {
  static Counters baseline;
  if (begins) {
    baseline = counters();
    return;
  }
  const Counters now = counters();
  if (!(now == baseline))
    detail::logIfPossible(EventKind::Leftover, [&] { return L"dialog left " + describeDelta(baseline, now); });
}

// ---- the folder browser ------------------------------------------------------------------------------------
void* simBrowseForFolder(const SimBrowseInfo* info) {
  // With no info, nothing is logged and no item is returned.
  if (!info) return nullptr;
  logEvent(EventKind::Dialog, L"browse \"" + std::wstring(info->title ? info->title : L"") + L"\" owner " +
                                  (info->owner == &g_mainWindow ? L"host main window"
                                   : info->owner == &g_frame    ? L"host main frame"
                                                                : L"other") +
                                  L" flags " + hex(info->flags) +
                                  (info->root ? L" root " + std::wstring(info->root) : L""));
  // The callback hears BFFM_INITIALIZED before the answer is taken, so it runs even for a browse
  // that ends up cancelled.
  if (info->callback) info->callback(&g_browserWindow, BFFM_INITIALIZED, 0, info->data);
  BrowseAnswer answer;
  // An empty queue leaves the default Cancel answer in place and logs that nothing was scripted.
  if (!ui().browse.empty()) {
    answer = ui().browse.front();
    ui().browse.pop_front();
  } else {
    logEvent(EventKind::Dialog, L"browse: no scripted answer, cancelled");
  }
  if (answer.kind == BrowseAnswer::Cancel) {
    logEvent(EventKind::Dialog, L"browse cancelled");
    return nullptr;
  }
  // Held until handed over: a browse that runs out of memory leaves no item behind.
  std::unique_ptr<BrowseItem> item(new BrowseItem{answer.kind == BrowseAnswer::Virtual, answer.path});
  // BFFM_SELCHANGED carries the same item pointer that is returned, so the callback sees the final
  // choice.
  if (info->callback)
    info->callback(&g_browserWindow, BFFM_SELCHANGED, reinterpret_cast<intptr_t>(item.get()), info->data);
  logEvent(EventKind::Dialog,
           L"browse chose " + (item->virtualItem ? std::wstring(L"a virtual item") : L"\"" + item->path + L"\""));
  // The caller now owns the item and must pass it to simFreeItem.
  return item.release();
}

bool simGetPathFromItem(const void* item, ACHAR* path) {
  const auto* it = static_cast<const BrowseItem*>(item);
  // The buffer is emptied first, so a refused item leaves an empty string rather than stale text.
  if (path) path[0] = 0;
  // Virtual items and paths of 260 characters or more are refused, so the copy plus terminator
  // fits in 260: a 259-character path copies 260 wide characters.
  if (!it || it->virtualItem || it->path.size() >= 260 || !path) return false;
  std::wmemcpy(path, it->path.c_str(), it->path.size() + 1);
  return true;
}

// Deleting a null item does nothing.
void simFreeItem(void* item) noexcept { delete static_cast<BrowseItem*>(item); }

// Only the two BFFM text messages have lParam read as a wide string; every message answers 0.
intptr_t simSendMessage(void* window, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  std::wstring text = L"message " + hex(msg) + L" to " + (window == &g_browserWindow ? L"browser" : L"window") +
                      L" wParam " + std::to_wstring(wParam);
  // lParam is appended only when it is non-null.
  if ((msg == BFFM_SETSELECTIONW || msg == BFFM_SETSTATUSTEXTW) && lParam)
    text += L" \"" + std::wstring(reinterpret_cast<const ACHAR*>(lParam)) + L"\"";
  logEvent(EventKind::Dialog, text);
  return 0;
}

// ---- test interface ---------------------------------------------------------------------------------------
namespace simhost {
// Each script call adds one action to the back of the queue; -1 marks an index that the action
// does not use, and an empty text marks a text it does not use.
void scriptSelect(int control, int index) { push(action(kActionSelectIndex, control, index, L"")); }
void scriptSelectText(int control, const std::wstring& text) { push(action(kActionSelectText, control, -1, text)); }
void scriptType(int control, const std::wstring& text) { push(action(kActionType, control, -1, text)); }
void scriptClick(int control) { push(action(kActionClick, control, -1, L"")); }
void scriptClose() { push(action(kActionClose, 0, -1, L"")); }
void scriptSelectTree(int control, const std::wstring& path) { push(action(kActionSelectTree, control, -1, path)); }
void scriptHover() { push(action(kActionHover, 0, -1, L"")); }
void scriptSnapshot() { push(action(kActionSnapshot, 0, -1, L"")); }
size_t pendingDialogActions() { return ui().actions.size(); }
void clearDialogScript() { ui().actions.clear(); }
// Browse answers are queued separately from dialog actions and are used one per simBrowseForFolder
// call.
void scriptBrowse(const std::wstring& path) { ui().browse.push_back({BrowseAnswer::Path, path}); }
void scriptBrowseCancel() { ui().browse.push_back({BrowseAnswer::Cancel, L""}); }
void scriptBrowseVirtual() { ui().browse.push_back({BrowseAnswer::Virtual, L""}); }
// Returns a copy, so later boxes do not show up in a list already taken.
std::vector<MessageBoxRecord> messageBoxes() { return ui().boxes; }
void scriptMessageBoxAnswer(int answer) { ui().boxAnswers.push_back(answer); }
void* hostResourceInstance() { return &g_hostResources; }
} // namespace simhost

// Templates and bitmaps are carried over the reset; scripted answers, actions and recorded boxes
// go, and the resource handle goes back to the host's.
void simhost::detail::resetUserInterface() {
  auto templates = std::move(ui().templates); // templates and bitmaps belong to loaded plug-ins
  auto bitmaps = std::move(ui().bitmaps);
  // The default member initializer puts resource back to &g_hostResources, which is why the
  // balance below is set to 0 to match.
  ui() = UiState();
  ui().templates = std::move(templates);
  ui().bitmaps = std::move(bitmaps);
  liveCounters().resourceBalance = 0;
  resetDialogs();
}

void simhost::detail::pushDialogAction(const SimDialogAction& a) { push(a); }
