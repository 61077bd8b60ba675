#pragma once
// The host's document manager with its open documents, the reactor that hears
// of documents being destroyed, the per-document data manager that plug-ins
// keep their records in, and each document's input-point manager with the
// monitor base that plug-ins derive from.
#include <map>
#include <memory>
#include "simhost/classes/dbobjects.h"

class AcApDocument;
class AcEdInputPointManager;

// ---- input points ------------------------------------------------------------------------
// A plug-in's watcher of the input points of one document. The host calls it
// each time it has computed a point under the cursor.
class SIMHOST_API AcEdInputPointMonitor {
public:
  virtual ~AcEdInputPointMonitor();
  // The host's input: whether a point was computed and the entities in the
  // cursor's aperture, in the host's order. The outputs: whether to append the
  // text to the host's tooltip, and that text, which the monitor owns and keeps
  // until its next call (the host reads it after the call returns).
  virtual Acad::ErrorStatus monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString,
                                              AcApDocument* document, bool pointComputed,
                                              const AcDbObjectId* apertureEntities, int apertureCount) = 0;
  // True to keep an entity out of the object-snap calculation.
  virtual bool excludeFromOsnapCalculation(const AcDbObjectId* nestedEntity, int nestedCount, intptr_t gsMarker);
};

// The monitors registered with one document.
class SIMHOST_API AcEdInputPointManager {
public:
  // A monitor registered twice, or null, is refused (eInvalidInput). When
  // memory runs out it throws and the monitor stays unregistered.
  Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* monitor);
  // eKeyNotFound for a monitor that is not registered here. Never fails for
  // lack of memory: destructors call it.
  Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* monitor) noexcept;
  int drawing() const { return m_drawing; } // simhost: the document it belongs to

private:
  friend class AcApDocument;
  explicit AcEdInputPointManager(int drawing) : m_drawing(drawing) {}
  int m_drawing;
};

// ---- documents -------------------------------------------------------------------------------
class SIMHOST_API AcApDocument : public AcRxObject {
public:
  static AcRxClass* desc();
  static AcApDocument* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  AcDbDatabase* database() const;
  const ACHAR* fileName() const;
  AcEdInputPointManager* inputPointManager() const;
  int drawing() const { return m_drawing; } // simhost: the drawing it is

  explicit AcApDocument(int drawing); // made by the host only
  ~AcApDocument() override;
  AcApDocument(const AcApDocument&) = delete;
  AcApDocument& operator=(const AcApDocument&) = delete;

private:
  int m_drawing;
  AcEdInputPointManager* m_inputPoints;
  ACHAR* m_fileName;
};

// Told by the document manager about documents. A document is destroyed after
// the message 4 of its closing has gone to every application.
class SIMHOST_API AcApDocManagerReactor {
public:
  virtual ~AcApDocManagerReactor();
  virtual void documentToBeDestroyed(AcApDocument* document);
};

class SIMHOST_API AcApDocManager : public AcRxObject {
public:
  static AcRxClass* desc();
  AcRxClass* isA() const override;
  AcApDocument* curDocument() const; // null when no drawing is open
  AcApDocument* mdiActiveDocument() const { return curDocument(); }
  int documentCount() const;
  AcApDocument* document(int index) const; // in opening order; null outside 0..count-1
  void addReactor(AcApDocManagerReactor* reactor);
  void removeReactor(AcApDocManagerReactor* reactor) noexcept;
};

SIMHOST_API AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()

inline AcApDocument* curDoc() { return acDocManager->curDocument(); }

// ---- per-document data ----------------------------------------------------------------------
// Keeps one record T per document: made on its first lookup, destroyed when
// the document is destroyed or when the manager goes (the plug-in unloads).
// A lookup for a document whose record is being destroyed answers null and
// makes no new one. Records are held by pointer and never copied.
template <class T>
class AcApDataManager : public AcApDocManagerReactor {
public:
  AcApDataManager() { acDocManager->addReactor(this); }
  ~AcApDataManager() override {
    acDocManager->removeReactor(this);
    m_closing = true;
    while (!m_records.empty()) {
      std::unique_ptr<T> record = std::move(m_records.begin()->second);
      m_records.erase(m_records.begin());
      record.reset();
    }
  }
  AcApDataManager(const AcApDataManager&) = delete;
  AcApDataManager& operator=(const AcApDataManager&) = delete;

  T* docData() { return docData(acDocManager->curDocument()); }
  T* docData(AcApDocument* document) {
    if (!document || m_closing || document == m_dying) return nullptr;
    std::unique_ptr<T>& slot = m_records[document];
    if (!slot) slot.reset(new T);
    return slot.get();
  }
  bool hasRecord(AcApDocument* document) const { return m_records.count(document) != 0; }

  void documentToBeDestroyed(AcApDocument* document) override {
    auto it = m_records.find(document);
    if (it == m_records.end()) return;
    std::unique_ptr<T> record = std::move(it->second);
    m_records.erase(it);
    AcApDocument* const before = m_dying;
    m_dying = document;
    record.reset();
    m_dying = before;
  }

private:
  std::map<AcApDocument*, std::unique_ptr<T>> m_records;
  AcApDocument* m_dying = nullptr;
  bool m_closing = false;
};
