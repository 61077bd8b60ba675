// Named dialog data kept for the session, and the dialogs' hand-over of the
// screen to the drawing editor.
#include <fstream>
#include <functional>
#include <vector>
#include <map>
#include <utility>
#include "classes/classes.h"
#include "internal.h"
#include "simhost/classes/scripting.h"

using namespace simhost;

namespace {

// Keeps a map from (dialog, key) to a value string, and a list of scripted calls addressed by
// their position. Plug-ins read and write the map through simSetDialogData and simGetDialogData,
// which treat null text as empty; tests use dialogData and setDialogData and can save or load the
// map as tab-separated lines. scriptCall stores a function and queues a dialog action carrying its
// index, which simRunDialogCall later runs. simEditorHandover pairs a begin with a complete or
// cancel through the editorHandovers live counter.
struct DialogState {
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> data;
  std::vector<std::function<void()>> calls;
};
DialogState& dialogs() {
  static DialogState s;
  return s;
}

} // namespace

void simSetDialogData(const ACHAR* dialog, const ACHAR* key, const ACHAR* value) {
  const std::wstring d = dialog ? dialog : L"", k = key ? key : L"", v = value ? value : L"";
  dialogs().data[{d, k}] = v;
  logEvent(EventKind::Dialog, L"dialog data \"" + d + L"\" " + k + L" = \"" + v + L"\"");
}

// Answers the full stored length, not the count copied, and -1 for an unknown key: with "abcdef"
// and valueLen 4 it writes "abc" plus a terminator and answers 6.
int simGetDialogData(const ACHAR* dialog, const ACHAR* key, ACHAR* value, size_t valueLen) {
  auto it = dialogs().data.find({dialog ? dialog : L"", key ? key : L""});
  if (it == dialogs().data.end()) return -1;
  if (value && valueLen > 0) {
    const size_t n = std::min(it->second.size(), valueLen - 1);
    std::wmemcpy(value, it->second.c_str(), n);
    value[n] = 0;
  }
  return static_cast<int>(it->second.size());
}

// Only one hand-over may be open; any step other than kEditorBegin ends it as a complete or else a
// cancel, and restoreDialogs changes only the logged text.
bool simEditorHandover(int step, bool restoreDialogs) {
  long& open = detail::liveCounters().editorHandovers;
  if (step == kEditorBegin) {
    if (open > 0) {
      logEvent(EventKind::Fail, L"BeginEditorCommand while the editor already has the screen");
      return false;
    }
    open = 1;
    logEvent(EventKind::Dialog, L"BeginEditorCommand");
    return true;
  }
  const wchar_t* name = step == kEditorComplete ? L"CompleteEditorCommand" : L"CancelEditorCommand";
  if (open == 0) {
    logEvent(EventKind::Fail, std::wstring(name) + L" without BeginEditorCommand");
    return false;
  }
  open = 0;
  logEvent(EventKind::Dialog,
           std::wstring(name) + (step == kEditorComplete && restoreDialogs ? L" (dialog back)" : L""));
  return true;
}

void simRunDialogCall(int index) {
  // An index outside the stored calls is ignored without a log line.
  if (index < 0 || static_cast<size_t>(index) >= dialogs().calls.size()) return;
  logEvent(EventKind::Dialog, L"scripted call " + std::to_wstring(index));
  dialogs().calls[static_cast<size_t>(index)]();
}

namespace simhost {
void scriptCall(std::function<void()> call) {
  SimDialogAction a{};
  a.kind = kActionCall;
  // Calls are only removed by resetDialogs, so this index stays valid for the rest of the session.
  a.index = static_cast<int>(dialogs().calls.size());
  dialogs().calls.push_back(std::move(call));
  detail::pushDialogAction(a);
}
bool dialogData(const std::wstring& dialog, const std::wstring& key, std::wstring* value) {
  auto it = dialogs().data.find({dialog, key});
  if (it == dialogs().data.end()) return false;
  if (value) *value = it->second;
  return true;
}
void setDialogData(const std::wstring& dialog, const std::wstring& key, const std::wstring& value) {
  dialogs().data[{dialog, key}] = value;
}
bool saveDialogData(const std::wstring& path) {
  std::wofstream out(std::filesystem::path(path), std::ios::binary);
  for (const auto& [k, v] : dialogs().data) {
    // A tab or newline in a name, or a newline in a value, would break the line format; the save
    // stops there with false, after the earlier lines were written.
    if (k.first.find_first_of(L"\t\n") != std::wstring::npos || k.second.find_first_of(L"\t\n") != std::wstring::npos ||
        v.find(L'\n') != std::wstring::npos)
      return false;
    out << k.first << L'\t' << k.second << L'\t' << v << L'\n';
  }
  return static_cast<bool>(out);
}
bool loadDialogData(const std::wstring& path) {
  std::wifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return false;
  std::wstring line;
  while (std::getline(in, line)) {
    // Only the first two tabs split the line, so a value may hold tabs; a line with fewer than two
    // tabs is skipped.
    const size_t a = line.find(L'\t'), b = a == std::wstring::npos ? a : line.find(L'\t', a + 1);
    if (b == std::wstring::npos) continue;
    // Loading merges into the current data, overwriting equal keys.
    dialogs().data[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
  }
  return true;
}
} // namespace simhost

void simhost::detail::resetDialogs() {
  dialogs() = DialogState();
  // The open hand-over is forgotten along with the data.
  liveCounters().editorHandovers = 0;
}
