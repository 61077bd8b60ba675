#pragma once
// The import selection dialog: the municipality's divisions and sections from
// the side files NISCODE.TXT, AFD.txt and sectie.txt next to the plug-in.
#include "vendra.h"

class CImpDVDDlg2011 : public CAcUiDialog {
public:
  CImpDVDDlg2011(CWnd* parent = nullptr, void* resources = nullptr);

  CString m_strMunicipality;          // shown in 1006
  CComboBox m_cbDivision;             // 1007
  CComboBox m_cbSection;              // 1008
  CString m_strNameOrFilter;          // in: the municipality name; out after OK: the filter
  int m_nDivision = 0;                // selected index of 1007
  CString m_strSection = L"All";      // selected text of 1008
  CMapStringToString m_divisions{10}; // division code -> division name

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool OnCommand(int id, int notification) override;

  bool LoadDivisions(const CString& name);
  // The divisions of a municipality code from AFD.txt into 1007 and the table.
  bool LoadDivisionsForCode(const CString& code);
  void OnSelchangeDivision();
  void OnClickedOk();
  // Municipality name -> code for every line of NISCODE.TXT with both fields.
  static bool LoadMunicipalityCodes(CMapStringToString& table);

protected:
  CImpDVDDlg2011(int templateId, CWnd* parent, void* resources);
};

// The selection dialog of the earlier DVD layout: its input is a folder name
// whose first five characters are the municipality code and whose text from
// the eighth character on is the municipality's name.
class CImpDVDDlg : public CImpDVDDlg2011 {
public:
  CImpDVDDlg(CWnd* parent = nullptr, void* resources = nullptr);
  bool OnInitDialog() override;
};

namespace vendra {
// Opens a side file of the plug-in's folder for reading as text; a failure
// gets the framework's file-error report.
bool openSideFile(CStdioFile& file, const ACHAR* name);
// The decimal value of a division code (0 for text that is no number).
int divisionCodeValue(const CString& text);
} // namespace vendra
