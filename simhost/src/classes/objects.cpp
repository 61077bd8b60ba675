// The class interface to the drawing database: object ids, opening and
// closing, entities, symbol tables and records, over the same database that
// the list interface uses.
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include "classes/classes.h"
#include "db/db.h"
#include "db/numbers.h"
#include "documents.h"
#include "internal.h"
#include "simhost/classes/dbobjects.h"
#include "variables.h"

using namespace simhost;
using namespace simhost::db;

// ---- simhost's state of one object ------------------------------------------------------
struct AcDbObjectData {
  // Each constructor of a class below sets its Kind. tableOf maps a Kind to a table for records
  // and tables, and appendAcDbEntity accepts only Point and Polyline.
  enum Kind {
    Generic,
    Point,
    Vertex,
    Polyline,
    LayerRecord,
    RegAppRecord,
    BlockRecord,
    ViewRecord,
    LayerTable,
    RegAppTable,
    BlockTable
  };
  // Generic stays for objects whose constructor sets no kind, such as the OtherEntity made by
  // acdbOpenObject for entity types it has no class for.
  Kind kind = Generic;
  // An entity id, or a record id from recordId. objectId reports it only once the object is
  // resident, and 0 before that.
  int64_t id = 0;
  // Document of a resident object. drawingOf and databaseOf use it to reach its drawing.
  int doc = 0;
  // The destructor passes this value back to endOpen, so it must be the mode beginOpen counted for
  // the same id.
  int mode = -1; // -1 not open, else AcDb::OpenMode
  // Only markOpen sets this. While it is false the object is new: its state lives in the fields
  // below rather than in the drawing, and isReadEnabled and isWriteEnabled both return true.
  bool resident = false;
  // entities not yet in a database
  std::wstring layer;
  // Sections held by a new entity. setXData merges into them, and appendAcDbEntity copies them
  // after the -3 marker.
  std::vector<XApp> xdata;
  // Position of a point or vertex. For a view, x and y are its centre.
  double pos[3] = {0, 0, 0};
  double bulge = 0, startWidth = 0, endWidth = 0;
  double height = 0, width = 0; // views (centre in pos)
  // Owned by this object: appendVertex adds to it and the destructor deletes every element.
  std::vector<AcDb2dVertex*> vertices;
  // records
  std::wstring name;
};

namespace {

// Table numbers stored in RecordRef.table and in the recordIds key. The switches below treat any
// value other than kLayers and kRegApps as blocks.
enum Table { kLayers = 0, kRegApps = 1, kBlocks = 2 };

// What a record id stands for. The name keeps the spelling passed on the first request for the id.
struct RecordRef {
  int doc;
  int table;
  std::wstring name; // empty: the table itself
};

// Per-id open count: any number of readers or a single writer, never both at once.
struct OpenState {
  int readers = 0;
  bool writer = false;
};

// All state of the class interface, shared by every document. resetClassObjects replaces it in one
// assignment.
struct ClassState {
  // acdbOpenObject looks here first, so an id found in this map is opened as a record or table,
  // never as an entity.
  std::map<int64_t, RecordRef> records;
  // The key holds the upper-cased name, so "walls" and "WALLS" in the same table and document get
  // one id.
  std::map<std::tuple<int, int, std::wstring>, int64_t> recordIds;
  // Holds an entry only while the id is open. endOpen erases the entry once it has no readers and
  // no writer.
  std::map<int64_t, OpenState> opens;
  // One AcDbDatabase per document, made by databaseOf on first request and kept until
  // resetClassObjects.
  std::map<int, std::unique_ptr<AcDbDatabase>> databases;
};
// Function-local static, built on first use and shared by every function in this file.
ClassState& state() {
  static ClassState s;
  return s;
}

// Returns the lasting id of a record or table (empty name), making one on first request. For
// example, asking for ("Walls") and later ("WALLS") in the same doc and table returns the same id,
// and the RecordRef keeps "Walls".
int64_t recordId(int doc, int table, const std::wstring& name) {
  const auto key = std::make_tuple(doc, table, upper(name));
  auto it = state().recordIds.find(key);
  if (it != state().recordIds.end()) return it->second;
  // Both entries or neither: a record known by name is always known by id.
  const int64_t id = newEntityId();
  const auto record = state().records.emplace(id, RecordRef{doc, table, name}).first;
  // If the second insert throws, the record entry just added is removed before rethrowing, so no
  // id is left half-registered.
  try {
    state().recordIds.emplace(key, id);
  } catch (...) {
    state().records.erase(record);
    throw;
  }
  return id;
}

// Null for a document that does not exist; otherwise the drawing from ensureDatabase.
Drawing* drawingOf(int doc) { return detail::documentExists(doc) ? &ensureDatabase(doc) : nullptr; }

// Turns the id into an ads_name and looks it up with lookupAny. The result is null when no entity
// has that id, for example for a record id.
Entity* entityOf(int64_t id) {
  ads_name n;
  makeEntityName(id, n);
  return lookupAny(n);
}

// Linear search over the open documents. It returns 0 when the drawing belongs to none, and
// callers treat 0 as no database.
int docOfDrawing(const Drawing* d) {
  for (int doc : detail::openDocuments())
    if (drawingDatabase(doc) == d) return doc;
  return 0;
}

// A table exists as long as its document does. A named record must still be found in its table, so
// an id can outlive its record, and acdbOpenObject then answers eWasErased.
bool recordExists(const RecordRef& r) {
  Drawing* d = drawingOf(r.doc);
  if (!d) return false;
  if (r.name.empty()) return true;
  switch (r.table) {
  case kLayers: return findLayer(*d, r.name) != nullptr;
  case kRegApps: return findAppId(*d, r.name) != nullptr;
  // Any table number other than layers and applications is searched as blocks.
  default: return findBlock(*d, r.name) != nullptr;
  }
}

// Starts an open of a database object; false with the status when refused.
Acad::ErrorStatus beginOpen(int64_t id, AcDb::OpenMode mode) {
  // operator[] makes the entry on the first open of this id.
  OpenState& o = state().opens[id];
  // Example: two reads leave readers at 2, and a write then returns eWasOpenedForRead. After a
  // write, every further open returns eWasOpenedForWrite until endOpen.
  if (o.writer) return Acad::eWasOpenedForWrite;
  if (mode == AcDb::kForWrite && o.readers > 0) return Acad::eWasOpenedForRead;
  if (mode == AcDb::kForWrite) o.writer = true;
  else ++o.readers;
  // Counted only for an open that succeeded. endOpen takes it back.
  ++detail::liveCounters().openObjects;
  return Acad::eOk;
}

// Undoes one beginOpen of the given mode. An id with no entry returns at once and leaves the live
// counter alone.
void endOpen(int64_t id, int mode) {
  auto it = state().opens.find(id);
  if (it == state().opens.end()) return;
  if (mode == AcDb::kForWrite) it->second.writer = false;
  else if (it->second.readers > 0) --it->second.readers;
  // The entry is dropped once idle, so opens holds only ids that are open.
  if (!it->second.writer && it->second.readers == 0) state().opens.erase(it);
  --detail::liveCounters().openObjects;
}

// Makes the object resident. From here on its destructor calls endOpen with this mode, and its
// accessors read and write the drawing through id and doc.
void markOpen(AcDbObject* o, int64_t id, int doc, AcDb::OpenMode mode) {
  AcDbObjectData* d = o->simData();
  d->id = id;
  d->doc = doc;
  d->mode = mode;
  d->resident = true;
}

// Xdata sections of a list of 1001 sections (an empty section removes that application).
Acad::ErrorStatus readXData(Drawing& dwg, const resbuf* list, std::vector<XApp>& sections) {
  // readList parses the whole chain first. Its reason text is discarded, and only eInvalidInput is
  // reported.
  Items items;
  std::wstring why;
  if (!readList(list, items, why)) return Acad::eInvalidInput;
  XApp* cur = nullptr;
  for (const Item& it : items) {
    if (it.code == 1001) {
      // The application must already be registered in this drawing. The section takes the table's
      // spelling of the name, not the spelling given.
      const AppId* app = findAppId(dwg, it.s);
      if (!app) return Acad::eRegappIdNotFound;
      // A section that gets no items before the next 1001 stays empty, and mergeXData then removes
      // that application.
      sections.push_back({app->name, {}});
      cur = &sections.back();
      continue;
    }
    // Only these group codes may appear inside a section, and 1002 only as an opening or closing
    // brace.
    const int c = it.code;
    const bool supported = c == 1000 || c == 1003 || c == 1004 || c == 1005 || (c >= 1010 && c <= 1013) ||
                           (c >= 1040 && c <= 1042) || c == 1070 || c == 1071 ||
                           (c == 1002 && (it.s == L"{" || it.s == L"}"));
    // An item before the first 1001 has no section and fails here. The caller drops the partly
    // filled sections on any status other than eOk.
    if (!cur || !supported) return Acad::eInvalidInput;
    cur->items.push_back(it);
  }
  return Acad::eOk;
}

// Works on a copy and assigns it only when the result is within 16384 by xdataSize, so a refused
// merge leaves target unchanged. Existing applications keep their place and have their items
// replaced, and new ones go at the end.
Acad::ErrorStatus mergeXData(std::vector<XApp>& target, const std::vector<XApp>& sections) {
  std::vector<XApp> merged = target;
  for (const XApp& s : sections) {
    auto it = std::find_if(merged.begin(), merged.end(), [&](const XApp& x) { return sameName(x.app, s.app); });
    // An empty incoming section deletes that application, and deleting one that is absent does
    // nothing.
    if (s.items.empty()) {
      if (it != merged.end()) merged.erase(it);
    } else if (it != merged.end()) {
      it->items = s.items;
    } else {
      merged.push_back(s);
    }
  }
  if (xdataSize(merged) > 16384) return Acad::eXdataSizeExceeded;
  target = std::move(merged);
  return Acad::eOk;
}

// Builds a chain of each application's 1001 name followed by its items. With app set it builds
// only the matching one. It returns null when nothing matched.
resbuf* xdataChain(const std::vector<XApp>& xdata, const ACHAR* app) {
  Items out;
  for (const XApp& x : xdata) {
    if (app && !sameName(x.app, app)) continue;
    out.push_back(Item::str(1001, x.app));
    out.insert(out.end(), x.items.begin(), x.items.end());
  }
  return out.empty() ? nullptr : toChain(out);
}

// Made lazily for an existing document. The pointer stays valid until resetClassObjects replaces
// the map.
AcDbDatabase* databaseOf(int doc) {
  if (!detail::documentExists(doc)) return nullptr;
  auto& slot = state().databases[doc];
  if (!slot) slot = std::make_unique<AcDbDatabase>(doc);
  return slot.get();
}

// An entity of the database as an object of its class.
class OtherEntity : public AcDbEntity {};

} // namespace

namespace simhost::detail {
// Drops every record id, open count and database at once. AcDbDatabase objects handed out before
// the reset are destroyed with the map.
void resetClassObjects() { state() = ClassState(); }
} // namespace simhost::detail

// ---- runtime classes ------------------------------------------------------------------------
#define SIM_CLASS(Cls, Parent)                                                                 \
  AcRxClass* Cls::desc() {                                                                     \
    static AcRxClass cls(L## #Cls, Parent::desc());                                            \
    return &cls;                                                                               \
  }                                                                                            \
  AcRxClass* Cls::isA() const { return desc(); }                                               \
  Cls* Cls::cast(const AcRxObject* p) {                                                        \
    return p && p->isKindOf(desc()) ? static_cast<Cls*>(const_cast<AcRxObject*>(p)) : nullptr; \
  }

// Each class gets one static AcRxClass linked to its parent's, so isKindOf follows this chain. For
// example, cast on an AcDbLayerTableRecord succeeds for AcDbSymbolTableRecord and AcDbObject.
SIM_CLASS(AcDbObject, AcRxObject)
SIM_CLASS(AcDbEntity, AcDbObject)
SIM_CLASS(AcDbPoint, AcDbEntity)
SIM_CLASS(AcDb2dVertex, AcDbEntity)
SIM_CLASS(AcDb2dPolyline, AcDbEntity)
SIM_CLASS(AcDbSymbolTableRecord, AcDbObject)
SIM_CLASS(AcDbLayerTableRecord, AcDbSymbolTableRecord)
SIM_CLASS(AcDbRegAppTableRecord, AcDbSymbolTableRecord)
SIM_CLASS(AcDbBlockTableRecord, AcDbSymbolTableRecord)
SIM_CLASS(AcDbViewTableRecord, AcDbSymbolTableRecord)
SIM_CLASS(AcDbSymbolTable, AcDbObject)
SIM_CLASS(AcDbLayerTable, AcDbSymbolTable)
SIM_CLASS(AcDbRegAppTable, AcDbSymbolTable)
SIM_CLASS(AcDbBlockTable, AcDbSymbolTable)

const AcDbObjectId AcDbObjectId::kNull;

// ---- objects -------------------------------------------------------------------------------------
void* AcDbObject::operator new(size_t size) { return ::operator new(size); }
void AcDbObject::operator delete(void* p) { ::operator delete(p); }

// Every object gets its own data, and subclass constructors then set the kind in it.
AcDbObject::AcDbObject() : m_data(new AcDbObjectData) {}

// Ends the open only for a resident object with a mode. Vertices still held are deleted with the
// object, whether or not the polyline was appended.
AcDbObject::~AcDbObject() {
  if (m_data->resident && m_data->mode >= 0) endOpen(m_data->id, m_data->mode);
  for (AcDb2dVertex* v : m_data->vertices) delete v;
  delete m_data;
}

// A new object reports a null id.
AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId::fromValue(m_data->resident ? m_data->id : 0); }
AcDbDatabase* AcDbObject::database() const { return m_data->resident ? databaseOf(m_data->doc) : nullptr; }
// A new object is always readable and writable. A resident one follows the mode it was opened
// with.
bool AcDbObject::isReadEnabled() const { return !m_data->resident || m_data->mode >= 0; }
bool AcDbObject::isWriteEnabled() const { return !m_data->resident || m_data->mode == AcDb::kForWrite; }
bool AcDbObject::isNewObject() const { return !m_data->resident; }

// Only a resident object can be closed. Closing destroys it, and the destructor ends its open. A
// new object gets eNotInDatabase and stays alive.
Acad::ErrorStatus AcDbObject::close() {
  if (!m_data->resident) return Acad::eNotInDatabase;
  delete this;
  return Acad::eOk;
}

// A resident object with no entity behind its id, such as a record or table, returns null.
resbuf* AcDbObject::xData(const ACHAR* app) const {
  if (!m_data->resident) return xdataChain(m_data->xdata, app);
  if (Entity* e = entityOf(m_data->id)) return xdataChain(e->xdata, app);
  return nullptr;
}

// A new object checks application names against the current drawing, and a resident one against
// its own document's drawing.
Acad::ErrorStatus AcDbObject::setXData(const resbuf* list) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  Drawing* dwg = m_data->resident ? drawingOf(m_data->doc) : cur();
  if (!dwg) return Acad::eNoDatabase;
  std::vector<XApp> sections;
  const Acad::ErrorStatus es = readXData(*dwg, list, sections);
  if (es != Acad::eOk) return es;
  if (!m_data->resident) return mergeXData(m_data->xdata, sections);
  Entity* e = entityOf(m_data->id);
  // A resident object with no entity, such as a record, cannot hold xdata here.
  if (!e) return Acad::eNotApplicable;
  std::vector<XApp> merged = e->xdata;
  const Acad::ErrorStatus merging = mergeXData(merged, sections);
  // The entity is changed only when the merge is within the size limit.
  if (merging == Acad::eOk) e->xdata = merged;
  return merging;
}

// ---- entities --------------------------------------------------------------------------------------
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool doSubents, bool allowHiddenLayer) {
  // The id must be a layer record id, not the layer table's id (empty name), and the layer must
  // still exist. The call then goes on by the layer's stored name.
  auto it = state().records.find(layerId.value());
  if (layerId.isNull() || it == state().records.end() || it->second.table != kLayers || it->second.name.empty() ||
      !recordExists(it->second))
    return Acad::eInvalidLayer;
  Drawing* d = drawingOf(it->second.doc);
  // findLayer cannot be null here, because recordExists has just found the same layer.
  return setLayer(findLayer(*d, it->second.name)->name.c_str(), doSubents, allowHiddenLayer);
}

// The third parameter is ignored here.
Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool doSubents, bool) {
  AcDbObjectData* d = simData();
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // A new entity is checked against the current drawing, since it has no document yet.
  Drawing* dwg = d->resident ? drawingOf(d->doc) : cur();
  const Layer* layer = dwg && name ? findLayer(*dwg, name) : nullptr;
  if (!layer) return Acad::eInvalidLayer;
  // A new entity only records the stored layer name. With doSubents its vertices record it too.
  if (!d->resident) {
    d->layer = layer->name;
    if (doSubents)
      for (AcDb2dVertex* v : d->vertices) v->simData()->layer = layer->name;
    return Acad::eOk;
  }
  // A resident entity changes in the drawing itself. With doSubents each subentity changes as
  // well.
  Entity* e = entityOf(d->id);
  if (!e) return Acad::eNotApplicable;
  e->layer = layer->name;
  if (doSubents)
    for (auto& s : e->subs) s->layer = layer->name;
  return Acad::eOk;
}

// Returns a string from newString that the caller frees, as layerId does with acutDelString. A new
// entity with no layer of its own reports the current drawing's clayer.
ACHAR* AcDbEntity::layer() const {
  const AcDbObjectData* d = simData();
  if (!d->resident) return detail::newString(d->layer.empty() && cur() ? cur()->clayer : d->layer);
  const Entity* e = entityOf(d->id);
  return detail::newString(e ? e->layer : L"");
}

// Maps the entity's layer name to that layer's record id. The id is null when the name is not a
// layer in the drawing, for example the empty name returned for a vanished entity.
AcDbObjectId AcDbEntity::layerId() const {
  ACHAR* name = layer();
  const AcDbObjectData* d = simData();
  const int doc = d->resident ? d->doc : detail::currentDocument();
  Drawing* dwg = drawingOf(doc);
  AcDbObjectId id;
  // Uses the table's spelling, so the id equals the one getAt returns for that layer.
  if (dwg && findLayer(*dwg, name)) id = AcDbObjectId::fromValue(recordId(doc, kLayers, findLayer(*dwg, name)->name));
  acutDelString(name);
  return id;
}

AcDbPoint::AcDbPoint() { simData()->kind = AcDbObjectData::Point; }
AcDbPoint::AcDbPoint(const AcGePoint3d& p) : AcDbPoint() { setPosition(p); }

// A resident point reads the first group 10 of its entity. It falls back to its own pos when the
// entity or the group is missing.
AcGePoint3d AcDbPoint::position() const {
  const AcDbObjectData* d = simData();
  if (d->resident)
    if (const Entity* e = entityOf(d->id))
      for (const Item& it : e->data)
        if (it.code == 10) return AcGePoint3d(it.p[0], it.p[1], it.p[2]);
  return AcGePoint3d(d->pos[0], d->pos[1], d->pos[2]);
}

// A resident point rewrites every group 10 in a copy of the entity data. It stores the copy back
// and reports the change through spatialTouched.
Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& p) {
  AcDbObjectData* d = simData();
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (d->resident) {
    Entity* e = entityOf(d->id);
    if (!e) return Acad::eNotApplicable;
    Items data = e->data.items();
    for (Item& it : data)
      if (it.code == 10) {
        it.p[0] = p.x;
        it.p[1] = p.y;
        it.p[2] = p.z;
      }
    e->data = data;
    spatialTouched(*e);
    return Acad::eOk;
  }
  d->pos[0] = p.x;
  d->pos[1] = p.y;
  d->pos[2] = p.z;
  return Acad::eOk;
}

AcDb2dVertex::AcDb2dVertex() { simData()->kind = AcDbObjectData::Vertex; }
// The fifth and sixth arguments are ignored. Position, bulge and both widths are kept on the
// object.
AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& p, double bulge, double startWidth, double endWidth, double, int32_t)
    : AcDb2dVertex() {
  AcDbObjectData* d = simData();
  d->pos[0] = p.x;
  d->pos[1] = p.y;
  d->pos[2] = p.z;
  d->bulge = bulge;
  d->startWidth = startWidth;
  d->endWidth = endWidth;
}
// Always read from the object's own fields.
AcGePoint3d AcDb2dVertex::position() const {
  return AcGePoint3d(simData()->pos[0], simData()->pos[1], simData()->pos[2]);
}
double AcDb2dVertex::bulge() const { return simData()->bulge; }
double AcDb2dVertex::startWidth() const { return simData()->startWidth; }
double AcDb2dVertex::endWidth() const { return simData()->endWidth; }

AcDb2dPolyline::AcDb2dPolyline() { simData()->kind = AcDbObjectData::Polyline; }

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* vertex) {
  AcDbObjectId ignored;
  return appendVertex(ignored, vertex);
}

// The id is always set to null, since vertices get no id here. The vertex must be new, not the
// polyline itself, and not already in the list. Once accepted it is owned by the polyline, which
// deletes it.
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& id, AcDb2dVertex* vertex) {
  AcDbObjectData* d = simData();
  id.setNull();
  if (!vertex || vertex == static_cast<AcDbObject*>(this) || !vertex->isNewObject()) return Acad::eInvalidInput;
  // The existing comment marks the rule; an already appended polyline therefore gets
  // eNotApplicable.
  if (d->resident) return Acad::eNotApplicable; // vertices are added before the polyline enters the database
  for (AcDb2dVertex* v : d->vertices)
    if (v == vertex) return Acad::eInvalidInput;
  d->vertices.push_back(vertex);
  return Acad::eOk;
}

// Bit 1 of group 70 marks a closed polyline. A new polyline, or one without that group, reports
// false.
bool AcDb2dPolyline::isClosed() const {
  const AcDbObjectData* d = simData();
  if (d->resident)
    if (const Entity* e = entityOf(d->id))
      for (const Item& it : e->data)
        if (it.code == 70) return (it.i & 1) != 0;
  return false;
}

// A resident polyline counts its VERTEX subentities, so its SEQEND is not counted.
int AcDb2dPolyline::vertexCount() const {
  const AcDbObjectData* d = simData();
  if (!d->resident) return static_cast<int>(d->vertices.size());
  const Entity* e = entityOf(d->id);
  int n = 0;
  if (e)
    for (const auto& s : e->subs) n += s->type == L"VERTEX";
  return n;
}

// An index out of range gives the origin. Indices start at 0, counting only VERTEX subentities.
AcGePoint3d AcDb2dPolyline::vertexPosition(int index) const {
  const AcDbObjectData* d = simData();
  if (!d->resident)
    return index >= 0 && index < vertexCount() ? d->vertices[static_cast<size_t>(index)]->position() : AcGePoint3d();
  const Entity* e = entityOf(d->id);
  int n = 0;
  if (e)
    for (const auto& s : e->subs)
      if (s->type == L"VERTEX" && n++ == index)
        for (const Item& it : s->data)
          if (it.code == 10) return AcGePoint3d(it.p[0], it.p[1], it.p[2]);
  return AcGePoint3d();
}

// ---- records and tables ----------------------------------------------------------------------------
Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const {
  // Returns a copy for the caller to free. A record opened through openRecord carries the table's
  // spelling.
  name = detail::newString(simData()->name);
  return Acad::eOk;
}

// Only a new record can be named. A resident one keeps the name it was opened with.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name) return Acad::eInvalidInput;
  if (simData()->resident) return Acad::eNotApplicable; // renaming is not offered
  simData()->name = name;
  return Acad::eOk;
}

AcDbLayerTableRecord::AcDbLayerTableRecord() { simData()->kind = AcDbObjectData::LayerRecord; }
// Returns the absolute value of the layer's colour. It returns 7 when the record is new or its
// layer is no longer found.
int AcDbLayerTableRecord::colorIndex() const {
  const AcDbObjectData* d = simData();
  Drawing* dwg = d->resident ? drawingOf(d->doc) : nullptr;
  const Layer* l = dwg ? findLayer(*dwg, d->name) : nullptr;
  return l ? std::abs(l->color) : 7;
}
AcDbRegAppTableRecord::AcDbRegAppTableRecord() { simData()->kind = AcDbObjectData::RegAppRecord; }
AcDbBlockTableRecord::AcDbBlockTableRecord() { simData()->kind = AcDbObjectData::BlockRecord; }
AcDbLayerTable::AcDbLayerTable() { simData()->kind = AcDbObjectData::LayerTable; }
AcDbRegAppTable::AcDbRegAppTable() { simData()->kind = AcDbObjectData::RegAppTable; }
AcDbBlockTable::AcDbBlockTable() { simData()->kind = AcDbObjectData::BlockTable; }

namespace {
// Views, blocks and Generic all fall to kBlocks, as does any kind not listed.
int tableOf(AcDbObjectData::Kind k) {
  switch (k) {
  case AcDbObjectData::LayerTable:
  case AcDbObjectData::LayerRecord: return kLayers;
  case AcDbObjectData::RegAppTable:
  case AcDbObjectData::RegAppRecord: return kRegApps;
  default: return kBlocks;
  }
}

// Makes the record class for a table; any value other than layers and applications gives a block
// record.
AcDbSymbolTableRecord* newRecord(int table) {
  switch (table) {
  case kLayers: return new AcDbLayerTableRecord;
  case kRegApps: return new AcDbRegAppTableRecord;
  default: return new AcDbBlockTableRecord;
  }
}

AcDbSymbolTable* newTable(int table) {
  switch (table) {
  case kLayers: return new AcDbLayerTable;
  case kRegApps: return new AcDbRegAppTable;
  default: return new AcDbBlockTable;
  }
}

// The stored name of a record (its table's spelling), or empty.
std::wstring storedName(Drawing& d, int table, const std::wstring& name) {
  switch (table) {
  case kLayers: {
    const Layer* l = findLayer(d, name);
    return l ? l->name : L"";
  }
  case kRegApps: {
    const AppId* a = findAppId(d, name);
    return a ? a->name : L"";
  }
  default: {
    const Block* b = findBlock(d, name);
    return b ? b->name : L"";
  }
  }
}

// The record is named with the spelling the caller found. If the open is refused, the unique_ptr
// deletes the record; it is not resident yet, so its destructor does not call endOpen.
Acad::ErrorStatus openRecord(int doc, int table, const std::wstring& name, AcDbSymbolTableRecord*& record,
                             AcDb::OpenMode mode) {
  record = nullptr;
  const int64_t id = recordId(doc, table, name);
  // Made before the open is counted: a failure to make it leaves nothing open.
  std::unique_ptr<AcDbSymbolTableRecord> made(newRecord(table));
  made->simData()->name = name;
  const Acad::ErrorStatus es = beginOpen(id, mode);
  if (es != Acad::eOk) return es;
  record = made.release();
  markOpen(record, id, doc, mode);
  return Acad::eOk;
}

// A table's id is the record id with an empty name, so each document has one id per table.
Acad::ErrorStatus openTable(int doc, int table, AcDbSymbolTable*& out, AcDb::OpenMode mode) {
  out = nullptr;
  if (!detail::documentExists(doc)) return Acad::eNoDatabase;
  const int64_t id = recordId(doc, table, L"");
  std::unique_ptr<AcDbSymbolTable> made(newTable(table)); // before the open is counted, as above
  const Acad::ErrorStatus es = beginOpen(id, mode);
  if (es != Acad::eOk) return es;
  out = made.release();
  markOpen(out, id, doc, mode);
  return Acad::eOk;
}
} // namespace

// Looks the name up in the table this object stands for, chosen by its kind. It is false when the
// document is gone.
bool AcDbSymbolTable::has(const ACHAR* name) const {
  Drawing* d = drawingOf(simData()->doc);
  return d && name && !storedName(*d, tableOf(simData()->kind), name).empty();
}

// Only reports the id and opens nothing. The id is that of the stored spelling, so any spelling
// the lookup accepts gives one id.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool) const {
  id.setNull();
  Drawing* d = drawingOf(simData()->doc);
  if (!d || !name) return Acad::eInvalidInput;
  const std::wstring stored = storedName(*d, tableOf(simData()->kind), name);
  if (stored.empty()) return Acad::eKeyNotFound;
  id = AcDbObjectId::fromValue(recordId(simData()->doc, tableOf(simData()->kind), stored));
  return Acad::eOk;
}

// Opens the record found, in the given mode. The caller must close it to release the open.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool) const {
  record = nullptr;
  Drawing* d = drawingOf(simData()->doc);
  if (!d || !name) return Acad::eInvalidInput;
  const std::wstring stored = storedName(*d, tableOf(simData()->kind), name);
  if (stored.empty()) return Acad::eKeyNotFound;
  return openRecord(simData()->doc, tableOf(simData()->kind), stored, record, mode);
}

// The base getAt makes the record by the table's kind, which the AcDbLayerTable constructor sets
// to LayerTable, so the record is an AcDbLayerTableRecord.
Acad::ErrorStatus AcDbLayerTable::getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErased) const {
  AcDbSymbolTableRecord* r = nullptr;
  const Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, r, mode, openErased);
  record = static_cast<AcDbLayerTableRecord*>(r);
  return es;
}

Acad::ErrorStatus AcDbBlockTable::getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErased) const {
  AcDbSymbolTableRecord* r = nullptr;
  const Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, r, mode, openErased);
  record = static_cast<AcDbBlockTableRecord*>(r);
  return es;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId ignored;
  return add(ignored, record);
}

// Checks run in this order: null, already resident, table not open for write, wrong kind, no
// drawing, duplicate, bad name. Block records always end in eNotApplicable.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  id.setNull();
  const AcDbObjectData* t = simData();
  if (!record) return Acad::eInvalidInput;
  if (!record->isNewObject()) return Acad::eAlreadyInDb;
  if (t->mode != AcDb::kForWrite) return Acad::eNotOpenForWrite;
  const int table = tableOf(t->kind);
  if (tableOf(record->simData()->kind) != table) return Acad::eNotThatKindOfClass;
  Drawing* d = drawingOf(t->doc);
  if (!d) return Acad::eNoDatabase;
  const std::wstring name = record->simData()->name;
  if (!storedName(*d, table, name).empty()) return Acad::eDuplicateRecordName;
  if (table == kLayers) {
    if (!validLayerName(name)) return Acad::eInvalidInput;
  } else if (table == kRegApps) {
    if (!validSymbolName(name)) return Acad::eInvalidInput;
  } else {
    return Acad::eNotApplicable; // block definitions are made through the list interface
  }
  // The record's id, its open state and the log line first: when memory runs
  // out the table is left as it was.
  const std::wstring line = std::wstring(table == kLayers ? L"layer " : L"application ") + name + L" added";
  // The id, the event reservation and the open all come before the drawing changes. If one of them
  // throws, the table has not been touched.
  const int64_t rid = recordId(t->doc, table, name);
  detail::reserveEvents(1, line.size());
  // Refused if the id is already open; for example, an earlier record of this name could still be
  // open.
  const Acad::ErrorStatus es = beginOpen(rid, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  try {
    if (table == kLayers) ensureLayer(*d, name);
    else ensureAppId(*d, name);
  } catch (...) {
    // Adding the entry threw, so the open just counted is taken back before rethrowing.
    endOpen(rid, AcDb::kForWrite);
    throw;
  }
  // The caller's record becomes resident and stays open for write until it is closed.
  markOpen(record, rid, t->doc, AcDb::kForWrite);
  id = AcDbObjectId::fromValue(rid);
  logEvent(EventKind::Other, line);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId ignored;
  return appendAcDbEntity(ignored, entity);
}

// Only the *Model_Space and *Paper_Space records accept entities, and only new points and
// polylines. The entity is built as an item list: a head, then one piece per vertex and a SEQEND.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  id.setNull();
  const AcDbObjectData* b = simData();
  if (!entity) return Acad::eInvalidInput;
  if (!entity->isNewObject()) return Acad::eAlreadyInDb;
  if (b->mode != AcDb::kForWrite) return Acad::eNotOpenForWrite;
  Drawing* d = drawingOf(b->doc);
  if (!d) return Acad::eNoDatabase;
  const bool paper = sameName(b->name, L"*Paper_Space");
  if (!paper && !sameName(b->name, L"*Model_Space")) return Acad::eNotApplicable;

  AcDbObjectData* e = entity->simData();
  Items head;
  // Each head starts with its type, then group 8 when a layer was set, and group 67 = 1 for paper
  // space.
  auto common = [&](const wchar_t* type, const std::wstring& layer) {
    head.push_back(Item::str(0, type));
    if (!layer.empty()) head.push_back(Item::str(8, layer));
    if (paper) head.push_back(Item::num(67, 1));
  };
  std::vector<Items> pieces;
  if (e->kind == AcDbObjectData::Point) {
    common(L"POINT", e->layer);
    head.push_back(Item::point(10, e->pos));
  } else if (e->kind == AcDbObjectData::Polyline) {
    common(L"POLYLINE", e->layer);
    head.push_back(Item::num(70, 0));
    for (AcDb2dVertex* v : e->vertices) {
      const AcDbObjectData* vd = v->simData();
      // Each vertex becomes a VERTEX piece with group 10 position, group 42 bulge and group 70 set
      // to 0.
      Items piece = {Item::str(0, L"VERTEX"), Item::point(10, vd->pos), Item::real(42, vd->bulge), Item::num(70, 0)};
      pieces.push_back(piece);
    }
    pieces.push_back({Item::str(0, L"SEQEND")});
  } else {
    return Acad::eNotApplicable;
  }
  // Xdata goes after a -3 marker, each application as its 1001 name followed by its items.
  if (!e->xdata.empty()) {
    Item marker;
    marker.code = -3;
    head.push_back(marker);
    for (const XApp& x : e->xdata) {
      head.push_back(Item::str(1001, x.app));
      head.insert(head.end(), x.items.begin(), x.items.end());
    }
  }
  // The entity goes to the space of this record, in whole or not at all, and
  // leaves alone what the list interface is still making (a block definition
  // awaiting its ENDBLK, a complex entity awaiting its SEQEND).
  pieces.insert(pieces.begin(), std::move(head));
  std::wstring why;
  Entity* made = makeInSpace(*d, pieces, why);
  if (!made) {
    logEvent(EventKind::Other, L"appendAcDbEntity refused: " + why);
    return Acad::eRefused;
  }
  // Vertex k of the object is paired with subentity k, following the order in which the pieces
  // were built. A vertex with its own layer overrides the layer just given to its subentity.
  if (!e->layer.empty()) { // the vertices keep the layers they were given
    for (size_t k = 0; k < e->vertices.size() && k < made->subs.size(); ++k)
      if (!e->vertices[k]->simData()->layer.empty()) made->subs[k]->layer = e->vertices[k]->simData()->layer;
  }
  Acad::ErrorStatus es;
  // Only a throw is undone here: the new entity and its subentities are marked erased. A refused
  // open returns its status and leaves the entity in the drawing.
  try {
    es = beginOpen(made->id, AcDb::kForWrite);
  } catch (...) {
    // Out of memory: the entity made goes again, so that the call changes nothing.
    made->erased = true;
    for (auto& sub : made->subs) sub->erased = true;
    spatialTouched(*made);
    throw;
  }
  if (es != Acad::eOk) return es;
  // The caller's entity becomes resident, open for write, until it is closed.
  markOpen(entity, made->id, b->doc, AcDb::kForWrite);
  id = AcDbObjectId::fromValue(made->id);
  return Acad::eOk;
}

// ---- databases and opening by id ---------------------------------------------------------------------
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  // Each table getter opens the table of this database's document, and the cast follows the table
  // number passed.
  AcDbSymbolTable* t = nullptr;
  const Acad::ErrorStatus es = openTable(m_drawing, kLayers, t, mode);
  table = static_cast<AcDbLayerTable*>(t);
  return es;
}
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode) {
  AcDbSymbolTable* t = nullptr;
  const Acad::ErrorStatus es = openTable(m_drawing, kRegApps, t, mode);
  table = static_cast<AcDbRegAppTable*>(t);
  return es;
}
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  AcDbSymbolTable* t = nullptr;
  const Acad::ErrorStatus es = openTable(m_drawing, kBlocks, t, mode);
  table = static_cast<AcDbBlockTable*>(t);
  return es;
}

// Null when no current document exists.
AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return databaseOf(detail::currentDocument()); }

// One services object for the whole process.
AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices services;
  return &services;
}

// Record and table ids are tried first. Any other id must name an entity, and the object made for
// it follows its type.
Acad::ErrorStatus acdbOpenObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  object = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  auto rec = state().records.find(id.value());
  if (rec != state().records.end()) {
    const RecordRef r = rec->second;
    // A vanished record is reported as erased even when openErased is set.
    if (!recordExists(r)) return Acad::eWasErased;
    if (r.name.empty()) {
      AcDbSymbolTable* t = nullptr;
      const Acad::ErrorStatus es = openTable(r.doc, r.table, t, mode);
      object = t;
      return es;
    }
    AcDbSymbolTableRecord* record = nullptr;
    const Acad::ErrorStatus es = openRecord(r.doc, r.table, r.name, record, mode);
    object = record;
    return es;
  }
  Entity* e = entityOf(id.value());
  if (!e) return Acad::eInvalidInput;
  if (e->erased && !openErased) return Acad::eWasErased;
  // The entity's drawing must still belong to an open document.
  const int doc = docOfDrawing(e->dwg);
  if (!doc) return Acad::eNoDatabase;
  // Made before the open is counted: a failure to make it leaves nothing open.
  std::unique_ptr<AcDbObject> o;
  // Types other than these three get a Generic object, which carries only the id, open state and
  // xdata.
  if (e->type == L"POINT") o.reset(new AcDbPoint);
  else if (e->type == L"POLYLINE") o.reset(new AcDb2dPolyline);
  else if (e->type == L"VERTEX") o.reset(new AcDb2dVertex);
  else o.reset(new OtherEntity);
  const Acad::ErrorStatus es = beginOpen(e->id, mode);
  if (es != Acad::eOk) return es;
  markOpen(o.get(), e->id, doc, mode);
  object = o.release();
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(entity, id, mode, openErased);
}

// The name is zeroed first, so a failure leaves it zeroed. Only entity ids succeed, not record
// ids.
Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id) {
  name[0] = name[1] = 0;
  if (!entityOf(id.value())) return Acad::eInvalidInput;
  makeEntityName(id.value(), name);
  return Acad::eOk;
}

// True also for ids naming no entity, which includes every record and table id.
bool AcDbObjectId::isErased() const {
  const Entity* e = entityOf(m_id);
  return !e || e->erased;
}

// Any entity lookupAny finds is converted, whether erased or not.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  id.setNull();
  const Entity* e = lookupAny(name);
  if (!e) return Acad::eInvalidInput;
  id = AcDbObjectId::fromValue(e->id);
  return Acad::eOk;
}

// ---- block iterators ------------------------------------------------------------------------------------
struct AcDbBlockTableRecordIterator::Data {
  // A snapshot: entities added later are not visited, and erasure is checked only as the iterator
  // moves.
  std::vector<int64_t> ids; // the block's entities when the iterator was made
  // Index into ids. A value of -1 or ids.size() means done.
  long at = 0;
  int doc = 0;
};

void* AcDbBlockTableRecordIterator::operator new(size_t size) { return ::operator new(size); }
void AcDbBlockTableRecordIterator::operator delete(void* p) { ::operator delete(p); }
AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator() : m_data(new Data) {}
AcDbBlockTableRecordIterator::~AcDbBlockTableRecordIterator() { delete m_data; }

namespace {
bool erasedId(int64_t id) {
  const Entity* e = entityOf(id);
  return !e || e->erased;
}
} // namespace

// With an empty snapshot, at becomes -1 backward or 0 forward, and done() is true either way. With
// skipDeleted it moves past erased ids in the starting direction.
void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  m_data->at = atBeginning ? 0 : static_cast<long>(m_data->ids.size()) - 1;
  const long dir = atBeginning ? 1 : -1;
  while (skipDeleted && !done() && erasedId(m_data->ids[static_cast<size_t>(m_data->at)])) m_data->at += dir;
}

bool AcDbBlockTableRecordIterator::done() const {
  return m_data->at < 0 || m_data->at >= static_cast<long>(m_data->ids.size());
}

// Does nothing once done. Otherwise it moves at least one place, then on past erased ids when
// skipDeleted is set.
void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  const long dir = forward ? 1 : -1;
  if (done()) return;
  do m_data->at += dir;
  while (skipDeleted && !done() && erasedId(m_data->ids[static_cast<size_t>(m_data->at)]));
}

// Fails once the iterator is done.
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  id.setNull();
  if (done()) return Acad::eInvalidInput;
  id = AcDbObjectId::fromValue(m_data->ids[static_cast<size_t>(m_data->at)]);
  return Acad::eOk;
}

// Opens the current entity. The caller closes the object it returns.
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErased) const {
  entity = nullptr;
  AcDbObjectId id;
  const Acad::ErrorStatus es = getEntityId(id);
  return es != Acad::eOk ? es : acdbOpenAcDbEntity(entity, id, mode, openErased);
}

// The record must be resident and open. Model and paper space take the drawing's entities with the
// matching paper flag; any other name takes the block definition's entities. An unknown block name
// still succeeds, with an empty iterator.
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeleted) const {
  iterator = nullptr;
  const AcDbObjectData* b = simData();
  if (!b->resident || b->mode < 0) return Acad::eNotInDatabase;
  Drawing* d = drawingOf(b->doc);
  if (!d) return Acad::eNoDatabase;
  const bool paper = sameName(b->name, L"*Paper_Space");
  auto* it = new AcDbBlockTableRecordIterator;
  it->m_data->doc = b->doc;
  if (paper || sameName(b->name, L"*Model_Space")) {
    for (const auto& e : d->entities)
      if (e->paper == paper) it->m_data->ids.push_back(e->id);
  } else if (const Block* block = findBlock(*d, b->name)) {
    for (const auto& e : block->entities) it->m_data->ids.push_back(e->id);
  }
  it->start(atBeginning, skipDeleted);
  iterator = it;
  return Acad::eOk;
}

// ---- views -----------------------------------------------------------------------------------------------------
AcDbViewTableRecord::AcDbViewTableRecord() { simData()->kind = AcDbObjectData::ViewRecord; }
// View fields live only on the object; no view record is stored in any drawing.
void AcDbViewTableRecord::setCenterPoint(const AcGePoint2d& c) {
  simData()->pos[0] = c.x;
  simData()->pos[1] = c.y;
}
AcGePoint2d AcDbViewTableRecord::centerPoint() const { return AcGePoint2d(simData()->pos[0], simData()->pos[1]); }
void AcDbViewTableRecord::setHeight(double h) { simData()->height = h; }
double AcDbViewTableRecord::height() const { return simData()->height; }
void AcDbViewTableRecord::setWidth(double w) { simData()->width = w; }
double AcDbViewTableRecord::width() const { return simData()->width; }

// The negated test also rejects a NaN height. Only the centre and height reach VIEWCTR and
// VIEWSIZE, and the width appears only in the log line.
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, void*) {
  if (!view || !(view->height() > 0)) return Acad::eInvalidInput;
  if (!detail::documentExists(detail::currentDocument())) return Acad::eNoDatabase;
  detail::VarValue centre;
  centre.type = RT3DPOINT;
  centre.pt[0] = view->centerPoint().x;
  centre.pt[1] = view->centerPoint().y;
  detail::VarValue size;
  size.type = RTREAL;
  size.r = view->height();
  detail::storeVariable(L"VIEWCTR", centre);
  detail::storeVariable(L"VIEWSIZE", size);
  logEvent(EventKind::View, L"set current view centre (" + shortestReal(centre.pt[0]) + L" " +
                                shortestReal(centre.pt[1]) + L") height " + shortestReal(size.r) + L" width " +
                                shortestReal(view->width()));
  return Acad::eOk;
}

// The event is logged even when the document is gone, and only the status shows whether it exists.
Acad::ErrorStatus AcDbDatabase::updateExt(bool exact) {
  logEvent(EventKind::View, std::wstring(L"updateExt") + (exact ? L" exact" : L""));
  return detail::documentExists(m_drawing) ? Acad::eOk : Acad::eNoDatabase;
}
