#pragma once
// The import dialog of the CD layout: a data folder of municipality folders
// holding ZIP archives named by division code and section letter, shown as a
// tree of municipalities, divisions and sections.
#include "vendra.h"

class CVendraDlg : public CAcUiDialog {
public:
  CVendraDlg(CWnd* parent = nullptr, void* resources = nullptr);

  CTreeCtrl m_tree;    // 1000
  CString m_strFolder; // 1004
  CImageList m_images;
  CMapStringToString m_municipalities{10};  // municipality code -> name (NISCODE.TXT)
  CMapStringToString m_divisionFolders{10}; // municipality code + division code -> division name
  CStringList m_archives;                   // after Import: the archives of the chosen part
  CStringList m_divisionNumbers;            // one per archive
  CString m_strMunicipality;                // after Import: the chosen part's municipality

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool OnCommand(int id, int notification) override;
  bool OnNotify(int id, int code, SimTreeItem* item, uintptr_t itemData) override;
  intptr_t OnAcadKeepFocus(uintptr_t wParam, intptr_t lParam) override;

  void OnBrowse();
  void OnImport();
  void OnChangeFolder();

  // Municipality code -> name for every line of NISCODE.TXT with both fields.
  static bool LoadMunicipalityNames(CMapStringToString& table);
  // NISCODE_FOLDERS.txt: municipality code + division code -> division name ('/' as '_').
  static bool LoadDivisionFolders(CMapStringToString& table);
};
