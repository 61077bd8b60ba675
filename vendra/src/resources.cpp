// The plug-in's resources: the dialog templates it carries.
#include "vendra.h"

namespace vendra {
namespace {

const SimDialogControl kImpDVDControls[] = {
    {-1, kStatic, L"Gemeente:", nullptr},
    {IDC_MUNICIPALITY, kReadOnlyEdit, L"", nullptr},
    {-1, kStatic, L"Afdeling:", nullptr},
    {IDC_DIVISION, kDropList, L"", L"All"},
    {-1, kStatic, L"Sectie:", nullptr},
    {IDC_SECTION, kDropList, L"", L"All"},
    {IDOK, kDefPushButton, L"Ok", nullptr},
    {IDCANCEL, kPushButton, L"Cancel", nullptr},
};

const SimDialogTemplate kImpDVD = {IDD_IMPDVD2011, L"Importeer VADIZE DVD bestanden:", L"MS Shell Dlg", 8, 212, 86,
                                   kImpDVDControls, static_cast<int>(sizeof kImpDVDControls / sizeof kImpDVDControls[0])};

} // namespace

void registerResources(void* module) { simRegisterDialogTemplate(module, &kImpDVD); }

} // namespace vendra
