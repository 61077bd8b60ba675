// The parcel search dialog.
#include "FindPtDlg.h"
#include "owners.h"
#include "entry/barrier.h"
#include <cwchar>

using vendra::DivisionTable;
using vendra::ParcelTable;
using vendra::SectionTable;

namespace vendra {

// Walks the xdata chain one node at a time and looks at each node together with the one after it.
// When both are strings (group code 1000) and the first is one of the four keys, the second
// becomes that key's value and the walk jumps past the pair. Any other node moves the walk on by
// one, so a value that matches no key can still start a pair. For example, the strings CITY, X,
// SECTION, A give city X and section A, and parcel and division stay empty.
ParcelKeys parcelKeys(const resbuf* xdata) {
  ParcelKeys keys;
  const resbuf* p = xdata;
  while (p) {
    const resbuf* next = p->rbnext;
    // The xdata application-name node that xData puts at the head of the chain is not of type
    // 1000, so the loop passes over it here.
    if (p->restype == 1000 && next && next->restype == 1000) {
      const CString key = p->resval.rstring;
      CString* value = key == L"CANUTX"    ? &keys.parcel
                       : key == L"CITY"    ? &keys.city
                       : key == L"AFD"     ? &keys.division
                       : key == L"SECTION" ? &keys.section
                                           : nullptr;
      if (value) {
        *value = next->resval.rstring;
        // The walk skips the value as well as the key, so a value that happens to read like a key
        // (say a section named CITY) is never taken as the start of a new pair.
        p = next->rbnext;
        continue;
      }
    }
    p = next;
  }
  return keys;
}

} // namespace vendra

namespace {

// The layer test in indexParcel uses wcscmp, so a parcel point's layer must match this name
// exactly, case included.
const ACHAR* const kParcelLayer = L"VADIZE-perceelnummer_punt";

// Whether a list offers a real choice: not empty, and not one empty entry.
bool offersChoice(CComboBox& list) {
  if (list.GetCount() == 0) return false;
  if (list.GetCount() > 1) return true;
  // With exactly one entry, the list is enabled only when that entry has text. A single empty name
  // comes from points that lack that key.
  CString text;
  list.GetLBText(0, text);
  return !text.IsEmpty();
}

// Fills a list with the names of a table in its order, each entry's data
// pointing to the name's part of the table.
template <class Table>
void fillList(CComboBox& list, Table& table) {
  for (auto& [name, part] : table) {
    const int k = list.AddString(name.c_str());
    // The item data points into the table held by m_index. Those pointers are valid only until
    // FreeParcelIndex or BuildParcelIndex replaces the index, and every list must be refilled
    // after that.
    list.SetItemData(k, reinterpret_cast<uintptr_t>(&part));
  }
}

// Enters an entity (open for read) in the index when it is a parcel point. Its
// xdata is released again when an allocation fails half-way.
void indexParcel(vendra::ParcelIndex& index, AcDbEntity* entity) {
  // layer() hands back a copy that the caller owns, so it is freed straight after the compare on
  // both paths.
  ACHAR* layer = entity->layer();
  const bool parcel = layer && std::wcscmp(layer, kParcelLayer) == 0;
  acutDelString(layer);
  if (!parcel) return;
  resbuf* xdata = entity->xData(L"SARVIK_VADIZE");
  const vendra::ParcelKeys keys =
      MAIN_UndoOnThrow([&] { return vendra::parcelKeys(xdata); }, [&] { acutRelRb(xdata); });
  // The keys are CString copies by this point, so the chain can be released before they are used.
  acutRelRb(xdata);
  // operator[] creates any missing level. A point with no keys is filed under empty names, and a
  // parcel number that appears twice in one section keeps the id of the entity iterated last.
  index[keys.city.str()][keys.division.str()][keys.section.str()][keys.parcel.str()] = entity->objectId();
}

} // namespace

CFindPtDlg::CFindPtDlg(CWnd* parent, void* resources) : CAcUiDialog(vendra::IDD_FINDPT, parent, resources) {}

// The index is freed here as well as in DestroyWindow, so it goes away even if the window was
// never destroyed through that path.
CFindPtDlg::~CFindPtDlg() { FreeParcelIndex(); }

void CFindPtDlg::DoDataExchange(CDataExchange* dx) {
  CAcUiDialog::DoDataExchange(dx);
  DDX_Control(dx, vendra::IDC_MUNICIPALITY, m_cbMunicipality);
  DDX_Control(dx, vendra::IDC_DIVISION, m_cbDivision);
  DDX_Control(dx, vendra::IDC_SECTION, m_cbSection);
  DDX_Text(dx, vendra::IDC_PARCEL, m_strParcel);
  DDX_Control(dx, vendra::IDC_NEXT, m_btnNext);
  DDX_Control(dx, vendra::IDC_PREVIOUS, m_btnPrevious);
}

// Only the two list-change notifications and the three buttons are handled here. Every other
// command goes to the base class.
bool CFindPtDlg::OnCommand(int id, int notification) {
  if (notification == CBN_SELCHANGE && id == vendra::IDC_MUNICIPALITY) {
    OnSelchangeMunicipality();
    return true;
  }
  if (notification == CBN_SELCHANGE && id == vendra::IDC_DIVISION) {
    OnSelchangeDivision();
    return true;
  }
  if (notification == BN_CLICKED) {
    switch (id) {
    case vendra::IDC_SEARCH: OnSearch(); return true;
    case vendra::IDC_NEXT: OnNext(); return true;
    case vendra::IDC_PREVIOUS: OnPrevious(); return true;
    default: break;
    }
  }
  return CAcUiDialog::OnCommand(id, notification);
}

// Returns 1 on every call, so the host leaves the focus with the dialog.
intptr_t CFindPtDlg::OnAcadKeepFocus(uintptr_t, intptr_t) { return 1; }

// The old index is dropped first, so the lists' item data is dangling until OnInitDialog refills
// them. An early return leaves an empty index, which gives empty lists.
void CFindPtDlg::BuildParcelIndex() {
  FreeParcelIndex();
  m_index = std::make_unique<vendra::ParcelIndex>();
  CResourceSourceGuard resources(acedGetAcadResourceInstance());
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  vendra::Opened<AcDbBlockTableRecord> model;
  {
    vendra::Opened<AcDbBlockTable> blocks;
    if (!db || db->getBlockTable(blocks.p, AcDb::kForRead) != Acad::eOk) return;
    if (blocks->getAt(L"*Model_Space", model.p, AcDb::kForRead) != Acad::eOk) return;
  }
  AcDbBlockTableRecordIterator* it = nullptr;
  if (model->newIterator(it, true, true) != Acad::eOk) return;
  // The iterator is deleted on every way out of the method, an exception included.
  const std::unique_ptr<AcDbBlockTableRecordIterator> owned(it);
  for (; !it->done(); it->step()) {
    vendra::Opened<AcDbEntity> entity;
    // An entity that fails to open is skipped, and the walk goes on.
    if (it->getEntity(entity.p, AcDb::kForRead) != Acad::eOk) continue;
    indexParcel(*m_index, entity.p);
  }
}

void CFindPtDlg::FreeParcelIndex() { m_index.reset(); }

bool CFindPtDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetDialogName(L"SARVIK_VADIZE:FindPtDlg");
  SetDlgItemText(vendra::IDC_RESULT, L"");
  BuildParcelIndex();

  m_cbMunicipality.ResetContent();
  fillList(m_cbMunicipality, *m_index);
  CString city, division, section;
  // These are the values DestroyWindow stored the last time the dialog closed.
  GetDialogData(L"CITY", city);
  GetDialogData(L"AFD", division);
  GetDialogData(L"SECTION", section);
  GetDialogData(L"PARCEL", m_strParcel);
  SetDlgItemText(vendra::IDC_PARCEL, m_strParcel);

  // Selecting entry 0 first fills the division and section lists through the cascade. If the saved
  // city is not found, that first choice stays.
  if (m_cbMunicipality.GetCount() > 0) {
    m_cbMunicipality.SetCurSel(0);
    OnSelchangeMunicipality();
    // The last choice, when all three still exist; otherwise the first entries.
    const int c = m_cbMunicipality.FindStringExact(-1, city);
    if (c != CB_ERR) {
      m_cbMunicipality.SetCurSel(c);
      OnSelchangeMunicipality();
      const int d = m_cbDivision.FindStringExact(-1, division);
      int s = CB_ERR;
      if (d != CB_ERR) {
        m_cbDivision.SetCurSel(d);
        OnSelchangeDivision();
        s = m_cbSection.FindStringExact(-1, section);
      }
      // This branch runs if the saved division or section no longer exists. For example, when the
      // city and division are found but the section is not, s stays CB_ERR, and all three lists go
      // back to their first entries.
      if (s != CB_ERR) {
        m_cbSection.SetCurSel(s);
      } else {
        m_cbMunicipality.SetCurSel(0);
        OnSelchangeMunicipality();
      }
    }
  }
  return true;
}

// The division list is cleared before anything else, so no entry can point into a table that is no
// longer selected. The call at the end refills the sections to match.
void CFindPtDlg::OnSelchangeMunicipality() {
  m_cbDivision.ResetContent();
  const int sel = m_cbMunicipality.GetCurSel();
  if (sel == CB_ERR) return;
  auto* divisions = reinterpret_cast<DivisionTable*>(m_cbMunicipality.GetItemData(sel));
  fillList(m_cbDivision, *divisions);
  if (m_cbDivision.GetCount() > 0) m_cbDivision.SetCurSel(0);
  m_cbDivision.EnableWindow(offersChoice(m_cbDivision));
  OnSelchangeDivision();
}

void CFindPtDlg::OnSelchangeDivision() {
  m_cbSection.ResetContent();
  const int sel = m_cbDivision.GetCurSel();
  if (sel == CB_ERR) return;
  auto* sections = reinterpret_cast<SectionTable*>(m_cbDivision.GetItemData(sel));
  fillList(m_cbSection, *sections);
  if (m_cbSection.GetCount() > 0) m_cbSection.SetCurSel(0);
  m_cbSection.EnableWindow(offersChoice(m_cbSection));
  // This pulls the typed parcel pattern into m_strParcel, and the refilled lists are left as they
  // are.
  UpdateData(true);
}

void CFindPtDlg::OnSearch() {
  UpdateData(true);
  const int sel = m_cbSection.GetCurSel();
  // The section's item data is its ParcelTable. A missing selection or an empty table stops the
  // search before any old matches are cleared.
  const auto* parcels = sel == CB_ERR ? nullptr : reinterpret_cast<const ParcelTable*>(m_cbSection.GetItemData(sel));
  if (!parcels || parcels->empty()) {
    MessageBox(L"Selecteer een geldige sectie AUB !", nullptr, MB_OK);
    return;
  }
  m_matches.clear();
  for (const auto& [number, id] : *parcels)
    if (m_strParcel.IsEmpty() || acutWcMatchEx(number.c_str(), m_strParcel, true) == RTNORM) m_matches.push_back(id);
  if (m_matches.empty()) SetDlgItemText(vendra::IDC_RESULT, L"Geen punt gevonden !");
  // With no matches, ShowMatch only disables both buttons, and the message set above stays on
  // screen.
  m_nCurrent = 0;
  ShowMatch();
}

void CFindPtDlg::OnNext() {
  // This moves forward only while a later match exists. At the last match the click does nothing.
  if (m_nCurrent + 1 < static_cast<int>(m_matches.size())) {
    ++m_nCurrent;
    ShowMatch();
  }
}

void CFindPtDlg::OnPrevious() {
  if (m_nCurrent > 0) {
    --m_nCurrent;
    ShowMatch();
  }
}

void CFindPtDlg::ShowMatch() {
  const int count = static_cast<int>(m_matches.size());
  if (m_nCurrent >= 0 && m_nCurrent < count) {
    // The host's resources while the editor has the screen; the previous
    // source comes back on every path, a skipped match included.
    CResourceSourceGuard resources(acedGetAcadResourceInstance());
    AcGePoint3d at;
    bool opened = false;
    {
      vendra::Opened<AcDbPoint> point;
      // An id that does not open as a point leaves opened false, so the view, the marker and the
      // result text stay as they are.
      opened = acdbOpenObject(point.p, m_matches[static_cast<size_t>(m_nCurrent)], AcDb::kForRead) == Acad::eOk;
      if (opened) at = point->position();
    }
    if (opened) {
      resbuf screen;
      // The aspect ratio is width over height. For a 1600 by 900 screen it is about 1.78, which
      // gives a view about 177.8 units wide and 100 units high. If the size cannot be read or is
      // not positive, the view is square.
      double aspect = 1.0;
      if (acedGetVar(L"screensize", &screen) == RTNORM && screen.resval.rpoint[0] > 0 && screen.resval.rpoint[1] > 0)
        aspect = screen.resval.rpoint[0] / screen.resval.rpoint[1];
      AcDbViewTableRecord view;
      view.setCenterPoint(AcGePoint2d(at.x, at.y));
      view.setHeight(100.0);
      view.setWidth(100.0 * aspect);
      acedSetCurrentView(&view, nullptr);
      if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) db->updateExt();

      // This hides the dialog while the editor draws, and CompleteEditorCommand(true) brings it
      // back.
      BeginEditorCommand();
      // The five corners close the loop: segment k runs from corner k to corner k+1. The result is
      // a square 10 units wide, centred on the point at its height, drawn as temporary vectors.
      const double corners[5][2] = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}, {-5, -5}};
      for (int k = 0; k < 4; ++k) {
        const ads_point from = {at.x + corners[k][0], at.y + corners[k][1], at.z};
        const ads_point to = {at.x + corners[k + 1][0], at.y + corners[k + 1][1], at.z};
        acedGrDraw(from, to, 6, 0);
      }
      CompleteEditorCommand(true);

      CString result;
      // The first number counts from 1, so index 0 of 3 matches is shown as 1 of 3.
      result.Format(L"Nummer %i van %i punt(en).", m_nCurrent + 1, count);
      SetDlgItemText(vendra::IDC_RESULT, result);
    }
  }
  // The buttons are set even when the index is out of range. With no matches, both end up
  // disabled.
  m_btnNext.EnableWindow(m_nCurrent + 1 < count);
  m_btnPrevious.EnableWindow(m_nCurrent > 0);
}

bool CFindPtDlg::DestroyWindow() {
  // The three names are saved only when every list has a selection. The parcel pattern is saved in
  // every case, for OnInitDialog to restore next time.
  if (m_cbMunicipality.GetCurSel() != CB_ERR && m_cbDivision.GetCurSel() != CB_ERR &&
      m_cbSection.GetCurSel() != CB_ERR) {
    CString text;
    m_cbMunicipality.GetLBText(m_cbMunicipality.GetCurSel(), text);
    SetDialogData(L"CITY", text);
    m_cbDivision.GetLBText(m_cbDivision.GetCurSel(), text);
    SetDialogData(L"AFD", text);
    m_cbSection.GetLBText(m_cbSection.GetCurSel(), text);
    SetDialogData(L"SECTION", text);
  }
  SetDialogData(L"PARCEL", m_strParcel);
  // After this the lists' item data no longer points anywhere, and nothing reads it again before
  // the window is destroyed.
  FreeParcelIndex();
  return CAcUiDialog::DestroyWindow();
}
