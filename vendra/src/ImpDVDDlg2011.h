#pragma once
// The import selection dialog: the municipality's divisions and sections from
// the side files NISCODE.TXT, AFD.txt and sectie.txt next to the plug-in.
#include "vendra.h"

class CImpDVDDlg2011 : public CAcUiDialog {
public:
  CImpDVDDlg2011(CWnd* parent = nullptr, void* resources = nullptr);

  CString m_strMunicipality;       // shown in 1006
  CComboBox m_cbDivision;          // 1007
  CComboBox m_cbSection;           // 1008
  CString m_strNameOrFilter;       // in: the municipality name; out after OK: the filter
  int m_nDivision = 0;             // selected index of 1007
  CString m_strSection = L"All";   // selected text of 1008
  CMapStringToString m_divisions{10};  // division code -> division name

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool OnCommand(int id, int notification) override;

  bool LoadDivisions(const CString& name);
  void OnSelchangeDivision();
  void OnClickedOk();
  // Municipality name -> code for every line of NISCODE.TXT with both fields.
  static bool LoadMunicipalityCodes(CMapStringToString& table);
};

namespace vendra {
// Opens a side file of the plug-in's folder for reading as text; a failure
// gets the framework's file-error report.
bool openSideFile(CStdioFile& file, const ACHAR* name);
// The decimal value of a division code (0 for text that is no number).
int divisionCodeValue(const CString& text);
} // namespace vendra
