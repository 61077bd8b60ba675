// The import dialog of the CD layout and the reader of NISCODE_FOLDERS.txt.
#include "VendraDlg.h"
#include <set>
#include "ImpDVDDlg2011.h"

using vendra::kPathSeparator;
using vendra::openSideFile;

CVendraDlg::CVendraDlg(CWnd* parent, void* resources) : CAcUiDialog(vendra::IDD_VENDRA, parent, resources) {}

void CVendraDlg::DoDataExchange(CDataExchange* dx) {
  CAcUiDialog::DoDataExchange(dx);
  DDX_Control(dx, vendra::IDC_PARTS, m_tree);
  DDX_Text(dx, vendra::IDC_DATA_FOLDER, m_strFolder);
}

bool CVendraDlg::OnCommand(int id, int notification) {
  if (id == vendra::IDC_BROWSE && notification == BN_CLICKED) {
    OnBrowse();
    return true;
  }
  if (id == vendra::IDC_IMPORT && notification == BN_CLICKED) {
    OnImport();
    return true;
  }
  if (id == vendra::IDC_DATA_FOLDER && notification == EN_CHANGE) {
    OnChangeFolder();
    return true;
  }
  return CAcUiDialog::OnCommand(id, notification);
}

// A deleted tree item takes its data string with it.
bool CVendraDlg::OnNotify(int id, int code, SimTreeItem*, uintptr_t itemData) {
  // Notifications other than item deletion in the tree return false. Items without data, such as
  // the section letters, pass 0 here, and deleting a null pointer does nothing.
  if (id != vendra::IDC_PARTS || code != TVN_DELETEITEM) return false;
  delete reinterpret_cast<CString*>(itemData);
  return true;
}

intptr_t CVendraDlg::OnAcadKeepFocus(uintptr_t, intptr_t) { return 1; }

bool CVendraDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  CBitmap bitmap;
  bitmap.LoadBitmap(vendra::IDB_TREE);
  // The images are 16 by 16 pixels, and black pixels of the bitmap become the transparent mask.
  m_images.Create(16, 16, ILC_COLOR16, 1, 1);
  m_images.Add(&bitmap, RGB(0, 0, 0));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  // If either table cannot be read, the dialog is cancelled. The lookup tables are filled before
  // the tree is first built.
  if (!LoadMunicipalityNames(m_municipalities) || !LoadDivisionFolders(m_divisionFolders)) EndDialog(IDCANCEL);
  return true;
}

void CVendraDlg::OnBrowse() {
  if (!vendra::browseForFolder(this, L"Selecteer te importeren DATA directory:", L"AppData/Vendra/Folder", m_strFolder))
    return;
  UpdateData(false);
  OnChangeFolder();
}

// This runs on every change to the folder text and rebuilds the whole tree. The top level is each
// subfolder whose name is a known municipality code. Below that come divisions taken from the
// first five characters of the zip names, and then section letters from the sixth character.
// Municipality items hold their code followed by a separator, division items hold their code, and
// letters hold no data.
void CVendraDlg::OnChangeFolder() {
  UpdateData(true);
  m_tree.DeleteAllItems();
  CFileFind folders;
  bool more = folders.FindFile(m_strFolder + CString(kPathSeparator, 1) + L"*.*");
  while (more) {
    more = folders.FindNextFile();
    if (!folders.IsDirectory() || folders.IsDots()) continue;
    const CString code = folders.GetFileTitle();
    CString name;
    if (!m_municipalities.Lookup(code, name)) continue;
    HTREEITEM municipality = m_tree.InsertItem(name, 0, 0, TVI_ROOT);
    m_tree.SetItemData(municipality, reinterpret_cast<uintptr_t>(new CString(code + CString(kPathSeparator, 1))));

    const CString folder = folders.GetFilePath() + CString(kPathSeparator, 1);
    std::set<std::wstring> divisionsAdded;
    CFileFind archives;
    bool moreArchives = archives.FindFile(folder + L"*.zip");
    while (moreArchives) {
      moreArchives = archives.FindNextFile();
      const CString divisionCode = archives.GetFileName().Left(5);
      CString divisionName;
      // The key joins the municipality code and the division code, the same way
      // LoadDivisionFolders builds it. A division whose key is not in the table gets no item.
      if (divisionsAdded.count(divisionCode.str()) || !m_divisionFolders.Lookup(code + divisionCode, divisionName))
        continue;
      divisionsAdded.insert(divisionCode.str());
      HTREEITEM division = m_tree.InsertItem(divisionName, 0, 0, municipality);
      m_tree.SetItemData(division, reinterpret_cast<uintptr_t>(new CString(divisionCode)));
      std::set<std::wstring> sectionsAdded;
      CFileFind sections;
      bool moreSections = sections.FindFile(folder + divisionCode + L"*.zip");
      while (moreSections) {
        moreSections = sections.FindNextFile();
        const CString letter = sections.GetFileName().Mid(5, 1);
        // insert reports whether the letter is new. For example, the archives 67890A.zip,
        // 67890A2.zip and 67890B.zip give the letters A and B once each.
        if (sectionsAdded.insert(letter.str()).second) m_tree.InsertItem(letter, 0, 0, division);
      }
    }
  }
  m_tree.RedrawWindow();
}

void CVendraDlg::OnImport() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) {
    MessageBox(L"Select een item aub.", nullptr, MB_OK);
    return;
  }
  HTREEITEM top = selected;
  while (m_tree.GetParentItem(top)) top = m_tree.GetParentItem(top);
  m_strMunicipality = m_tree.GetItemText(top);

  const auto* own = reinterpret_cast<const CString*>(m_tree.GetItemData(selected));
  // A section letter has no data of its own, so its text becomes the end of the prefix.
  CString prefix = own ? *own : m_tree.GetItemText(selected);
  // Data strings from the ancestors are put in front. Letter B under division 67890 under
  // municipality 12345 gives 12345, a separator, then 67890B. Choosing a municipality alone takes
  // every zip in its folder.
  for (HTREEITEM up = m_tree.GetParentItem(selected); up; up = m_tree.GetParentItem(up))
    if (const auto* data = reinterpret_cast<const CString*>(m_tree.GetItemData(up))) prefix = *data + prefix;

  m_archives.RemoveAll();
  m_divisionNumbers.RemoveAll();
  CFileFind find;
  bool more = find.FindFile(m_strFolder + CString(kPathSeparator, 1) + prefix + L"*.zip");
  while (more) {
    more = find.FindNextFile();
    const CString path = find.GetFilePath();
    m_archives.AddTail(path);
    const int cut = path.ReverseFind(kPathSeparator);
    // cut is the position of the last separator. The division code is the five characters after
    // it, and the municipality code is up to five characters before it, clamped so that a short
    // path never gives a negative start.
    const CString divisionCode = path.Mid(cut + 1, 5);
    const CString municipalityCode = path.Mid(std::max(cut - 5, 0), std::min(cut, 5));
    CString divisionName;
    // m_archives and m_divisionNumbers stay parallel, with one entry each per archive. The entry
    // is empty when no folder name is known for the archive's key.
    m_divisionNumbers.AddTail(m_divisionFolders.Lookup(municipalityCode + divisionCode, divisionName)
                                  ? vendra::divisionNumberInName(divisionName)
                                  : CString());
  }
  EndDialog(IDOK);
}

bool CVendraDlg::LoadMunicipalityNames(CMapStringToString& table) {
  CStdioFile file;
  if (!openSideFile(file, L"NISCODE.TXT")) return false;
  CString line, code, name;
  while (file.ReadString(line)) {
    AfxExtractSubString(code, line, 0, L';');
    AfxExtractSubString(name, line, 1, L';');
    // This is the reverse of LoadMunicipalityCodes: code to name. A later line with the same code
    // replaces the earlier one.
    if (!code.IsEmpty() && !name.IsEmpty()) table.SetAt(code, name);
  }
  return true;
}

bool CVendraDlg::LoadDivisionFolders(CMapStringToString& table) {
  CStdioFile file;
  if (!openSideFile(file, L"NISCODE_FOLDERS.txt")) return false;
  CString line, municipality, division, name;
  while (file.ReadString(line)) {
    AfxExtractSubString(municipality, line, 0, L';');
    AfxExtractSubString(division, line, 1, L';');
    AfxExtractSubString(name, line, 2, L';');
    if (municipality.IsEmpty() || division.IsEmpty() || name.IsEmpty()) continue;
    std::wstring value = name.str();
    // Each slash in a name is stored as an underscore. The key is the municipality code joined
    // directly to the division code.
    std::replace(value.begin(), value.end(), L'/', L'_');
    table.SetAt(municipality + division, value.c_str());
  }
  return true;
}
