#pragma once
// The host's class interface to the drawing database: object ids, database
// objects opened and closed, entities (point, 2D polyline and its vertices),
// the symbol tables with their records and the working database.
//
// Objects are allocated and freed through the host (AcDbObject's own operator
// new and delete), so a plug-in may create them with `new` and the host may
// free them at close(). An object made with `new` belongs to its maker until it
// is appended to the database; from then on close() ends it.
#include <cstdint>
#include "simhost/rx.h"

namespace Acad {
// Status values of the class interface; only eOk (0) has a fixed value.
enum ErrorStatus {
  eOk = 0,
  eNullObjectId,
  eInvalidInput,
  eKeyNotFound,
  eDuplicateRecordName,
  eWasErased,
  eWasOpenedForRead,
  eWasOpenedForWrite,
  eNotOpenForWrite,
  eNotThatKindOfClass,
  eNoDatabase,
  eAlreadyInDb,
  eNotInDatabase,
  eRegappIdNotFound,
  eXdataSizeExceeded,
  eInvalidLayer,
  eRefused,
  eNotApplicable
};
} // namespace Acad

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
} // namespace AcDb

class AcGePoint2d {
public:
  AcGePoint2d() = default;
  AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  double x = 0, y = 0;
};

class AcGePoint3d {
public:
  AcGePoint3d() = default;
  AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  double x = 0, y = 0, z = 0;
};

// A value naming one object of a drawing; the null id names none.
class SIMHOST_API AcDbObjectId {
public:
  AcDbObjectId() = default;
  static const AcDbObjectId kNull;
  bool isNull() const { return m_id == 0; }
  void setNull() { m_id = 0; }
  // Whether the object is erased (also for an id that names none). Allocates nothing.
  bool isErased() const;
  bool operator==(const AcDbObjectId& o) const { return m_id == o.m_id; }
  bool operator!=(const AcDbObjectId& o) const { return m_id != o.m_id; }
  bool operator<(const AcDbObjectId& o) const { return m_id < o.m_id; }
  // simhost: the session-unique number behind the id.
  int64_t value() const { return m_id; }
  static AcDbObjectId fromValue(int64_t v) {
    AcDbObjectId id;
    id.m_id = v;
    return id;
  }

private:
  int64_t m_id = 0;
};

class AcDbDatabase;
struct AcDbObjectData; // simhost's own state of an object

class SIMHOST_API AcDbObject : public AcRxObject {
public:
  static AcRxClass* desc();
  static AcDbObject* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  ~AcDbObject() override;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  AcDbObjectId objectId() const;
  AcDbDatabase* database() const;
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNewObject() const; // made with new and not yet in a database
  // Ends the open of a database object (the host frees it). Refused for an
  // object that is not in a database: its maker deletes it.
  Acad::ErrorStatus close();
  // A copy of the object's xdata of `app` (all applications when null),
  // starting at its 1001 item, or null. The caller releases it (acutRelRb).
  resbuf* xData(const ACHAR* app = nullptr) const;
  // Copies the list (1001 sections) onto the object. An unregistered
  // application, an unsupported item or more than 16 KB leaves it unchanged.
  Acad::ErrorStatus setXData(const resbuf* xdata);

  AcDbObjectData* simData() const { return m_data; }

protected:
  AcDbObject();

private:
  AcDbObjectData* m_data;
};

class SIMHOST_API AcDbEntity : public AcDbObject {
public:
  static AcRxClass* desc();
  static AcDbEntity* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  // The layer by record id or by name; the layer must exist in the working
  // database (hidden layers are layers like any other here).
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);
  Acad::ErrorStatus setLayer(const ACHAR* layerName, bool doSubents = true, bool allowHiddenLayer = false);
  ACHAR* layer() const; // a copy; the caller frees it with acutDelString
  AcDbObjectId layerId() const;

protected:
  AcDbEntity() = default;
};

class SIMHOST_API AcDbPoint : public AcDbEntity {
public:
  static AcRxClass* desc();
  static AcDbPoint* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbPoint();
  explicit AcDbPoint(const AcGePoint3d& position);
  AcGePoint3d position() const;
  Acad::ErrorStatus setPosition(const AcGePoint3d& position);
};

class SIMHOST_API AcDb2dVertex : public AcDbEntity {
public:
  static AcRxClass* desc();
  static AcDb2dVertex* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDb2dVertex();
  AcDb2dVertex(const AcGePoint3d& position, double bulge = 0, double startWidth = 0, double endWidth = 0,
               double tangent = 0, int32_t vertexIdentifier = 0);
  AcGePoint3d position() const;
  double bulge() const;
  double startWidth() const;
  double endWidth() const;
};

class SIMHOST_API AcDb2dPolyline : public AcDbEntity {
public:
  static AcRxClass* desc();
  static AcDb2dPolyline* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDb2dPolyline(); // simple, open, no vertices
  // Takes the vertex over; only before the polyline enters the database.
  Acad::ErrorStatus appendVertex(AcDb2dVertex* vertex);
  Acad::ErrorStatus appendVertex(AcDbObjectId& vertexId, AcDb2dVertex* vertex);
  bool isClosed() const;
  int vertexCount() const; // simhost: the vertices held
  AcGePoint3d vertexPosition(int index) const;
};

// ---- symbol tables and records --------------------------------------------------------
class SIMHOST_API AcDbSymbolTableRecord : public AcDbObject {
public:
  static AcRxClass* desc();
  static AcDbSymbolTableRecord* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  Acad::ErrorStatus getName(ACHAR*& name) const; // a copy; the caller frees it with acutDelString
  Acad::ErrorStatus setName(const ACHAR* name);

protected:
  AcDbSymbolTableRecord() = default;
};

class SIMHOST_API AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
  static AcRxClass* desc();
  static AcDbLayerTableRecord* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbLayerTableRecord(); // colour 7, linetype CONTINUOUS
  int colorIndex() const;
};

class SIMHOST_API AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
  static AcRxClass* desc();
  static AcDbRegAppTableRecord* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbRegAppTableRecord();
};

class AcDbBlockTableRecordIterator;

class SIMHOST_API AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
  static AcRxClass* desc();
  static AcDbBlockTableRecord* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbBlockTableRecord();
  // Appends a new entity (open for write, not in a database) to this block,
  // which must be open for write; the entity stays open for write.
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  // An iterator over the block's entities in creation order; the caller deletes it.
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
};

// Walks the entities a block held when the iterator was made, in creation order.
class SIMHOST_API AcDbBlockTableRecordIterator {
public:
  static void* operator new(size_t size);
  static void operator delete(void* p);
  ~AcDbBlockTableRecordIterator();
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased = false) const;
  struct Data;

private:
  friend class AcDbBlockTableRecord;
  AcDbBlockTableRecordIterator();
  Data* m_data;
};

// A named view; free-standing here, for acedSetCurrentView.
class SIMHOST_API AcDbViewTableRecord : public AcDbSymbolTableRecord {
public:
  static AcRxClass* desc();
  static AcDbViewTableRecord* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbViewTableRecord();
  void setCenterPoint(const AcGePoint2d& centre);
  AcGePoint2d centerPoint() const;
  void setHeight(double height);
  double height() const;
  void setWidth(double width);
  double width() const;
};

// Makes the view current: VIEWCTR (x, y, 0) and VIEWSIZE the view's height (logged).
SIMHOST_API Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, void* viewport);

class SIMHOST_API AcDbSymbolTable : public AcDbObject {
public:
  static AcRxClass* desc();
  static AcDbSymbolTable* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  bool has(const ACHAR* name) const; // names compare without case
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
  // Adds a new record (made with new) to the table, which must be open for
  // write; the record is then open for write and in the database.
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);

protected:
  AcDbSymbolTable() = default;
};

class SIMHOST_API AcDbLayerTable : public AcDbSymbolTable {
public:
  static AcRxClass* desc();
  static AcDbLayerTable* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbLayerTable();
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
};

class SIMHOST_API AcDbRegAppTable : public AcDbSymbolTable {
public:
  static AcRxClass* desc();
  static AcDbRegAppTable* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbRegAppTable();
};

class SIMHOST_API AcDbBlockTable : public AcDbSymbolTable {
public:
  static AcRxClass* desc();
  static AcDbBlockTable* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbBlockTable();
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
};

// The database of one open drawing.
class SIMHOST_API AcDbDatabase {
public:
  explicit AcDbDatabase(int drawing) : m_drawing(drawing) {}
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode) { return getLayerTable(table, mode); }
  Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& table, AcDb::OpenMode mode) { return getRegAppTable(table, mode); }
  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode) { return getBlockTable(table, mode); }
  Acad::ErrorStatus updateExt(bool exact = false); // logged
  int drawing() const { return m_drawing; }        // simhost: the drawing it belongs to

private:
  int m_drawing;
};

class SIMHOST_API AcDbHostApplicationServices {
public:
  AcDbDatabase* workingDatabase() const; // the current drawing's, or null
};
SIMHOST_API AcDbHostApplicationServices* acdbHostApplicationServices();

// Opens a database object by id. Many readers or one writer; an erased object
// only when asked; close() ends the open.
SIMHOST_API Acad::ErrorStatus acdbOpenObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode,
                                             bool openErased = false);
SIMHOST_API Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                                 bool openErased = false);
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  AcDbObject* any = nullptr;
  object = nullptr;
  const Acad::ErrorStatus es = acdbOpenObject(any, id, mode, openErased);
  if (es != Acad::eOk) return es;
  object = T::cast(any);
  if (!object) {
    any->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}

// Entity names and object ids of entities.
SIMHOST_API Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id);
SIMHOST_API Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
