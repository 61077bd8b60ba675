#pragma once
// The import plug-in: its module handle, commands and the pieces of the
// VADIZE import that stand on their own.
#include <string>
#include "simhost/classes/mfc.h"

namespace vendra {

// The plug-in's own module handle: the resource source of its dialogs.
void* moduleHandle();
// False when the plug-in could not set itself up (the line printed).
bool processAttach(void* module);
void processDetach();

// Commands and LISP function.
void FindPt();
void ImpDVD2011();
int helloworld();
int BrowseFolderCallback(void* browser, unsigned msg, intptr_t lParam, intptr_t data);
// The folder browser of the imports, opened on the folder stored under the
// configuration key `cfgKey`; the chosen folder goes into `folder` and is
// stored there again. False when cancelled or when the item has no path.
bool browseForFolder(CWnd* owner, const ACHAR* title, const ACHAR* cfgKey, CString& folder);

// Resource ids.
enum {
  IDD_VENDRA = 1000,
  IDC_PARTS = 1000,
  IDC_IMPORT = 1001,
  IDB_TREE = 1003,
  IDC_DATA_FOLDER = 1004,
  IDC_BROWSE = 1005,
  IDD_IMPDVD = 102,
  IDD_FINDPT = 1004,
  IDC_RESULT = 1004,
  IDD_IMPDVD2011 = 1005,
  IDC_MUNICIPALITY = 1006,
  IDC_DIVISION = 1007,
  IDC_SECTION = 1008,
  IDC_PARCEL = 1009,
  IDC_SEARCH = 1010,
  IDC_NEXT = 1011,
  IDC_PREVIOUS = 1012
};
void registerResources(void* module);

#if defined(_WIN32)
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

// The folder of the running plug-in file, with a trailing separator.
CString sideFileFolder();

// The municipality name of a chosen folder: its last component without
// extension and without its last five characters, in upper case.
CString municipalityName(const CString& folder);
// The layer of a shapefile by the last four characters of its name.
CString layerForFile(const CString& title);
// Whether a file is left out of the import (its name holds a skip code).
bool skippedFile(const CString& title);
// The division number written on parcel-number points: the word before " AFD"
// in the division name of the sheet's first five characters.
CString divisionNumber(const CMapStringToString& divisions, const CString& sheet);
// The word before " AFD" in a division name; empty when it has none.
CString divisionNumberInName(const CString& name);

// Field kinds and NULL values of dBASE fields, by type letter and decimals.
enum class FieldKind { Logical, Integer, Real, Text };
FieldKind fieldKind(char type, int decimals);
bool isNullValue(char type, const CString& trimmedText);
// Appends one field's value item to an xdata chain for the trimmed field text.
void appendValue(resbuf*& tail, FieldKind kind, const CString& trimmedText);
resbuf* appendString(resbuf*& tail, short code, const ACHAR* text);

} // namespace vendra
