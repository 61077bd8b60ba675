// The plug-in's resources: the dialog templates and the tree items' bitmap.
#include "vendra.h"

namespace vendra {
namespace {

#if !defined(_WIN32)
// The bitmap of the CD dialog's tree items (16 by 16 pixels, 16 colours); the
// Windows build holds it among its compiled resources instead.
const unsigned char kTreeBitmap[] = {
#include "tree_bitmap.inc"
};
#endif

const SimDialogControl kImpDVDControls[] = {
    {-1, kStatic, L"Gemeente:", nullptr},   {IDC_MUNICIPALITY, kReadOnlyEdit, L"", nullptr},
    {-1, kStatic, L"Afdeling:", nullptr},   {IDC_DIVISION, kDropList, L"", L"All"},
    {-1, kStatic, L"Sectie:", nullptr},     {IDC_SECTION, kDropList, L"", L"All"},
    {IDOK, kDefPushButton, L"Ok", nullptr}, {IDCANCEL, kPushButton, L"Cancel", nullptr},
};

// Template 1005 for the 2011 DVD dialog. Its control count comes from the array's size, so adding
// or removing a control in kImpDVDControls needs no edit here.
const SimDialogTemplate kImpDVD = {IDD_IMPDVD2011,
                                   L"Importeer VADIZE DVD bestanden:",
                                   L"MS Shell Dlg",
                                   8,
                                   212,
                                   86,
                                   kImpDVDControls,
                                   static_cast<int>(sizeof kImpDVDControls / sizeof kImpDVDControls[0])};

// Each static label uses -1 because nothing refers to it. IDC_RESULT shares the value 1004 with
// IDD_FINDPT and IDC_DATA_FOLDER, which works only because no other control of this dialog uses
// 1004.
const SimDialogControl kFindPtControls[] = {
    {-1, kStatic, L"Gemeente:", nullptr},
    {IDC_MUNICIPALITY, kSortedDropList, L"", nullptr},
    {-1, kStatic, L"Afdeling:", nullptr},
    {IDC_DIVISION, kSortedDropList, L"", nullptr},
    {-1, kStatic, L"Sectie:", nullptr},
    {IDC_SECTION, kSortedDropList, L"", nullptr},
    {-1, kStatic, L"Perceel:", nullptr},
    {IDC_PARCEL, kEdit, L"", nullptr},
    {IDC_SEARCH, kPushButton, L"Zoek", nullptr},
    {IDC_NEXT, kPushButton, L"Volgende", nullptr},
    {IDC_PREVIOUS, kPushButton, L"Vorige", nullptr},
    {IDCANCEL, kPushButton, L"Sluiten", nullptr},
    {-1, kStatic, L"Resultaat:", nullptr},
    {IDC_RESULT, kReadOnlyEdit, L"", nullptr},
};

// Template 1004 for the parcel search dialog, with the fourteen controls above.
const SimDialogTemplate kFindPt = {IDD_FINDPT,
                                   L"Zoek perceel:",
                                   L"MS Shell Dlg",
                                   8,
                                   245,
                                   102,
                                   kFindPtControls,
                                   static_cast<int>(sizeof kFindPtControls / sizeof kFindPtControls[0])};

// The earlier DVD layout's selection dialog: the same as template 1005.
const SimDialogTemplate kImpDVDOld = {IDD_IMPDVD,
                                      L"Importeer VADIZE DVD bestanden:",
                                      L"MS Shell Dlg",
                                      8,
                                      212,
                                      86,
                                      kImpDVDControls,
                                      static_cast<int>(sizeof kImpDVDControls / sizeof kImpDVDControls[0])};

// IDC_PARTS (1000) and IDC_DATA_FOLDER (1004) are the ids that CVendraDlg's m_tree and m_strFolder
// are bound to, so renumbering them here breaks that dialog's data exchange.
const SimDialogControl kVendraControls[] = {
    {-1, kStatic, L"Selecteer de DATA directory op de CD:", nullptr},
    {IDC_DATA_FOLDER, kEdit, L"", nullptr},
    {IDC_BROWSE, kPushButton, L"Browse", nullptr},
    {-1, kStatic, L"Selecteer te importeren delen:", nullptr},
    {IDC_PARTS, kTreeView, L"", nullptr},
    {IDC_IMPORT, kPushButton, L"Import", nullptr},
    {IDCANCEL, kPushButton, L"Cancel", nullptr},
};

// Template 1000 for the CD dialog. It is taller than the DVD templates, which leaves room for the
// tree of municipalities, divisions and sections.
const SimDialogTemplate kVendra = {IDD_VENDRA,
                                   L"Importeer VADIZE CD bestanden:",
                                   L"MS Shell Dlg",
                                   8,
                                   251,
                                   225,
                                   kVendraControls,
                                   static_cast<int>(sizeof kVendraControls / sizeof kVendraControls[0])};

} // namespace

// All four templates and the table they point to are namespace-scope constants with static
// storage, so the pointers handed over here stay valid for the whole life of the module.
void registerResources(void* module) {
  simRegisterDialogTemplate(module, &kImpDVD);
  simRegisterDialogTemplate(module, &kFindPt);
  simRegisterDialogTemplate(module, &kImpDVDOld);
  simRegisterDialogTemplate(module, &kVendra);
#if !defined(_WIN32)
  // The length comes from sizeof the included byte array, so replacing tree_bitmap.inc needs no
  // size change. Windows builds skip this call because they take IDB_TREE from their compiled
  // resources.
  simRegisterBitmap(module, IDB_TREE, kTreeBitmap, sizeof kTreeBitmap);
#endif
}

} // namespace vendra
