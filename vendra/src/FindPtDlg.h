#pragma once
// The parcel search dialog: municipality, division and section lists built
// from the parcel-number points of the drawing, a parcel-number pattern, and
// the matches shown one by one.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include "vendra.h"

namespace vendra {

// Parcel number -> point, in the table's own order (not sorted).
typedef std::unordered_map<std::wstring, AcDbObjectId> ParcelTable;
typedef std::map<std::wstring, ParcelTable> SectionTable;   // SECTION -> parcels
typedef std::map<std::wstring, SectionTable> DivisionTable; // AFD -> sections
typedef std::map<std::wstring, DivisionTable> ParcelIndex;  // CITY -> divisions

// The four keys of a parcel-number point's xdata of SARVIK_VADIZE, read as
// string pairs (a key without a value stays empty; a key met twice keeps its
// last value).
struct ParcelKeys {
  CString parcel, city, division, section;
};
ParcelKeys parcelKeys(const resbuf* xdata);

} // namespace vendra

class CFindPtDlg : public CAcUiDialog {
public:
  explicit CFindPtDlg(CWnd* parent = nullptr, void* resources = nullptr);
  ~CFindPtDlg() override;

  CAcUiComboBox m_cbMunicipality; // 1006
  CAcUiComboBox m_cbDivision;     // 1007
  CAcUiComboBox m_cbSection;      // 1008
  std::unique_ptr<vendra::ParcelIndex> m_index;
  CString m_strParcel; // 1009
  std::vector<AcDbObjectId> m_matches;
  int m_nCurrent = 0;
  CButton m_btnNext;     // 1011
  CButton m_btnPrevious; // 1012

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool OnCommand(int id, int notification) override;
  intptr_t OnAcadKeepFocus(uintptr_t wParam, intptr_t lParam) override;
  bool DestroyWindow() override;

  void BuildParcelIndex();
  void FreeParcelIndex();
  void OnSelchangeMunicipality();
  void OnSelchangeDivision();
  void OnSearch();
  void OnNext();
  void OnPrevious();
  void ShowMatch();
};
