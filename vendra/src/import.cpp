// ImpDVD2011: a municipality's VADIZE shapefiles onto their layers, with each
// record's attributes as xdata SARVIK_VADIZE.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>
#include <shapefil.h>
#include "GuardedDialog.h"
#include "ImpDVDDlg2011.h"
#include "vendra.h"

namespace vendra {
namespace {

const ACHAR* const kApp = L"SARVIK_VADIZE";

struct LayerRow {
  const ACHAR* code;
  const ACHAR* layer;
};
const LayerRow kLayerMap[] = {
    {L"CaBu", L"VADIZE-gebouwen"},
    {L"CaNu", L"VADIZE-perceelnummer_punt"},
    {L"CaPa", L"VADIZE-kadastrale_percelen"},
    {L"CaSh", L"VADIZE-planblad"},
    {L"GeLi", L"VADIZE-algemene_lijnen"},
    {L"GePn", L"VADIZE-algemene_polygonen"},
    {L"GePt", L"VADIZE-algemene_punten"},
    {L"InLi", L"VADIZE-infolijnen"},
    {L"ToLi", L"VADIZE-toponiemlijnen"},
    {L"ToPt", L"VADIZE-toponiempunten"},
};
const ACHAR* const kSkipCodes[] = {L"InPt", L"CaSk", L"A_AdMu", L"A_CaDi"};

// Shapefile and table closed on every path.
struct ShapeFile {
  SHPHandle h = nullptr;
  ~ShapeFile() {
    if (h) SHPClose(h);
  }
};
struct Table {
  DBFHandle h = nullptr;
  ~Table() {
    if (h) DBFClose(h);
  }
};
struct Shape {
  SHPObject* p = nullptr;
  ~Shape() {
    if (p) SHPDestroyObject(p);
  }
};
struct XData {
  resbuf* head = nullptr;
  ~XData() {
    if (head) acutRelRb(head);
  }
};
struct ProgressMeter {
  ProgressMeter(const ACHAR* label, int count) { acedSetStatusBarProgressMeter(label, 0, count); }
  ~ProgressMeter() { acedRestoreStatusBar(); }
};

// A wide path as the 8-bit path shapelib takes (the runtime's current locale, 260 bytes).
bool eightBitPath(const CString& path, char (&out)[260]) {
  const size_t n = std::wcstombs(out, path.GetString(), sizeof out);
  return n != static_cast<size_t>(-1) && n < sizeof out;
}

CString trimmed(const char* text) {
  CString s = AnsiToWide(text ? text : "");
  return s.Trim();
}

struct Field {
  CString name;
  FieldKind kind;
  char type;
};

// The id of a named record of the layer or registered-application table,
// added when missing.
template <class TableT, class RecordT>
AcDbObjectId ensureRecord(Acad::ErrorStatus (AcDbDatabase::*get)(TableT*&, AcDb::OpenMode), const ACHAR* name) {
  AcDbObjectId id;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return id;
  TableT* table = nullptr;
  if ((db->*get)(table, AcDb::kForRead) != Acad::eOk) return id;
  const bool present = table->getAt(name, id) == Acad::eOk;
  table->close();
  if (present) return id;
  if ((db->*get)(table, AcDb::kForWrite) != Acad::eOk) return id;
  RecordT* record = new RecordT;
  record->setName(name);
  if (table->add(id, record) == Acad::eOk) record->close();
  else delete record;
  table->close();
  return id;
}

// Appends a new entity to model space and closes it; deletes it when refused.
void appendToModelSpace(AcDbEntity* entity) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  AcDbBlockTableRecord* model = nullptr;
  bool appended = false;
  if (db && db->getBlockTable(blocks, AcDb::kForRead) == Acad::eOk) {
    if (blocks->getAt(L"*Model_Space", model, AcDb::kForWrite) == Acad::eOk) {
      appended = model->appendAcDbEntity(entity) == Acad::eOk;
      model->close();
    }
    blocks->close();
  }
  if (appended) entity->close();
  else delete entity;
}

void placeEntity(AcDbEntity* entity, AcDbObjectId layer, const resbuf* xdata) {
  entity->setLayer(layer, true, false);
  entity->setXData(xdata);
  appendToModelSpace(entity);
}

void hostMessage(const CString& text) {
  simMessageBox(kOwnerHostMainWindow, kCaptionSystemDefault, nullptr, text, MB_OK);
}

enum class FileResult { Done, Skipped, Abort };

FileResult importFile(const CString& folder, const CString& shpPath, const CString& title, AcDbObjectId layerId,
                      const CString& filter, const CString& municipality, const CMapStringToString& divisions) {
  const CString dbfPath = folder + CString(kPathSeparator, 1) + title + L".dbf";
  ShapeFile shp;
  Table dbf;
  char path8[260];
  if (eightBitPath(shpPath, path8)) shp.h = SHPOpen(path8, "rb");
  if (shp.h && eightBitPath(dbfPath, path8)) dbf.h = DBFOpen(path8, "rb");
  if (!shp.h || !dbf.h) {
    hostMessage(shpPath + L" file open error!");
    return FileResult::Abort;
  }
  int count = 0, shapeType = 0;
  SHPGetInfo(shp.h, &count, &shapeType, nullptr, nullptr);
  if (DBFGetRecordCount(dbf.h) != count) {
    hostMessage(shpPath + L" file: entities count don't match between shp and dbf file: ");
    return FileResult::Abort;
  }

  std::vector<Field> fields;
  int sheet = -1;
  const int fieldCount = DBFGetFieldCount(dbf.h);
  for (int f = 0; f < fieldCount; ++f) {
    char name[12] = {0};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(dbf.h, f, name, &width, &decimals);
    const char type = DBFGetNativeFieldType(dbf.h, f);
    CString fieldName = AnsiToWide(name, sizeof name);
    fieldName.TrimRight();
    fields.push_back({fieldName, fieldKind(type, decimals), type});
    if (sheet < 0 && fieldName == L"SHEET") sheet = f;
  }
  if (sheet < 0) {
    CString text;
    text.Format(L"Didn't find 'SHEET' field in %s, canceled!", dbfPath.GetString());
    AfxMessageBox(text);
    return FileResult::Skipped;
  }

  const bool parcelNumbers = title.Find(L"CaNu") >= 0;
  ProgressMeter meter(title, count);
  for (int i = 0; i < count; ++i) {
    acedSetStatusBarProgressMeterPos(i);
    const char* sheetText = DBFReadStringAttribute(dbf.h, i, sheet);
    if (!sheetText) continue; // the record cannot be read
    const CString sheetValue = trimmed(sheetText);
    if (sheetValue.Left(filter.GetLength()) != filter) continue;
    Shape shape;
    shape.p = SHPReadObject(shp.h, i);
    if (!shape.p) continue; // the shape cannot be read

    XData xdata;
    resbuf* tail = nullptr;
    xdata.head = appendString(tail, 1001, kApp);
    bool readable = true;
    for (int f = 0; f < fieldCount && readable; ++f) {
      if (f == sheet) continue;
      const char* raw = DBFReadStringAttribute(dbf.h, i, f);
      if (!raw) {
        readable = false;
        break;
      }
      const CString text = trimmed(raw);
      appendString(tail, 1000, fields[static_cast<size_t>(f)].name);
      if (!isNullValue(fields[static_cast<size_t>(f)].type, text))
        appendValue(tail, fields[static_cast<size_t>(f)].kind, text);
    }
    if (!readable) continue;
    if (parcelNumbers) {
      appendString(tail, 1000, L"CITY");
      appendString(tail, 1000, municipality);
      appendString(tail, 1000, L"AFD");
      appendString(tail, 1000, divisionNumber(divisions, sheetValue));
      appendString(tail, 1000, L"SECTION");
      appendString(tail, 1000, sheetValue.Mid(5, 1));
    }

    const SHPObject* s = shape.p;
    if (shapeType == SHPT_POINT) {
      for (int k = 0; k < s->nVertices; ++k)
        placeEntity(new AcDbPoint(AcGePoint3d(s->padfX[k], s->padfY[k], s->padfZ[k])), layerId, xdata.head);
    } else if (shapeType == SHPT_ARC || shapeType == SHPT_POLYGON) {
      for (int p = 0; p < s->nParts; ++p) {
        const int first = s->panPartStart[p];
        const int end = p + 1 < s->nParts ? s->panPartStart[p + 1] : s->nVertices;
        if (first < 0 || end > s->nVertices || first >= end) continue; // a damaged part
        std::unique_ptr<AcDb2dPolyline> line(new AcDb2dPolyline);
        for (int k = first; k < end; ++k)
          line->appendVertex(new AcDb2dVertex(AcGePoint3d(s->padfX[k], s->padfY[k], 0.0), 0, 0, 0, 0, 0));
        placeEntity(line.release(), layerId, xdata.head);
      }
    }
  }
  return FileResult::Done;
}

void importMunicipality() {
  CString folder;
  if (!browseForFolder(adsw_acadMainWnd(), L"Selecteer een GEMEENTE map op de DVD:", L"AppData/ImpDVD/Folder", folder))
    return;

  CString filter;
  CMapStringToString divisions;
  {
    CResourceSourceGuard resources(moduleHandle());
    GuardedDialog<CImpDVDDlg2011> dialog(L"ImpDVD2011", acedGetAcadFrame());
    dialog.m_strNameOrFilter = municipalityName(folder);
    if (dialog.DoModal() != IDOK) return;
    filter = dialog.m_strNameOrFilter;
    for (const auto& [code, name] : dialog.m_divisions.entries()) divisions.SetAt(code.c_str(), name.c_str());
  }
  const CString municipality = municipalityName(folder);

  ensureRecord<AcDbRegAppTable, AcDbRegAppTableRecord>(&AcDbDatabase::getRegAppTable, kApp);

  CFileFind finder;
  bool more = finder.FindFile(folder + CString(kPathSeparator, 1) + L"*.shp");
  if (!more) {
    hostMessage(L"Kan geen shape file vinden.");
    return;
  }
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    const CString title = finder.GetFileTitle();
    if (skippedFile(title)) continue;
    const AcDbObjectId layerId =
        ensureRecord<AcDbLayerTable, AcDbLayerTableRecord>(&AcDbDatabase::getLayerTable, layerForFile(title));
    if (importFile(folder, finder.GetFilePath(), title, layerId, filter, municipality, divisions) == FileResult::Abort)
      return;
  }
  acedCommandS(RTSTR, L"zoom", RTSTR, L"e", RTNONE);
  acutPrintf(L"\n Import finished!");
}

} // namespace

void ImpDVD2011() { MAIN_Barrier(L"ImpDVD2011", importMunicipality); }

// ---- the pieces ---------------------------------------------------------------------------------------
CString municipalityName(const CString& folder) {
  CString path = folder;
  while (path.GetLength() > 0 &&
         (path.GetAt(path.GetLength() - 1) == kPathSeparator || path.GetAt(path.GetLength() - 1) == L'/'))
    path = path.Left(path.GetLength() - 1);
  int cut = path.ReverseFind(kPathSeparator);
  cut = std::max(cut, path.ReverseFind(L'/'));
  CString name = path.Mid(cut + 1);
  const int dot = name.ReverseFind(L'.');
  if (dot >= 0) name = name.Left(dot);
  name = name.Left(name.GetLength() - 5);
  return name.MakeUpper();
}

CString layerForFile(const CString& title) {
  const CString code = title.Right(4);
  for (const LayerRow& row : kLayerMap)
    if (code == row.code) return row.layer;
  return title;
}

bool skippedFile(const CString& title) {
  for (const ACHAR* code : kSkipCodes)
    if (title.Find(code) >= 0) return true;
  return false;
}

CString divisionNumber(const CMapStringToString& divisions, const CString& sheet) {
  CString name;
  if (!divisions.Lookup(sheet.Left(5), name)) return CString();
  return divisionNumberInName(name);
}

CString divisionNumberInName(const CString& name) {
  const int afd = name.Find(L" AFD");
  if (afd < 0) return CString();
  const CString before = name.Left(afd);
  return before.Mid(before.ReverseFind(L' ') + 1);
}

FieldKind fieldKind(char type, int decimals) {
  if (type == 'L') return FieldKind::Logical;
  if (type == 'N' || type == 'F' || type == 'D') return decimals > 0 ? FieldKind::Real : FieldKind::Integer;
  return FieldKind::Text;
}

bool isNullValue(char type, const CString& text) {
  switch (type) {
  case 'N':
  case 'F': return text.GetAt(0) == L'*';
  case 'D': return text == L"00000000";
  case 'L': return text == L"?";
  default: return text.IsEmpty();
  }
}

resbuf* appendString(resbuf*& tail, short code, const ACHAR* text) {
  // A null from the host is a lack of memory; nothing half-made is kept.
  ACHAR* copy = MAIN_Allocated(acutNewString(text ? text : L""));
  resbuf* rb = acutNewRb(code);
  if (!rb) {
    acutDelString(copy);
    throw std::bad_alloc();
  }
  rb->resval.rstring = copy;
  if (tail) tail->rbnext = rb;
  tail = rb;
  return rb;
}

void appendValue(resbuf*& tail, FieldKind kind, const CString& text) {
  if (kind == FieldKind::Logical || kind == FieldKind::Text) {
    appendString(tail, 1000, text);
    return;
  }
  // Numbers as a C floating-point conversion of the text; an integer is
  // truncated towards zero, and kept as a real when it does not fit 32 bits.
  std::string bytes;
  for (int k = 0; k < text.GetLength(); ++k) {
    const ACHAR c = text.GetAt(k);
    bytes += c < 0x80 ? static_cast<char>(c) : '?';
  }
  const double value = std::strtod(bytes.c_str(), nullptr);
  const double whole = std::trunc(value);
  resbuf* rb = nullptr;
  if (kind == FieldKind::Integer && whole >= -2147483648.0 && whole <= 2147483647.0) {
    rb = MAIN_Allocated(acutNewRb(1071));
    rb->resval.rlong = static_cast<int32_t>(whole);
  } else {
    rb = MAIN_Allocated(acutNewRb(1040));
    rb->resval.rreal = value;
  }
  tail->rbnext = rb;
  tail = rb;
}

} // namespace vendra
