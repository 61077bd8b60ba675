#pragma once
// The in-memory drawing database: entities as ordered groups, per-application
// xdata, handles, tables and block definitions.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "db/packed.h"
#include "db/spatial.h"
#include "db/text.h"
#include "internal.h"
#include "pool.h"
#include "simhost/drawing.h"

namespace simhost::db {

using detail::ValueKind;

// One group of an entity's data list, owned by the database. Held by the
// million: a name's two words share their room with a point's three numbers
// (the code says which it holds), and the text is shared (Text).
struct Item {
  short code = 0;
  int32_t i = 0; // short or long
  union {
    double p[3] = {0, 0, 0}; // point; p[0] also holds a real
    int64_t n[2];            // entity name
  };
  Text s; // string

  static Item str(short code, Text s) {
    Item it;
    it.code = code;
    it.s = std::move(s);
    return it;
  }
  static Item real(short code, double v) {
    Item it;
    it.code = code;
    it.p[0] = v;
    return it;
  }
  static Item num(short code, int32_t v) {
    Item it;
    it.code = code;
    it.i = v;
    return it;
  }
  static Item point(short code, const double* v) {
    Item it;
    it.code = code;
    it.p[0] = v[0];
    it.p[1] = v[1];
    it.p[2] = v[2];
    return it;
  }
  double real() const { return p[0]; }
};
using Items = std::vector<Item>;

// Reads a caller's list into items. False when the list is malformed (a string
// item without text, a value type code inside a group list, a runaway chain).
bool readList(const resbuf* rb, Items& out, std::wstring& why);
// A counted host chain of items.
resbuf* toChain(const Items& items);
resbuf* toRb(const Item& it);

struct XApp {
  Text app;    // as registered
  Items items; // 1000.. items, without the 1001
};

struct Entity;

// The sub-entities of a complex entity (its VERTEX or ATTRIB records, then its
// SEQEND). Most entities have none and keep a null pointer only.
class SubEntities {
public:
  using List = std::vector<std::unique_ptr<Entity>>;
  bool empty() const { return !list_ || list_->empty(); }
  size_t size() const { return list_ ? list_->size() : 0; }
  void push_back(std::unique_ptr<Entity> e); // after Entity
  std::unique_ptr<Entity>& operator[](size_t k) { return (*list_)[k]; }
  const std::unique_ptr<Entity>& operator[](size_t k) const { return (*list_)[k]; }
  void pop_back() { list_->pop_back(); }
  std::unique_ptr<Entity>& front() { return list_->front(); }
  std::unique_ptr<Entity>& back() { return list_->back(); }
  List::iterator begin() { return list_ ? list_->begin() : List::iterator(); }
  List::iterator end() { return list_ ? list_->end() : List::iterator(); }
  List::const_iterator begin() const { return list_ ? list_->cbegin() : List::const_iterator(); }
  List::const_iterator end() const { return list_ ? list_->cend() : List::const_iterator(); }
  const List& list() const {
    static const List none;
    return list_ ? *list_ : none;
  }

private:
  std::unique_ptr<List> list_;
};

struct Entity {
  int64_t id = 0; // session-unique entity name
  Drawing* dwg = nullptr;
  Entity* owner = nullptr; // the main entity of a VERTEX, ATTRIB or SEQEND
  Text type;               // upper case
  uint64_t handle = 0;
  Text layer = L"0";
  int color = 256;
  uint32_t spatialSlot = 0; // where the drawing's spatial index keeps its box (spatial.cpp)
  bool paper = false;
  bool erased = false;
  bool raw = false;           // a type read from a file and kept as stored
  bool blockOwner = false;    // inside a block definition
  bool spatialQueued = false; // a change waits for the spatial index
  uint32_t order = 0;         // position in its list: the drawing's main entities, its block's, its owner's subs
  uint32_t replacedAt = 0;    // 1 + where the record its last change replaced is kept (entity.cpp), or 0
  Text linetype = L"BYLAYER";
  PackedItems data; // the type's groups after the head, in reply order
  PackedXData xdata;
  SubEntities subs; // VERTEX/ATTRIB..., then SEQEND

  // A drawing may hold millions: records come from a pool.
  // Nothing derives from it, so every record has its size.
  static void* operator new(size_t) { return detail::takeBlock<sizeof(Entity)>(); }
  static void operator delete(void* p) noexcept { detail::giveBlock<sizeof(Entity)>(p); }
};

inline void SubEntities::push_back(std::unique_ptr<Entity> e) {
  if (!list_) list_ = std::make_unique<List>();
  e->order = static_cast<uint32_t>(list_->size());
  list_->push_back(std::move(e));
}

struct Layer {
  std::wstring name;
  int color = 7;
  std::wstring linetype = L"CONTINUOUS";
  int flags = 0; // 1 frozen, 4 locked
  bool off = false;
  uint64_t handle = 0;
};
struct Linetype {
  std::wstring name, description;
  int flags = 0;
  uint64_t handle = 0;
};
struct Style {
  std::wstring name;
  int flags = 0;
  double height = 0, width = 1, oblique = 0, lastHeight = 2.5;
  int generation = 0;
  std::wstring font = L"txt", bigfont;
  uint64_t handle = 0;
};
struct AppId {
  std::wstring name;
  int flags = 0;
  uint64_t handle = 0;
};
struct NamedView {
  std::wstring name;
  double center[2] = {0, 0};
  double height = 0, width = 0;
  int flags = 0;
  uint64_t handle = 0;
};
struct Block {
  std::wstring name;
  double base[3] = {0, 0, 0};
  int flags = 0;
  std::wstring description;
  uint64_t handle = 0;       // the BLOCK entity
  uint64_t recordHandle = 0; // its BLOCK_RECORD
  uint64_t endHandle = 0;    // its ENDBLK
  std::vector<std::unique_ptr<Entity>> entities;
  bool layout() const { return !name.empty() && name[0] == L'*'; }
};

struct Pending {
  std::unique_ptr<Entity> header; // POLYLINE or INSERT awaiting SEQEND
};

// The letter a name compares as: ASCII and Latin letters without case, every
// other character as it is. Two names are the same (sameName) when they have
// the same length and the same such letters.
inline wchar_t nameLetter(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  return c;
}

// The records of one symbol table in the order they were added, found by name
// through a hash of their letters (nameLetter) instead of a walk: a drawing may
// hold hundreds of thousands of layers. `T` is the record, or a unique_ptr to it
// (blocks, whose slot is empty while the block is being read from a file and
// then finds nothing). A lookup answers what a walk from the front comparing
// with sameName would: the first record of that name in a slot that is not empty.
// Records are never renamed or removed one by one; a slot may be emptied and
// refilled with the same record only.
template <class T>
class NamedTable {
public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  // The record of `name`, or null.
  auto* find(const std::wstring& name) {
    decltype(record(records_.front())) found = nullptr;
    if (slots_.empty()) return found;
    const uint32_t hash = hashOf(name);
    const size_t mask = slots_.size() - 1;
    for (size_t k = hash & mask; slots_[k].at != kEmpty; k = (k + 1) & mask) {
      const Slot& slot = slots_[k];
      if (slot.hash == hash && sameLetters(nameOf(records_[slot.at]), name)) {
        found = record(records_[slot.at]);
        if (found) break;
      }
    }
    return found;
  }
  // Adds a record; when that fails, the table is as it was.
  void push_back(T record) {
    prepareOne();
    records_.push_back(std::move(record)); // within the room made: no allocation, nothing thrown
    enter(static_cast<uint32_t>(records_.size() - 1), hashOf(nameOf(records_.back())));
  }
  // Room for one more record, so that the next push_back cannot fail (and a
  // record handed over by value cannot be lost).
  void prepareOne() {
    if (2 * (records_.size() + 2) > slots_.size()) rebuild(slots_.empty() ? 16 : 2 * slots_.size());
    if (records_.size() == records_.capacity()) records_.reserve(records_.empty() ? 8 : 2 * records_.size());
  }
  // Drops the records after the first `count`, the newest first. The newest
  // record's slot ends its probe sequence (every other record was entered
  // before it), so emptying it hides no other record.
  void truncate(size_t count) noexcept {
    while (records_.size() > count) {
      const uint32_t at = static_cast<uint32_t>(records_.size() - 1);
      for (Slot& slot : slots_)
        if (slot.at == at) {
          slot = Slot{};
          break;
        }
      records_.pop_back();
    }
  }
  void clear() {
    records_.clear();
    slots_.clear();
  }
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  T& operator[](size_t k) { return records_[k]; }
  const T& operator[](size_t k) const { return records_[k]; }
  T& back() { return records_.back(); }
  iterator begin() { return records_.begin(); }
  iterator end() { return records_.end(); }
  const_iterator begin() const { return records_.begin(); }
  const_iterator end() const { return records_.end(); }

private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    uint32_t at = kEmpty; // position in records_
    uint32_t hash = 0;    // of the name the record had when it was added
  };
  template <class R>
  static R* record(R& r) {
    return &r;
  }
  template <class R>
  static R* record(std::unique_ptr<R>& r) {
    return r.get();
  }
  template <class R>
  static const std::wstring& nameOf(const R& r) {
    return r.name;
  }
  template <class R>
  static const std::wstring& nameOf(const std::unique_ptr<R>& r) {
    static const std::wstring none;
    return r ? r->name : none;
  }
  static bool sameLetters(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (nameLetter(a[i]) != nameLetter(b[i])) return false;
    return true;
  }
  static uint32_t hashOf(const std::wstring& name) {
    uint64_t h = 1469598103934665603ull;
    for (wchar_t c : name) h = (h ^ static_cast<uint32_t>(nameLetter(c))) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  // Every record keeps a slot, in the order of the records: a probe meets the
  // first of two records of one name first, as a walk from the front would.
  void enter(uint32_t at, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t k = hash & mask;
    while (slots_[k].at != kEmpty) k = (k + 1) & mask;
    slots_[k] = {at, hash};
  }
  // `size` slots for the records, entered again in their order.
  void rebuild(size_t size) {
    std::vector<uint32_t> hashes(records_.size());
    for (const Slot& slot : slots_)
      if (slot.at != kEmpty) hashes[slot.at] = slot.hash;
    std::vector<Slot> slots(size);
    slots_.swap(slots);
    for (uint32_t at = 0; at < hashes.size(); ++at) enter(at, hashes[at]);
  }

  std::vector<T> records_;
  std::vector<Slot> slots_; // open addressing, at most half full; a power of two in size
};

} // namespace simhost::db

namespace simhost {
// One open drawing.
struct Drawing {
  using Entity = db::Entity;
  using Layer = db::Layer;
  using Linetype = db::Linetype;
  using Style = db::Style;
  using AppId = db::AppId;
  using NamedView = db::NamedView;
  using Block = db::Block;
  int64_t serial = 0;
  std::vector<std::unique_ptr<Entity>> entities; // main entities of both spaces, creation order
  // Symbol tables, found by name (db::findLayer and its kin).
  db::NamedTable<Layer> layers;
  db::NamedTable<Linetype> linetypes;
  db::NamedTable<Style> styles;
  db::NamedTable<AppId> appids;
  db::NamedTable<NamedView> views;
  db::NamedTable<std::unique_ptr<Block>> blocks;
  std::unique_ptr<Block> pendingBlock; // BLOCK made, ENDBLK not yet
  size_t walkBlock = 0;                // the block acdbEntNext last stepped in
  db::Pending pending;
  uint64_t handseed = 1;
  std::wstring clayer = L"0";
  // Handles of the table heads, the *ACTIVE viewport, the standard dimension
  // style and the root dictionary, given when the drawing is first saved.
  uint64_t fileHandles[12] = {};
  bool keepHandles = false;                          // loading: entities keep the handles of the file
  std::map<std::wstring, std::wstring> headerExtras; // unknown header values kept for saving
  db::SpatialIndex spatial;                          // boxes of `entities` for window and fence selections

  uint64_t nextHandle() { return handseed++; }
};
} // namespace simhost

namespace simhost::db {

// The symbol tables and the handle seed of a drawing as they stand. When the
// mark's scope is left by an exception, they are put back: the records added
// since are dropped (a block with its entities' names), so a change that fails
// part-way leaves no table record behind.
class TableMark {
public:
  explicit TableMark(Drawing& d);
  ~TableMark();
  TableMark(const TableMark&) = delete;
  TableMark& operator=(const TableMark&) = delete;

private:
  Drawing& d_;
  size_t layers_, linetypes_, styles_, appids_, views_, blocks_;
  uint64_t handseed_;
  int exceptions_;
};

// Case-insensitive helpers (ASCII and Latin letters).
SIMHOST_API std::wstring upper(const std::wstring& s);
SIMHOST_API bool sameName(const std::wstring& a, const std::wstring& b);
std::wstring hexHandle(uint64_t h);
bool parseHandle(const std::wstring& text, uint64_t& h);

// Tables.
Layer* findLayer(Drawing& d, const std::wstring& name);
Layer& ensureLayer(Drawing& d, const std::wstring& name);
Linetype* findLinetype(Drawing& d, const std::wstring& name);
Linetype& ensureLinetype(Drawing& d, const std::wstring& name);
Style* findStyle(Drawing& d, const std::wstring& name);
AppId* findAppId(Drawing& d, const std::wstring& name);
AppId& ensureAppId(Drawing& d, const std::wstring& name);
Block* findBlock(Drawing& d, const std::wstring& name);
NamedView* findView(Drawing& d, const std::wstring& name);
bool validLayerName(const std::wstring& name);
bool validSymbolName(const std::wstring& name);

// Entity names.
int64_t newEntityId();
void registerEntity(Entity* e);
void unregisterEntity(Entity* e);
// An entity of any drawing by name, or null.
Entity* lookupAny(const ads_name name);
// An entity of the current drawing by name, or null (unknown, or of another drawing).
Entity* lookup(const ads_name name);
void setName(ads_name out, const Entity* e);
bool isEntityName(const ads_name name);

// Drawing life.
Drawing* cur(); // the current drawing's database, or null
// The database of an open drawing, made on first use (document hooks run in
// no fixed order).
Drawing& ensureDatabase(int doc);
void initDrawing(Drawing& d);
// Makes `d` (read from a file) the database of an open drawing, in place of the
// empty one it was given.
void installDatabase(int doc, std::unique_ptr<Drawing> d);
// Forgets the names of a drawing's entities (it is about to go), whatever state
// it was left in.
void releaseNames(Drawing& d);
void destroyEntity(std::unique_ptr<Entity>& e);

// Making and reading entities.
// Makes one item of a list in `d` (entity, piece of a complex entity, table
// record, block bracket). Returns RTNORM or RTERROR; `why` says why. While a
// drawing is read from a file (keepHandles), an entity takes `fileHandle`, its
// handle there (0: none).
int makeFromItems(Drawing& d, const Items& items, std::wstring& why, uint64_t fileHandle = 0);
// Drops the complex entity (POLYLINE or INSERT with attributes) whose pieces are
// still being made, if any; `why` goes to the event log.
void discardPending(Drawing& d, const wchar_t* why);
// Rebuilds the type data of `e` from a full list (head groups, type groups,
// xdata). Used by make and by modification. False with `why` when refused.
bool applyList(Drawing& d, Entity& e, const Items& items, bool making, std::wstring& why);
// The reply list of an entity, with the xdata of the applications matching any
// of `apps` (none: no xdata).
// Gives a new entity (with its sub-entities) handles and names and appends it
// to the drawing, or to the block being defined through lists. All or
// nothing: when it fails (memory), the drawing is as it was, and `e` is still
// the caller's.
void commitEntity(Drawing& d, std::unique_ptr<Entity>&& e);
// The same, appending to `block`, or to the drawing's spaces when it is null.
// Answers the entity where it now is.
Entity* commitTo(Drawing& d, Block* block, std::unique_ptr<Entity>&& e);
// Makes one main entity of model or paper space from its list and, for a
// complex entity, the lists of its pieces up to its SEQEND, through the make
// rules of makeFromItems, for callers other than the list interface: the list
// interface's unfinished complex entity or block definition is neither used
// nor changed. Answers the entity, or null with `why` and nothing made.
Entity* makeInSpace(Drawing& d, const std::vector<Items>& lists, std::wstring& why);
Items entityList(const Entity& e, const std::vector<std::wstring>* apps);
size_t xdataSize(const std::vector<XApp>& xdata);

// Tells the spatial index of the entity's drawing that the entity (or, for a
// sub-entity, its owner) was appended, changed its outline, was erased or
// unerased. Entities of block definitions are not indexed.
void spatialTouched(Entity& e) noexcept;

// Entities in creation order including sub-entities (for DXF and iteration).
bool isComplexHeader(const Entity& e);

// Faults.
struct Faults {
  int64_t entGetFails = 0;
  int entGetSkip = 0; // reads of that entity let through before the failures start
  int refuseMake = 0;
  int makeSkip = 0; // acdbEntMake calls let through before the refusals start
  int refuseMod = 0;
  int failAfterErasing = 0;       // erasures that throw once done
  int entModsBeforeShortage = -1; // acdbEntMod calls that go through before memory runs out (-1: never)
  long entUpd = 0;
};
// Lets go of the records that acdbEntMod kept for take-backs.
void forgetReplacedRecords() noexcept;
// While a plug-in's call runs (a LISP function, a command), acdbEntMod keeps
// the records its changes replace, so that the call's take-back needs no
// memory; they go when the outermost call ends. Outside a call none are kept.
class SIMHOST_API TakeBackWindow {
public:
  TakeBackWindow() noexcept;
  ~TakeBackWindow();
  TakeBackWindow(const TakeBackWindow&) = delete;
  TakeBackWindow& operator=(const TakeBackWindow&) = delete;
};
// Counts one erasure against failAfterErasing; throws std::bad_alloc when it is one of them.
void erased();
Faults& faults();

} // namespace simhost::db
