// The two import dialogs of earlier deliveries, which no command of the
// plug-in opens, run for a caller with the plug-in's resources current.
// Results are handed back as text lines:
//   CImpDVDDlg: "filter=F", then "division CODE=NAME" for each division;
//   CVendraDlg: "municipality=NAME", then "archive PATH|NUMBER" for each archive.
#include "GuardedDialog.h"
#include "ImpDVDDlg2011.h"
#include "VendraDlg.h"

typedef void (*VendraLineFn)(const ACHAR* line, void* context);
enum { kOlderDvdDialog = 0, kCdDialog = 1 };

namespace {

int runOlderDialog(int which, const ACHAR* input, VendraLineFn out, void* context) {
  CResourceSourceGuard resources(vendra::moduleHandle());
  auto emit = [&](const CString& line) {
    if (out) out(line, context);
  };
  if (which == kOlderDvdDialog) {
    vendra::GuardedDialog<CImpDVDDlg> dialog(L"Vendra", acedGetAcadFrame());
    dialog.m_strNameOrFilter = input ? input : L"";
    const int result = static_cast<int>(dialog.DoModal());
    if (result == IDOK) {
      emit(L"filter=" + dialog.m_strNameOrFilter);
      for (const auto& [code, name] : dialog.m_divisions.entries())
        emit(L"division " + CString(code) + L"=" + CString(name));
    }
    return result;
  }
  if (which == kCdDialog) {
    vendra::GuardedDialog<CVendraDlg> dialog(L"Vendra", acedGetAcadFrame());
    const int result = static_cast<int>(dialog.DoModal());
    if (result == IDOK) {
      emit(L"municipality=" + dialog.m_strMunicipality);
      const auto& archives = dialog.m_archives.items();
      const auto& numbers = dialog.m_divisionNumbers.items();
      for (size_t k = 0; k < archives.size() && k < numbers.size(); ++k)
        emit(L"archive " + archives[k] + L"|" + numbers[k]);
    }
    return result;
  }
  return -1;
}

} // namespace

PLUGIN_EXPORT int vendraRunOlderDialog(int which, const ACHAR* input, VendraLineFn out, void* context) {
  int result = -1;
  MAIN_Barrier(L"Vendra", [&] { result = runOlderDialog(which, input, out, context); });
  return result;
}
