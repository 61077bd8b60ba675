// The import selection dialog and the readers of its side files.
#include "ImpDVDDlg2011.h"
#include <climits>
#include <cwchar>

namespace vendra {

// The path is sideFileFolder() with the name added directly after it. The file is opened as text
// and others may not write to it while it is open. If the open fails, the exception object shows
// the framework's report, and the method returns false.
bool openSideFile(CStdioFile& file, const ACHAR* name) {
  CFileException error;
  const CString path = sideFileFolder() + name;
  if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText, &error)) return true;
  error.ReportError();
  return false;
}

int divisionCodeValue(const CString& text) {
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  // errno is reset so that a stale ERANGE from an earlier call is not read as this call's
  // overflow.
  errno = 0;
  const long long v = std::wcstoll(s, &end, 10);
  // wcstoll skips leading blanks and stops at the first character that is not a digit, so 12a
  // gives 12. Text with no digits, such as abc, and values outside the int range both give 0.
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
  return static_cast<int>(v);
}

} // namespace vendra

using vendra::openSideFile;

CImpDVDDlg2011::CImpDVDDlg2011(CWnd* parent, void* resources)
    : CAcUiDialog(vendra::IDD_IMPDVD2011, parent, resources) {}

CImpDVDDlg2011::CImpDVDDlg2011(int templateId, CWnd* parent, void* resources)
    : CAcUiDialog(templateId, parent, resources) {}

CImpDVDDlg::CImpDVDDlg(CWnd* parent, void* resources) : CImpDVDDlg2011(vendra::IDD_IMPDVD, parent, resources) {}

// This takes no name lookup: the code comes straight from the input. For the input 12345xxName,
// the code is 12345 and the municipality shown is Name. An empty input cancels the dialog before
// anything is read.
bool CImpDVDDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  if (m_strNameOrFilter.IsEmpty()) {
    EndDialog(IDCANCEL);
    return true;
  }
  m_strMunicipality = m_strNameOrFilter.Mid(7);
  UpdateData(false);
  // The base class's LoadDivisions is bypassed, because the code is already known.
  if (!LoadDivisionsForCode(m_strNameOrFilter.Left(5))) EndDialog(IDCANCEL);
  return true;
}

void CImpDVDDlg2011::DoDataExchange(CDataExchange* dx) {
  CAcUiDialog::DoDataExchange(dx);
  DDX_Text(dx, vendra::IDC_MUNICIPALITY, m_strMunicipality);
  DDX_Control(dx, vendra::IDC_DIVISION, m_cbDivision);
  DDX_CBIndex(dx, vendra::IDC_DIVISION, m_nDivision);
  DDX_Control(dx, vendra::IDC_SECTION, m_cbSection);
  DDX_CBString(dx, vendra::IDC_SECTION, m_strSection);
}

bool CImpDVDDlg2011::OnCommand(int id, int notification) {
  if (id == vendra::IDC_DIVISION && notification == CBN_SELCHANGE) {
    OnSelchangeDivision();
    return true;
  }
  if (id == IDOK && notification == BN_CLICKED) {
    OnClickedOk();
    return true;
  }
  return CAcUiDialog::OnCommand(id, notification);
}

bool CImpDVDDlg2011::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  if (m_strNameOrFilter.IsEmpty()) {
    EndDialog(IDCANCEL);
    return true;
  }
  m_strMunicipality = m_strNameOrFilter;
  UpdateData(false);
  // If either side file cannot be read, or the name is unknown, the dialog ends as cancelled.
  if (!LoadDivisions(m_strMunicipality)) EndDialog(IDCANCEL);
  return true;
}

// The code is the first field of the first NISCODE.TXT line whose second field equals the name
// exactly. The file is closed at the end of the block, before AFD.txt is opened.
bool CImpDVDDlg2011::LoadDivisions(const CString& name) {
  CString code;
  {
    CStdioFile file;
    if (!openSideFile(file, L"NISCODE.TXT")) return false;
    CString line, field;
    while (file.ReadString(line)) {
      AfxExtractSubString(field, line, 1, L';');
      if (field == name) {
        AfxExtractSubString(code, line, 0, L';');
        break;
      }
    }
  }
  if (code.IsEmpty()) {
    MessageBox(L"Can't find GEMEENTE name in NISCODE.TXT !", nullptr, MB_OK);
    return false;
  }
  return LoadDivisionsForCode(code);
}

bool CImpDVDDlg2011::LoadDivisionsForCode(const CString& code) {
  CStdioFile file;
  if (!openSideFile(file, L"AFD.txt")) return false;
  m_divisions.RemoveAll();
  CString line, divisionCode, divisionName;
  bool inBlock = false;
  while (file.ReadString(line)) {
    // A line belongs to the code only when its first five characters equal the whole code. The
    // code's lines must be consecutive, because the first other line after them ends the read.
    if (line.Left(5) != code) {
      if (inBlock) break;
      continue;
    }
    inBlock = true;
    AfxExtractSubString(divisionCode, line, 1, L';');
    AfxExtractSubString(divisionName, line, 2, L';');
    const int index = m_cbDivision.AddString(divisionName);
    // Each entry keeps its code as a number, which OnSelchangeDivision and OnClickedOk later write
    // back out as decimal text.
    m_cbDivision.SetItemData(index, static_cast<uintptr_t>(vendra::divisionCodeValue(divisionCode)));
    m_divisions.SetAt(divisionCode, divisionName);
  }
  return true;
}

void CImpDVDDlg2011::OnSelchangeDivision() {
  const int index = m_cbDivision.GetCurSel();
  m_cbSection.ResetContent();
  // All is always entry 0. If the division index is 0 or CB_ERR, All is the only section.
  m_cbSection.AddString(L"All");
  m_cbSection.SetCurSel(0);
  if (index <= 0) return;
  CString code;
  code.Format(L"%d", static_cast<int>(m_cbDivision.GetItemData(index)));
  CStdioFile file;
  if (!openSideFile(file, L"sectie.txt")) return;
  CString line, section;
  bool inBlock = false;
  while (file.ReadString(line)) {
    if (line.Left(5) != code) {
      if (inBlock) break;
      continue;
    }
    inBlock = true;
    AfxExtractSubString(section, line, 1, L';');
    m_cbSection.AddString(section);
  }
}

void CImpDVDDlg2011::OnClickedOk() {
  if (!UpdateData(true)) return;
  if (m_nDivision == 0) {
    m_strNameOrFilter.Empty();
    EndDialog(IDOK);
    return;
  }
  // The filter is the division number in decimal, with the section text added unless All (entry 0)
  // is chosen. Division 12345 with section A gives 12345A. Choosing division entry 0 gives an
  // empty filter instead.
  m_strNameOrFilter.Format(L"%d", static_cast<int>(m_cbDivision.GetItemData(m_nDivision)));
  if (m_cbSection.GetCurSel() != 0) m_strNameOrFilter += m_strSection;
  EndDialog(IDOK);
}

bool CImpDVDDlg2011::LoadMunicipalityCodes(CMapStringToString& table) {
  CStdioFile file;
  if (!openSideFile(file, L"NISCODE.TXT")) return false;
  CString line, code, name;
  while (file.ReadString(line)) {
    AfxExtractSubString(code, line, 0, L';');
    AfxExtractSubString(name, line, 1, L';');
    // SetAt replaces, so if two lines share a name, the code from the later line wins.
    if (!code.IsEmpty() && !name.IsEmpty()) table.SetAt(name, code);
  }
  return true;
}
