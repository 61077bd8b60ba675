// Drawings, entity names, handles and table records.
#include <exception>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "db/db.h"
#include "documents.h"
#include "variables.h"

namespace simhost::db {

namespace {
constexpr int64_t kEntityTag = 0x454E54; // second word of every entity name

// Names go up by kIdStep from this value, so a name's table index is (id - kFirstId) / kIdStep;
// for example, kFirstId + 0x30 has index 3.
constexpr int64_t kFirstId = 0x7E000020; // the first name newEntityId gives
constexpr int64_t kIdStep = 0x10;

// Live entities by name. Names are given in steps from kFirstId, so they index
// a table; a name from anywhere else goes to a map.
class Registry {
public:
  // A name in the table's range lands in the table, which grows to hold it; any other name goes to
  // the map.
  void set(int64_t id, Entity* e) {
    if (Entity** slot = at(id, true)) *slot = e;
    else other_[id] = e;
  }
  // A name in the table's range but beyond its end makes at() return null, so it falls through to
  // the map's erase, which finds nothing there.
  void erase(int64_t id) {
    if (Entity** slot = at(id, false)) *slot = nullptr;
    else other_.erase(id);
  }
  // A name in the table's range that is past the table's end cannot be in the map, since set()
  // never puts such names there; inTable stops that lookup.
  Entity* find(int64_t id) {
    if (Entity** slot = at(id, false)) return *slot;
    if (inTable(id)) return nullptr;
    auto it = other_.find(id);
    return it == other_.end() ? nullptr : it->second;
  }

private:
  // A name qualifies only if it lies in [kFirstId, kFirstId + kLimit) and is a whole number of
  // steps from kFirstId.
  static bool inTable(int64_t id) { return id >= kFirstId && (id - kFirstId) % kIdStep == 0 && id < kFirstId + kLimit; }
  Entity** at(int64_t id, bool grow) {
    if (!inTable(id)) return nullptr;
    const size_t i = static_cast<size_t>((id - kFirstId) / kIdStep);
    if (i >= table_.size()) {
      if (!grow) return nullptr;
      // The table at least doubles, so growing it costs amortised constant time per name. With
      // size 4, index 4 gives 8 slots and index 20 gives 21; with size 0, index 0 gives 1.
      table_.resize(i + 1 > 2 * table_.size() ? i + 1 : 2 * table_.size(), nullptr);
    }
    return &table_[i];
  }
  // This is the width of the range of table names, in steps of kIdStep, so the table holds at most
  // 2^30 slots.
  static constexpr int64_t kLimit = int64_t(kIdStep) << 30; // a table of up to 2^30 names
  std::vector<Entity*> table_;
  std::unordered_map<int64_t, Entity*> other_;
};

// The registry is created on first use and shared by the drawings of every document.
Registry& registry() {
  static Registry r;
  return r;
}

// Each document number maps to its drawing. A null entry counts as missing in ensureDatabase.
std::unordered_map<int, std::unique_ptr<Drawing>>& databases() {
  static std::unordered_map<int, std::unique_ptr<Drawing>> map;
  return map;
}
} // namespace

Faults& faults() {
  static Faults f;
  return f;
}

// While the counter is positive, each call uses up one count and throws std::bad_alloc. With the
// counter at 0 or below, the call does nothing.
void erased() {
  if (faults().failAfterErasing <= 0) return;
  --faults().failAfterErasing;
  throw std::bad_alloc();
}

// ---- text helpers -------------------------------------------------------------
std::wstring upper(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = nameLetter(c);
  return out;
}

// Names of different lengths differ. Otherwise letters are compared after nameLetter, as upper()
// does.
bool sameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (nameLetter(a[i]) != nameLetter(b[i])) return false;
  return true;
}

// The do-while loop gives 0 a single digit "0". Digits are uppercase with no leading zeros; for
// example, 0x2A gives "2A".
std::wstring hexHandle(uint64_t h) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring out;
  do {
    out.insert(out.begin(), digits[h & 15]);
    h >>= 4;
  } while (h);
  return out;
}

// At most 16 hex digits fit in 64 bits, so v cannot overflow. On failure `h` is left untouched.
// For example, "1f" gives 31.
bool parseHandle(const std::wstring& text, uint64_t& h) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (wchar_t c : text) {
    int d;
    if (c >= L'0' && c <= L'9') d = c - L'0';
    else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
    else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
    else return false;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  h = v;
  return true;
}

// A name is rejected if it is empty, longer than 255 characters, or holds any control character
// below 32 or any character of `forbidden`.
bool validSymbolName(const std::wstring& name) {
  if (name.empty() || name.size() > 255) return false;
  constexpr std::wstring_view forbidden = L"<>/\\\":;?*|=`";
  for (wchar_t c : name)
    if (c < 32 || forbidden.find(c) != std::wstring_view::npos) return false;
  return true;
}
bool validLayerName(const std::wstring& name) { return validSymbolName(name); }

// ---- items <-> result buffers -------------------------------------------------------
bool readList(const resbuf* rb, Items& out, std::wstring& why) {
  out.clear();
  size_t length = 0; // counted first: one allocation for the whole list
  // The counting stops just past 1000000, so a circular chain still ends here. The loop below then
  // reports the circular chain.
  for (const resbuf* r = rb; r && length <= 1000000; r = r->rbnext) ++length;
  out.reserve(length);
  size_t count = 0;
  for (; rb; rb = rb->rbnext) {
    if (++count > 1000000) {
      why = L"list too long or circular";
      return false;
    }
    int code = rb->restype;
    // RTDXF0 is read as group code 0.
    if (code == RTDXF0) code = 0;
    // Codes 5000 to 5099 are rejected as groups in a list.
    if (code >= 5000 && code < 5100) {
      why = L"value type " + std::to_wstring(code) + L" inside a group list";
      return false;
    }
    Item it;
    it.code = static_cast<short>(code);
    switch (detail::valueKind(code)) {
    case ValueKind::String:
      if (!rb->resval.rstring) {
        why = L"group " + std::to_wstring(code) + L" without text";
        return false;
      }
      it.s = rb->resval.rstring;
      break;
    case ValueKind::Point:
      for (int k = 0; k < 3; ++k) it.p[k] = rb->resval.rpoint[k];
      break;
    case ValueKind::Real: it.p[0] = rb->resval.rreal; break;
    case ValueKind::Short: it.i = rb->resval.rint; break;
    case ValueKind::Long: it.i = rb->resval.rlong; break;
    case ValueKind::Name:
      it.n[0] = rb->resval.rlname[0];
      it.n[1] = rb->resval.rlname[1];
      break;
    case ValueKind::None:
    case ValueKind::Unknown: break;
    }
    out.push_back(std::move(it));
  }
  return true;
}

// String items are built whole by newStringItem. Every other kind gets a bare item whose value is
// filled in by kind.
resbuf* toRb(const Item& it) {
  if (detail::valueKind(it.code) == ValueKind::String) return detail::newStringItem(it.code, it.s);
  resbuf* rb = detail::newItem(it.code);
  switch (detail::valueKind(it.code)) {
  case ValueKind::String: break;
  case ValueKind::Point:
    for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = it.p[k];
    break;
  case ValueKind::Real: rb->resval.rreal = it.p[0]; break;
  // Integer values are narrowed to short here.
  case ValueKind::Short: rb->resval.rint = static_cast<short>(it.i); break;
  case ValueKind::Long: rb->resval.rlong = it.i; break;
  case ValueKind::Name:
    rb->resval.rlname[0] = it.n[0];
    rb->resval.rlname[1] = it.n[1];
    break;
  case ValueKind::None:
  case ValueKind::Unknown: break;
  }
  return rb;
}

// `tail` always points at the link to fill next, so each item is appended without walking the
// chain. If a conversion throws, the part already built is released before rethrowing.
resbuf* toChain(const Items& items) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    for (const Item& it : items) {
      *tail = toRb(it);
      tail = &(*tail)->rbnext;
    }
  } catch (...) {
    acutRelRb(head);
    throw;
  }
  return head;
}

// ---- entity names -------------------------------------------------------------------
int64_t newEntityId() {
  // The first call returns kFirstId, and each later call returns a value kIdStep higher.
  static int64_t next = kFirstId - kIdStep;
  next += kIdStep;
  return next;
}

// An entity keeps a name it already has. If registering a child throws, unregisterEntity walks the
// whole tree and so erases the names already set as well.
void registerEntity(Entity* e) {
  if (!e->id) e->id = newEntityId();
  registry().set(e->id, e);
  try {
    for (auto& s : e->subs) registerEntity(s.get());
  } catch (...) {
    unregisterEntity(e); // all or none
    throw;
  }
}

void unregisterEntity(Entity* e) {
  registry().erase(e->id);
  for (auto& s : e->subs) unregisterEntity(s.get());
}

// The name is removed before the entity is freed, so the registry never points at freed memory.
void destroyEntity(std::unique_ptr<Entity>& e) {
  if (!e) return;
  unregisterEntity(e.get());
  e.reset();
}

// A null name or one without kEntityTag in its second word is not an entity name.
bool isEntityName(const ads_name name) { return name && name[1] == kEntityTag; }

Entity* lookupAny(const ads_name name) {
  if (!isEntityName(name)) return nullptr;
  return registry().find(name[0]);
}

// This is like lookupAny, but finds only entities of the current drawing.
Entity* lookup(const ads_name name) {
  Entity* e = lookupAny(name);
  if (!e) return nullptr;
  return e->dwg == cur() ? e : nullptr;
}

// A null entity gives the all-zero name.
void setName(ads_name out, const Entity* e) {
  out[0] = e ? e->id : 0;
  out[1] = e ? kEntityTag : 0;
}

bool isComplexHeader(const Entity& e) { return !e.subs.empty(); }

// ---- tables -----------------------------------------------------------------------------
TableMark::TableMark(Drawing& d)
    : d_(d),
      layers_(d.layers.size()),
      linetypes_(d.linetypes.size()),
      styles_(d.styles.size()),
      appids_(d.appids.size()),
      views_(d.views.size()),
      blocks_(d.blocks.size()),
      handseed_(d.handseed),
      exceptions_(std::uncaught_exceptions()) {}

// Rollback happens only if a new exception is unwinding through the mark's scope. For example, a
// mark made with 0 uncaught exceptions and destroyed with 1 undoes the changes. Blocks added since
// the mark lose their entities' names before being cut off, and the handle seed is restored.
TableMark::~TableMark() {
  if (std::uncaught_exceptions() <= exceptions_) return;
  for (size_t k = blocks_; k < d_.blocks.size(); ++k)
    if (d_.blocks[k])
      for (auto& e : d_.blocks[k]->entities) unregisterEntity(e.get());
  d_.blocks.truncate(blocks_);
  d_.views.truncate(views_);
  d_.appids.truncate(appids_);
  d_.styles.truncate(styles_);
  d_.linetypes.truncate(linetypes_);
  d_.layers.truncate(layers_);
  d_.handseed = handseed_;
}

Layer* findLayer(Drawing& d, const std::wstring& name) { return d.layers.find(name); }
Linetype* findLinetype(Drawing& d, const std::wstring& name) { return d.linetypes.find(name); }
Style* findStyle(Drawing& d, const std::wstring& name) { return d.styles.find(name); }
AppId* findAppId(Drawing& d, const std::wstring& name) { return d.appids.find(name); }
NamedView* findView(Drawing& d, const std::wstring& name) { return d.views.find(name); }
Block* findBlock(Drawing& d, const std::wstring& name) { return d.blocks.find(name); }

// The ensure functions add a record whole or not at all (the handle seed with it).
Layer& ensureLayer(Drawing& d, const std::wstring& name) {
  if (Layer* l = findLayer(d, name)) return *l;
  // The mark also covers the call to ensureLinetype below. If that call throws, the new layer is
  // removed again.
  const TableMark mark(d);
  Layer l;
  l.name = name;
  l.handle = d.nextHandle();
  d.layers.push_back(l);
  ensureLinetype(d, d.layers.back().linetype);
  return d.layers.back();
}

Linetype& ensureLinetype(Drawing& d, const std::wstring& name) {
  if (Linetype* l = findLinetype(d, name)) return *l;
  const TableMark mark(d);
  Linetype l;
  l.name = name;
  l.handle = d.nextHandle();
  d.linetypes.push_back(l);
  return d.linetypes.back();
}

AppId& ensureAppId(Drawing& d, const std::wstring& name) {
  if (AppId* a = findAppId(d, name)) return *a;
  const TableMark mark(d);
  AppId a;
  a.name = name;
  a.handle = d.nextHandle();
  d.appids.push_back(a);
  return d.appids.back();
}

void initDrawing(Drawing& d) {
  static int64_t serial = 0;
  d.serial = ++serial;
  for (const wchar_t* lt : {L"BYBLOCK", L"BYLAYER", L"CONTINUOUS"}) ensureLinetype(d, lt);
  // On a new drawing, index 2 is CONTINUOUS, the third linetype added above.
  d.linetypes[2].description = L"Solid line";
  ensureLayer(d, L"0");
  Style st;
  st.name = L"Standard";
  st.handle = d.nextHandle();
  d.styles.push_back(st);
  ensureAppId(d, L"ACAD");
  // Each block takes three handles in turn: record, block, end.
  for (const wchar_t* name : {L"*Model_Space", L"*Paper_Space"}) {
    auto b = std::make_unique<Block>();
    b->name = name;
    b->recordHandle = d.nextHandle();
    b->handle = d.nextHandle();
    b->endHandle = d.nextHandle();
    d.blocks.push_back(std::move(b));
  }
}

Drawing& ensureDatabase(int doc) {
  auto it = databases().find(doc);
  if (it != databases().end() && it->second) return *it->second;
  // The map slot is taken only after initDrawing succeeds, so a throw leaves the map unchanged.
  auto d = std::make_unique<Drawing>();
  initDrawing(*d);
  auto& slot = databases()[doc];
  slot = std::move(d);
  return *slot;
}

// The incoming drawing keeps the serial of the one it replaces. The old drawing's names are
// released before the assignment destroys it.
void installDatabase(int doc, std::unique_ptr<Drawing> d) {
  Drawing& given = ensureDatabase(doc);
  d->serial = given.serial;
  releaseNames(given);
  databases()[doc] = std::move(d);
}

Drawing* cur() { return simhost::drawingDatabase(detail::currentDocument()); }

// Names are removed from the main list, every block, the block under construction and a pending
// complex entity. Clearing the pending header also resets its live counter.
void releaseNames(Drawing& d) {
  for (auto& e : d.entities) unregisterEntity(e.get());
  for (auto& b : d.blocks)
    if (b)
      for (auto& e : b->entities) unregisterEntity(e.get());
  if (d.pendingBlock)
    for (auto& e : d.pendingBlock->entities) unregisterEntity(e.get());
  if (d.pending.header) {
    unregisterEntity(d.pending.header.get());
    detail::liveCounters().pendingComplex = 0;
  }
}

// One database per open drawing; CLAYER lives in it, since it must name a layer.
static const int g_documentHooks = detail::addDocumentHooks({
    [](int doc) { ensureDatabase(doc); },
    nullptr,
    nullptr,
    [](int doc) {
      // Closing a document releases its drawing's names before the drawing is destroyed, then
      // frees the memory.
      auto it = databases().find(doc);
      if (it == databases().end()) return;
      if (it->second) releaseNames(*it->second);
      databases().erase(it);
      detail::returnFreeMemory();
    },
});

static const bool g_clayer = [] {
  detail::defineVariable(
      L"CLAYER",
      [](resbuf* out) {
        Drawing* d = cur();
        if (!d) return false;
        out->restype = RTSTR;
        out->resval.rstring = detail::newString(d->clayer);
        return true;
      },
      [](const resbuf* in) {
        Drawing* d = cur();
        if (!d || in->restype != RTSTR || !in->resval.rstring) return false;
        Layer* l = findLayer(*d, in->resval.rstring);
        if (!l) return false;
        d->clayer = l->name;
        return true;
      });
  return true;
}();

} // namespace simhost::db

// ---- public drawing interface --------------------------------------------------------
namespace simhost {
using namespace db;

Drawing* drawingDatabase(int drawing) {
  auto it = databases().find(drawing);
  return it == databases().end() ? nullptr : it->second.get();
}

Drawing* activeDatabase() { return cur(); }

// An id of 0 gives the all-zero name, as setName does for null.
void makeEntityName(int64_t id, ads_name result) {
  result[0] = id;
  result[1] = id ? 0x454E54 : 0;
}

void failEntGetFor(const ads_name ent, int skip) {
  // A null name stores 0.
  faults().entGetFails = ent ? ent[0] : 0;
  faults().entGetSkip = skip;
}
void refuseEntMake(int count) { refuseEntMakeAfter(0, count); }
void refuseEntMakeAfter(int skip, int count) {
  faults().makeSkip = skip;
  faults().refuseMake = count;
}
void refuseEntMod(int count) { faults().refuseMod = count; }
void failAfterErasing(int count) { faults().failAfterErasing = count; }
void runOutAfterEntMods(int count) { faults().entModsBeforeShortage = count; }
// Every fault is cleared. entModsBeforeShortage goes back to -1, not 0.
void clearDatabaseFaults() {
  forgetReplacedRecords();
  faults().entGetFails = 0;
  faults().entGetSkip = 0;
  faults().refuseMake = 0;
  faults().makeSkip = 0;
  faults().refuseMod = 0;
  faults().failAfterErasing = 0;
  faults().entModsBeforeShortage = -1;
}
long entUpdCount() { return faults().entUpd; }

} // namespace simhost
