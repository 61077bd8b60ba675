// ImpDVD2011: a municipality's VADIZE shapefiles onto their layers, with each
// record's attributes as xdata SARVIK_VADIZE.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>
#include <shapefil.h>
#include "GuardedDialog.h"
#include "ImpDVDDlg2011.h"
#include "owners.h"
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

// The drawing refused a step of the import (not for lack of memory): what it
// refused, for the message that ends the import.
struct Refused {
  CString what;
};

// The entities an import has made, so that a failure takes them back. The room
// for the next one is made before it is appended, and taking back allocates
// nothing: it completes when memory stays short.
class MadeEntities {
public:
  MadeEntities() = default;
  MadeEntities(const MadeEntities&) = delete;
  MadeEntities& operator=(const MadeEntities&) = delete;
  void reserveOne() {
    if (m_ids.size() == m_ids.capacity()) m_ids.reserve(2 * m_ids.size() + 16);
  }
  void add(AcDbObjectId id) noexcept { m_ids.push_back(id); } // after reserveOne
  size_t count() const { return m_ids.size(); }
  // Erases them, the last made first; answers how many still stand.
  size_t takeBack() noexcept {
    size_t left = 0;
    for (auto it = m_ids.rbegin(); it != m_ids.rend(); ++it) {
      ads_name name;
      if (acdbGetAdsName(name, *it) != Acad::eOk) continue; // gone already
      try {
        if (acdbEntDel(name) == RTNORM) continue;
      } catch (...) {
        // The host failed after or before erasing it: the drawing tells which.
      }
      if (stands(name)) ++left;
    }
    m_ids.clear();
    return left;
  }

private:
  // Whether the entity is in the drawing and not erased: a walk over the
  // drawing's entities, which allocates nothing.
  static bool stands(const ads_name name) noexcept {
    ads_name at;
    if (acdbEntNext(nullptr, at) != RTNORM) return false;
    do {
      if (at[0] == name[0] && at[1] == name[1]) return true;
    } while (acdbEntNext(at, at) == RTNORM);
    return false;
  }

  std::vector<AcDbObjectId> m_ids;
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
// added when missing. Throws Refused when the table cannot be opened or the
// record cannot be added.
template <class TableT, class RecordT>
AcDbObjectId ensureRecord(Acad::ErrorStatus (AcDbDatabase::*get)(TableT*&, AcDb::OpenMode), const ACHAR* name,
                          const ACHAR* what) {
  AcDbObjectId id;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) throw Refused{L"the drawing"};
  {
    Opened<TableT> table;
    if ((db->*get)(table.p, AcDb::kForRead) != Acad::eOk) throw Refused{CString(what) + L" table"};
    if (table->getAt(name, id) == Acad::eOk) return id;
  }
  Opened<TableT> table;
  if ((db->*get)(table.p, AcDb::kForWrite) != Acad::eOk) throw Refused{CString(what) + L" table"};
  NewObject<RecordT> record(new RecordT);
  if (record->setName(name) != Acad::eOk || table->add(id, record.p) != Acad::eOk)
    throw Refused{CString(what) + L" " + name};
  Opened<RecordT> added;
  added.p = record.p; // the database holds it now: closed, never deleted
  record.p = nullptr;
  return id;
}

// Appends a new entity to model space and closes it; answers false when the
// entity itself is refused (it is deleted then). Throws Refused when model
// space cannot be opened.
bool appendToModelSpace(NewObject<AcDbEntity>& entity, MadeEntities& made) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) throw Refused{L"the drawing"};
  Opened<AcDbBlockTable> blocks;
  if (db->getBlockTable(blocks.p, AcDb::kForRead) != Acad::eOk) throw Refused{L"its block table"};
  Opened<AcDbBlockTableRecord> model;
  if (blocks->getAt(L"*Model_Space", model.p, AcDb::kForWrite) != Acad::eOk) throw Refused{L"its model space"};
  made.reserveOne();
  AcDbObjectId id;
  if (model->appendAcDbEntity(id, entity.p) != Acad::eOk) return false;
  made.add(id);
  Opened<AcDbEntity> appended;
  appended.p = entity.p;
  entity.p = nullptr;
  return true;
}

// An entity of the record onto its layer with its xdata, into model space.
// Answers false when the drawing refused the entity or its layer: such an
// entity is left out rather than put on another layer. Xdata the drawing
// refuses (too long, for one) is left off and the entity still goes in.
bool placeEntity(AcDbEntity* created, AcDbObjectId layer, const resbuf* xdata, MadeEntities& made) {
  NewObject<AcDbEntity> entity(created);
  if (entity->setLayer(layer, true, false) != Acad::eOk) return false;
  (void)entity->setXData(xdata);
  return appendToModelSpace(entity, made);
}

void hostMessage(const CString& text) {
  simMessageBox(kOwnerHostMainWindow, kCaptionSystemDefault, nullptr, text, MB_OK);
}

enum class FileResult { Done, Skipped, Abort };

// What one run of the import has made and met.
struct ImportRun {
  MadeEntities made;
  size_t refused = 0; // entities the drawing refused
};

FileResult importFile(const CString& folder, const CString& shpPath, const CString& title, AcDbObjectId layerId,
                      const CString& filter, const CString& municipality, const CMapStringToString& divisions,
                      ImportRun& run) {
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
    auto place = [&](AcDbEntity* entity) {
      if (!placeEntity(entity, layerId, xdata.head, run.made)) ++run.refused;
    };
    if (shapeType == SHPT_POINT) {
      for (int k = 0; k < s->nVertices; ++k) place(new AcDbPoint(AcGePoint3d(s->padfX[k], s->padfY[k], s->padfZ[k])));
    } else if (shapeType == SHPT_ARC || shapeType == SHPT_POLYGON) {
      for (int p = 0; p < s->nParts; ++p) {
        const int first = s->panPartStart[p];
        const int end = p + 1 < s->nParts ? s->panPartStart[p + 1] : s->nVertices;
        if (first < 0 || end > s->nVertices || first >= end) continue; // a damaged part
        std::unique_ptr<AcDb2dPolyline> line(new AcDb2dPolyline);
        for (int k = first; k < end; ++k) {
          std::unique_ptr<AcDb2dVertex> vertex(
              new AcDb2dVertex(AcGePoint3d(s->padfX[k], s->padfY[k], 0.0), 0, 0, 0, 0, 0));
          if (line->appendVertex(vertex.get()) != Acad::eOk) throw Refused{L"a vertex of a polyline"};
          vertex.release(); // the polyline owns it
        }
        place(line.release());
      }
    }
  }
  return FileResult::Done;
}

// The files of the folder into the drawing; false when a reported file ended
// the import early (what it made stays, as the message box says).
bool importFiles(const CString& folder, const CString& filter, const CString& municipality,
                 const CMapStringToString& divisions, ImportRun& run) {
  ensureRecord<AcDbRegAppTable, AcDbRegAppTableRecord>(&AcDbDatabase::getRegAppTable, kApp, L"the application");

  CFileFind finder;
  bool more = finder.FindFile(folder + CString(kPathSeparator, 1) + L"*.shp");
  if (!more) {
    hostMessage(L"Kan geen shape file vinden.");
    return false;
  }
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    const CString title = finder.GetFileTitle();
    if (skippedFile(title)) continue;
    const CString layer = layerForFile(title);
    const AcDbObjectId layerId =
        ensureRecord<AcDbLayerTable, AcDbLayerTableRecord>(&AcDbDatabase::getLayerTable, layer, L"the layer");
    if (importFile(folder, finder.GetFilePath(), title, layerId, filter, municipality, divisions, run) ==
        FileResult::Abort)
      return false;
  }
  return true;
}

// The lines for a failure whose take-back left entities in the drawing, in
// place of the barrier's, which would promise the drawing as it was. Called
// from the handler of the failure.
void reportLeftEntities(size_t left) noexcept {
  bool memory = false;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    memory = true;
  } catch (const std::length_error&) {
    memory = true;
  } catch (...) {
    memory = false;
  }
  try {
    if (memory) acutPrintf(L"\nError: not enough memory for ImpDVD2011; its changes could not all be taken back.\n");
    else acutPrintf(L"\nError: unexpected failure in ImpDVD2011; its changes could not all be taken back.\n");
    acutPrintf(L"%d entities of the import stay in the drawing.\n", static_cast<int>(left));
  } catch (...) {
    // Nothing more can be said.
  }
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

  // Whole or not at all: whatever fails takes back the entities made so far.
  ImportRun run;
  try {
    if (!importFiles(folder, filter, municipality, divisions, run)) return;
    if (run.made.count() == 0 && run.refused > 0) {
      hostMessage(L"The drawing refused every entity, nothing imported!");
      return;
    }
    acedCommandS(RTSTR, L"zoom", RTSTR, L"e", RTNONE);
    acutPrintf(L"\n Import finished!");
  } catch (const Refused& refused) {
    const size_t left = run.made.takeBack();
    CString text = L"The drawing refused " + refused.what + L", import canceled!";
    if (left) {
      CString stay;
      stay.Format(L" %d entities of the import stay in the drawing.", static_cast<int>(left));
      text += stay;
    }
    hostMessage(text);
  } catch (...) {
    const size_t left = run.made.takeBack();
    if (!left) throw; // the barrier's line: the drawing is as it was
    reportLeftEntities(left);
  }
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
  resbuf* rb = nullptr;
  MAIN_UndoOnThrow([&] { rb = MAIN_Allocated(acutNewRb(code)); }, [&] { acutDelString(copy); });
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
