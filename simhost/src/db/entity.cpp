// Entity data lists: making, reading and modifying entities, complex entities,
// block definitions and table records made through lists.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include "db/db.h"
#include "db/wcmatch.h"

namespace simhost::db {

namespace {

const Item* find(const Items& items, int code) {
  for (const Item& it : items)
    if (it.code == code) return &it;
  return nullptr;
}

Item marker(const wchar_t* name) { return Item::str(100, name); }

bool require(const Items& g, std::initializer_list<int> codes, std::wstring& why) {
  for (int c : codes)
    if (!find(g, c)) {
      why = L"group " + std::to_wstring(c) + L" missing";
      return false;
    }
  return true;
}

Item pointOr(const Items& g, int code, const Item* fallback) {
  if (const Item* it = find(g, code)) return Item::point(static_cast<short>(code), it->p);
  Item out = fallback ? *fallback : Item{};
  out.code = static_cast<short>(code);
  return out;
}
Item realOr(const Items& g, int code, double v) {
  const Item* it = find(g, code);
  return Item::real(static_cast<short>(code), it ? it->real() : v);
}
Item numOr(const Items& g, int code, int32_t v) {
  const Item* it = find(g, code);
  return Item::num(static_cast<short>(code), it ? it->i : v);
}

bool finitePoint(const Item& it) { return std::isfinite(it.p[0]) && std::isfinite(it.p[1]) && std::isfinite(it.p[2]); }

} // namespace

// The type's own groups, in reply order, from the groups a caller gave.
// `owner` is the pending or stored header of a VERTEX or ATTRIB.
static bool buildType(Drawing& d, const std::wstring& type, const Items& g, const Entity* owner, Items& out,
                      std::wstring& why) {
  out.clear();
  for (const Item& it : g)
    if (detail::valueKind(it.code) == ValueKind::Point && !finitePoint(it)) {
      why = L"group " + std::to_wstring(it.code) + L" is not a finite point";
      return false;
    }
  if (type == L"POINT") {
    if (!require(g, {10}, why)) return false;
    out = {marker(L"AcDbPoint"), pointOr(g, 10, nullptr)};
  } else if (type == L"LINE") {
    if (!require(g, {10, 11}, why)) return false;
    out = {marker(L"AcDbLine"), pointOr(g, 10, nullptr), pointOr(g, 11, nullptr)};
  } else if (type == L"CIRCLE") {
    if (!require(g, {10, 40}, why)) return false;
    out = {marker(L"AcDbCircle"), pointOr(g, 10, nullptr), realOr(g, 40, 0)};
  } else if (type == L"TEXT") {
    if (!require(g, {10, 1}, why)) return false;
    std::wstring style = L"Standard";
    if (const Item* s = find(g, 7)) style = s->s;
    const Style* st = findStyle(d, style);
    if (!st) {
      why = L"text style " + style + L" does not exist";
      return false;
    }
    const Item p10 = pointOr(g, 10, nullptr);
    out = {marker(L"AcDbText"), p10,
           realOr(g, 40, 2.5),  *find(g, 1),
           realOr(g, 50, 0.0),  Item::str(7, st->name),
           numOr(g, 72, 0),     pointOr(g, 11, &p10),
           marker(L"AcDbText"), numOr(g, 73, 0)};
  } else if (type == L"3DFACE" || type == L"SOLID") {
    if (!require(g, {10, 11, 12}, why)) return false;
    const Item p12 = pointOr(g, 12, nullptr);
    out = {marker(type == L"SOLID" ? L"AcDbTrace" : L"AcDbFace"), pointOr(g, 10, nullptr), pointOr(g, 11, nullptr), p12,
           pointOr(g, 13, &p12)};
    if (type == L"3DFACE") out.push_back(numOr(g, 70, 0));
  } else if (type == L"LWPOLYLINE") {
    Items verts;
    verts.reserve(2 * g.size()); // at most two items per given group
    int32_t declared = -1;
    for (const Item& it : g) {
      if (it.code == 10) {
        const double v[3] = {it.p[0], it.p[1], 0.0};
        verts.push_back(Item::point(10, v));
        verts.push_back(Item::real(42, 0.0));
      } else if (it.code == 42 && !verts.empty()) {
        verts.back().p[0] = it.real();
      } else if (it.code == 90) {
        declared = it.i;
      }
    }
    const int32_t n = static_cast<int32_t>(verts.size() / 2);
    if (n == 0) {
      why = L"no vertex";
      return false;
    }
    if (declared >= 0 && declared != n) {
      why = L"group 90 does not match the number of vertices";
      return false;
    }
    out.reserve(4 + verts.size());
    out = {marker(L"AcDbPolyline"), Item::num(90, n), numOr(g, 70, 0), realOr(g, 38, 0.0)};
    out.insert(out.end(), verts.begin(), verts.end());
  } else if (type == L"POLYLINE") {
    const int32_t flags = find(g, 70) ? find(g, 70)->i : 0;
    const double elev = find(g, 10) ? find(g, 10)->p[2] : (find(g, 38) ? find(g, 38)->real() : 0.0);
    const double p[3] = {0, 0, (flags & 8) ? 0.0 : elev};
    out = {marker((flags & 8) ? L"AcDb3dPolyline" : L"AcDb2dPolyline"), Item::num(66, 1), Item::point(10, p),
           Item::num(70, flags)};
  } else if (type == L"VERTEX") {
    if (!require(g, {10}, why)) return false;
    const Items ownerData = owner ? owner->data.items() : Items();
    const Item* ownerFlags = find(ownerData, 70);
    const bool is3d = ownerFlags && (ownerFlags->i & 8);
    int32_t flags = find(g, 70) ? find(g, 70)->i : 0;
    if (is3d) flags |= 32;
    out = {marker(L"AcDbVertex"), marker(is3d ? L"AcDb3dPolylineVertex" : L"AcDb2dVertex"), pointOr(g, 10, nullptr),
           realOr(g, 42, 0.0), Item::num(70, flags)};
  } else if (type == L"INSERT") {
    const Item* name = find(g, 2);
    if (!name) {
      why = L"group 2 missing";
      return false;
    }
    const Block* b = findBlock(d, name->s);
    if (!b || b->layout()) {
      why = L"block " + name->s + L" does not exist";
      return false;
    }
    const double zero[3] = {0, 0, 0};
    const Item p0 = Item::point(10, zero);
    out = {marker(L"AcDbBlockReference")};
    const Item* attribs = find(g, 66);
    if (attribs && attribs->i == 1) out.push_back(Item::num(66, 1));
    out.push_back(Item::str(2, b->name));
    out.push_back(pointOr(g, 10, &p0));
    out.push_back(realOr(g, 41, 1.0));
    out.push_back(realOr(g, 42, 1.0));
    out.push_back(realOr(g, 43, 1.0));
    out.push_back(realOr(g, 50, 0.0));
  } else if (type == L"ATTRIB" || type == L"ATTDEF") {
    if (!require(g, {10, 2}, why)) return false;
    const Item* tag = find(g, 2);
    if (tag->s.empty()) {
      why = L"empty attribute tag";
      return false;
    }
    const Item value = find(g, 1) ? *find(g, 1) : Item::str(1, L"");
    out = {marker(L"AcDbText"), pointOr(g, 10, nullptr), realOr(g, 40, 2.5), value};
    if (type == L"ATTRIB") {
      out.push_back(marker(L"AcDbAttribute"));
    } else {
      out.push_back(marker(L"AcDbAttributeDefinition"));
      out.push_back(find(g, 3) ? *find(g, 3) : Item::str(3, L""));
    }
    out.push_back(*tag);
    out.push_back(numOr(g, 70, 0));
  } else if (type == L"SEQEND") {
    // Filled in when the sequence closes: (-2 owner).
  } else {
    why = L"unknown entity type " + type;
    return false;
  }
  return true;
}

// Items after the first -3: one section per 1001. `allowEmpty` lets a section
// without items through (modification: deletes that application's xdata).
static bool parseXData(Drawing& d, const Items& items, size_t from, std::vector<XApp>& out, bool allowEmpty,
                       std::wstring& why) {
  out.clear();
  XApp* cur = nullptr;
  for (size_t k = from; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.code == -3) continue;
    if (it.code == 1001) {
      AppId* app = findAppId(d, it.s);
      if (!app) {
        why = L"application " + it.s + L" is not registered";
        return false;
      }
      cur = nullptr;
      for (auto& x : out)
        if (sameName(x.app, app->name)) cur = &x;
      if (!cur) {
        out.push_back({app->name, {}});
        cur = &out.back();
      }
      continue;
    }
    if (!cur) {
      why = L"xdata item " + std::to_wstring(it.code) + L" before the first 1001";
      return false;
    }
    const int c = it.code;
    const bool supported = c == 1000 || c == 1003 || c == 1004 || c == 1005 || (c >= 1010 && c <= 1013) ||
                           (c >= 1040 && c <= 1042) || c == 1070 || c == 1071 || c == 1002;
    if (!supported) {
      why = L"xdata group " + std::to_wstring(c) + L" not supported";
      return false;
    }
    if (c == 1002 && it.s != L"{" && it.s != L"}") {
      why = L"group 1002 must be { or }";
      return false;
    }
    cur->items.push_back(it);
  }
  if (!allowEmpty)
    for (auto& x : out)
      if (x.items.empty()) {
        why = L"application " + x.app + L" has no xdata items";
        return false;
      }
  return true;
}

size_t xdataSize(const std::vector<XApp>& xdata) {
  size_t n = 0;
  for (const XApp& x : xdata) {
    n += 2 + x.app.size() + 1;
    for (const Item& it : x.items) {
      switch (detail::valueKind(it.code)) {
      case ValueKind::String: n += 2 + it.s.size() + 1; break;
      case ValueKind::Point: n += 2 + 24; break;
      case ValueKind::Real: n += 2 + 8; break;
      case ValueKind::Short: n += 2 + 2; break;
      default: n += 2 + 4; break;
      }
    }
  }
  return n;
}

constexpr size_t kMaxXData = 16384;

static bool isTableType(const std::wstring& t) {
  return t == L"BLOCK" || t == L"ENDBLK" || t == L"LAYER" || t == L"STYLE" || t == L"APPID" || t == L"LTYPE" ||
         t == L"VIEW";
}

// Splits a list into head values, type groups and the index of the first -3.
struct Parsed {
  std::wstring type;
  const Item* layer = nullptr;
  const Item* color = nullptr;
  const Item* linetype = nullptr;
  const Item* space = nullptr;
  Items groups;
  size_t xdataFrom = 0;
  bool hasXData = false;
};

static bool parseHead(const Items& items, Parsed& p, std::wstring& why) {
  p.xdataFrom = items.size();
  p.groups.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.code == -3) {
      p.xdataFrom = k;
      p.hasXData = true;
      break;
    }
    switch (it.code) {
    case 0:
      if (p.type.empty()) p.type = upper(it.s);
      break;
    case -1:
    case -2:
    case 5:
    case 100:
    case 102:
    case 330:
    case 360: break;
    case 8: p.layer = &it; break;
    case 62: p.color = &it; break;
    case 6: p.linetype = &it; break;
    case 67: p.space = &it; break;
    default:
      if (it.code >= 1000) {
        why = L"xdata group " + std::to_wstring(it.code) + L" before -3";
        return false;
      }
      p.groups.push_back(it);
    }
  }
  if (p.type.empty()) {
    why = L"group 0 missing";
    return false;
  }
  if (p.layer && !validLayerName(p.layer->s)) {
    why = L"invalid layer name \"" + p.layer->s + L"\"";
    return false;
  }
  if (p.color && !isTableType(p.type) && (p.color->i < 0 || p.color->i > 256)) {
    why = L"colour " + std::to_wstring(p.color->i) + L" out of range";
    return false;
  }
  if (p.linetype && !validSymbolName(p.linetype->s)) {
    why = L"invalid linetype name";
    return false;
  }
  return true;
}

// Fills `e` (head values, type data, xdata) from a parsed list. Nothing in the
// drawing changes here except through the caller's commit.
static bool fillEntity(Drawing& d, Entity& e, const Items& items, const Parsed& p, const Entity* owner, bool modifying,
                       std::wstring& why) {
  Items data;
  if (e.raw) {
    data = p.groups;
  } else if (!buildType(d, p.type, p.groups, owner, data, why)) {
    return false;
  }
  std::vector<XApp> given;
  if (p.hasXData && !parseXData(d, items, p.xdataFrom, given, modifying, why)) return false;
  std::vector<XApp> xdata = modifying ? e.xdata.sections() : std::vector<XApp>{};
  for (XApp& g : given) {
    bool replaced = false;
    for (auto it = xdata.begin(); it != xdata.end(); ++it)
      if (sameName(it->app, g.app)) {
        if (g.items.empty()) xdata.erase(it);
        else it->items = g.items;
        replaced = true;
        break;
      }
    if (!replaced && !g.items.empty()) xdata.push_back(g);
  }
  if (xdataSize(xdata) > kMaxXData) {
    why = L"xdata over 16 KB";
    return false;
  }
  e.type = p.type;
  if (p.layer) e.layer = p.layer->s;
  if (p.color) e.color = p.color->i;
  if (p.linetype) e.linetype = p.linetype->s;
  if (p.space) e.paper = p.space->i == 1;
  e.data = std::move(data);
  e.xdata = std::move(xdata);
  return true;
}

// Layers and linetypes named by a committed entity exist afterwards.
static void commitNames(Drawing& d, Entity& e) {
  Layer& l = ensureLayer(d, e.layer);
  e.layer = l.name;
  if (!sameName(e.linetype, L"BYLAYER")) {
    Linetype& lt = ensureLinetype(d, e.linetype);
    e.linetype = lt.name;
  }
  for (auto& s : e.subs) commitNames(d, *s);
}

void discardPending(Drawing& d, const wchar_t* why) {
  if (!d.pending.header) return;
  // Giving the entity up never fails: a line that cannot be made is left out.
  detail::logIfPossible(EventKind::Other,
                        [&] { return std::wstring(L"pending ") + d.pending.header->type + L" discarded: " + why; });
  d.pending.header.reset();
  detail::liveCounters().pendingComplex = 0;
}

void commitEntity(Drawing& d, std::unique_ptr<Entity>&& e) { commitTo(d, d.pendingBlock.get(), std::move(e)); }

Entity* commitTo(Drawing& d, Block* block, std::unique_ptr<Entity>&& e) {
  std::vector<std::unique_ptr<Entity>>& list = block ? block->entities : d.entities;
  // What can fail comes first: names, table records, room in the list. Should
  // any of it fail, the mark puts the tables and the handle seed back, and the
  // entity stays the caller's.
  const TableMark mark(d);
  // The entity's handles come before those of the layers it adds, as they always did.
  const uint64_t firstHandle = d.handseed;
  d.handseed += (e->handle ? 0 : 1);
  for (auto& sub : e->subs) d.handseed += (sub->handle ? 0 : 1);
  commitNames(d, *e);
  if (list.size() == list.capacity()) list.reserve(list.size() < 8 ? 8 : 2 * list.size());
  if (!e->subs.empty()) {
    if (!e->id) e->id = newEntityId();
    Item owner;
    owner.code = -2;
    setName(owner.n, e.get());
    e->subs.back()->data = Items{owner};
  }
  registerEntity(e.get());

  // Nothing below fails.
  uint64_t handle = firstHandle;
  if (!e->handle) e->handle = handle++;
  for (auto& sub : e->subs)
    if (!sub->handle) sub->handle = handle++;
  if (block) {
    e->blockOwner = 1;
    for (auto& sub : e->subs) sub->blockOwner = 1;
    e->order = static_cast<uint32_t>(list.size());
    list.push_back(std::move(e));
    return list.back().get();
  }
  e->order = static_cast<uint32_t>(list.size());
  list.push_back(std::move(e));
  spatialTouched(*list.back());
  return list.back().get();
}

static int makeTableRecord(Drawing& d, const Parsed& p, std::wstring& why) {
  const Item* name = find(p.groups, 2);
  if (p.type == L"ENDBLK") {
    if (!d.pendingBlock) {
      why = L"ENDBLK without BLOCK";
      return RTERROR;
    }
    Block* existing = findBlock(d, d.pendingBlock->name);
    if (!existing) d.blocks.prepareOne(); // so that the block cannot be lost on its way in
    discardPending(d, L"block ended");
    if (existing) {
      // Redefinition: the new contents replace the old ones.
      for (auto& e : existing->entities) destroyEntity(e);
      existing->entities = std::move(d.pendingBlock->entities);
      for (int k = 0; k < 3; ++k) existing->base[k] = d.pendingBlock->base[k];
      existing->flags = d.pendingBlock->flags;
      d.pendingBlock.reset();
    } else {
      d.blocks.push_back(std::move(d.pendingBlock));
    }
    return RTNORM;
  }
  if (!name || !validSymbolName(name->s)) {
    why = L"record name missing or invalid";
    return RTERROR;
  }
  const int32_t flags = find(p.groups, 70) ? find(p.groups, 70)->i : 0;
  if (p.type == L"BLOCK") {
    if (d.pendingBlock) {
      why = L"BLOCK inside a block definition";
      return RTERROR;
    }
    if (name->s[0] == L'*') {
      why = L"anonymous and layout blocks are not made through lists";
      return RTERROR;
    }
    auto b = std::make_unique<Block>();
    b->name = name->s;
    if (const Item* base = find(p.groups, 10))
      for (int k = 0; k < 3; ++k) b->base[k] = base->p[k];
    b->flags = flags;
    discardPending(d, L"block started");
    b->recordHandle = d.nextHandle();
    b->handle = d.nextHandle();
    b->endHandle = d.nextHandle();
    d.pendingBlock = std::move(b);
    return RTNORM;
  }
  if (p.type == L"LAYER") {
    if (findLayer(d, name->s)) {
      why = L"layer exists";
      return RTERROR;
    }
    const int color = p.color ? p.color->i : 7;
    if (color == 0 || color < -255 || color > 255) {
      why = L"layer colour out of range";
      return RTERROR;
    }
    Layer& l = ensureLayer(d, name->s);
    l.color = color < 0 ? -color : color;
    l.off = color < 0;
    l.flags = flags;
    if (p.linetype) l.linetype = ensureLinetype(d, p.linetype->s).name;
    return RTNORM;
  }
  if (p.type == L"STYLE") {
    if (findStyle(d, name->s)) {
      why = L"style exists";
      return RTERROR;
    }
    Style s;
    s.name = name->s;
    s.flags = flags;
    if (const Item* v = find(p.groups, 40)) s.height = v->real();
    if (const Item* v = find(p.groups, 41)) s.width = v->real();
    if (const Item* v = find(p.groups, 50)) s.oblique = v->real();
    if (const Item* v = find(p.groups, 71)) s.generation = v->i;
    if (const Item* v = find(p.groups, 42)) s.lastHeight = v->real();
    if (const Item* v = find(p.groups, 3)) s.font = v->s;
    if (const Item* v = find(p.groups, 4)) s.bigfont = v->s;
    s.handle = d.nextHandle();
    d.styles.push_back(s);
    return RTNORM;
  }
  if (p.type == L"APPID") {
    ensureAppId(d, name->s);
    return RTNORM;
  }
  why = L"table " + p.type + L" not made through lists";
  return RTERROR;
}

namespace {
// The complex entity pending in a drawing, dropped (and logged as such) by a
// make of something else (`why`; null: a piece of it, which drops nothing).
// Should that make fail by an exception, the entity is pending again as if
// nothing had happened.
class PendingDropped {
public:
  PendingDropped(Drawing& d, const wchar_t* why) : d_(d), counted_(detail::liveCounters().pendingComplex) {
    if (!why || !d.pending.header) return;
    logEvent(EventKind::Other, std::wstring(L"pending ") + d.pending.header->type + L" discarded: " + why);
    header_ = std::move(d.pending.header);
    detail::liveCounters().pendingComplex = 0;
    exceptions_ = std::uncaught_exceptions();
  }
  ~PendingDropped() {
    if (!header_ || std::uncaught_exceptions() <= exceptions_) return;
    d_.pending.header = std::move(header_);
    detail::liveCounters().pendingComplex = counted_;
  }
  PendingDropped(const PendingDropped&) = delete;
  PendingDropped& operator=(const PendingDropped&) = delete;

private:
  Drawing& d_;
  std::unique_ptr<Entity> header_;
  long counted_;
  int exceptions_ = 0;
};
} // namespace

int makeFromItems(Drawing& d, const Items& items, std::wstring& why, uint64_t fileHandle) {
  Parsed p;
  if (!parseHead(items, p, why)) return RTERROR;
  if (isTableType(p.type)) {
    const PendingDropped dropped(d, L"a table record was made");
    const TableMark mark(d);
    return makeTableRecord(d, p, why);
  }

  const bool piece = p.type == L"VERTEX" || p.type == L"ATTRIB" || p.type == L"SEQEND";
  Entity* header = d.pending.header.get();
  if (piece) {
    const bool fits = header && (p.type == L"SEQEND" || (p.type == L"VERTEX" && header->type == L"POLYLINE") ||
                                 (p.type == L"ATTRIB" && header->type == L"INSERT"));
    if (!fits) {
      why = p.type + L" without a pending " + (p.type == L"ATTRIB" ? L"INSERT" : L"POLYLINE");
      return RTERROR;
    }
  }
  const PendingDropped dropped(d, piece ? nullptr : L"another entity was made");
  if (!piece) header = nullptr;
  if (p.type == L"ATTDEF" && !d.pendingBlock && !d.keepHandles) { // a block file holds its ATTDEFs in ENTITIES
    why = L"ATTDEF outside a block definition";
    return RTERROR;
  }

  auto e = std::make_unique<Entity>();
  e->dwg = &d;
  e->layer = header ? header->layer : Text(d.clayer);
  if (header) e->paper = header->paper;
  if (!fillEntity(d, *e, items, p, header, false, why)) return RTERROR;
  if (d.keepHandles) e->handle = fileHandle;

  if (piece) {
    e->owner = header;
    header->subs.push_back(std::move(e));
    if (p.type == L"SEQEND") {
      for (auto& s : header->subs) s->paper = header->paper;
      try {
        commitEntity(d, std::move(d.pending.header));
      } catch (...) {
        header->subs.pop_back(); // pending as before this SEQEND
        throw;
      }
      detail::liveCounters().pendingComplex = 0;
    }
    return RTNORM;
  }
  const bool opens = p.type == L"POLYLINE" || (p.type == L"INSERT" && find(e->data.items(), 66));
  if (opens) {
    d.pending.header = std::move(e);
    detail::liveCounters().pendingComplex = 1;
    return RTNORM;
  }
  commitEntity(d, std::move(e));
  return RTNORM;
}

namespace {
// Sets aside the list interface's unfinished work of a drawing (a complex
// entity awaiting its SEQEND, a block definition awaiting its ENDBLK) and puts
// it back when it goes, whatever happened in between.
class ListWorkAside {
public:
  explicit ListWorkAside(Drawing& d)
      : d_(d),
        header_(std::move(d.pending.header)),
        block_(std::move(d.pendingBlock)),
        counted_(detail::liveCounters().pendingComplex) {
    detail::liveCounters().pendingComplex = 0;
  }
  ~ListWorkAside() {
    d_.pending.header = std::move(header_);
    d_.pendingBlock = std::move(block_);
    detail::liveCounters().pendingComplex = counted_;
  }
  ListWorkAside(const ListWorkAside&) = delete;
  ListWorkAside& operator=(const ListWorkAside&) = delete;

private:
  Drawing& d_;
  std::unique_ptr<Entity> header_;
  std::unique_ptr<Block> block_;
  long counted_;
};
} // namespace

Entity* makeInSpace(Drawing& d, const std::vector<Items>& lists, std::wstring& why) {
  ListWorkAside aside(d);
  const size_t before = d.entities.size();
  for (const Items& list : lists)
    if (makeFromItems(d, list, why) != RTNORM) {
      // In whole or not at all: a header made from the first list is dropped again.
      discardPending(d, L"a piece was refused");
      return nullptr;
    }
  if (d.pending.header) {
    why = L"complex entity without its end";
    discardPending(d, L"no end was given");
    return nullptr;
  }
  if (d.entities.size() != before + 1) {
    why = L"no entity was made";
    return nullptr;
  }
  return d.entities.back().get();
}

Items entityList(const Entity& e, const std::vector<std::wstring>* apps) {
  Items out;
  out.reserve(e.data.size() + 8);
  Item name;
  name.code = -1;
  setName(name.n, &e);
  out.push_back(name);
  out.push_back(Item::str(0, e.type));
  out.push_back(Item::str(5, hexHandle(e.handle)));
  out.push_back(marker(L"AcDbEntity"));
  if (e.paper) out.push_back(Item::num(67, 1));
  out.push_back(Item::str(8, e.layer));
  if (e.color != 256) out.push_back(Item::num(62, e.color));
  if (!sameName(e.linetype, L"BYLAYER")) out.push_back(Item::str(6, e.linetype));
  for (const Item& it : e.data)
    if (!e.raw || detail::valueKind(it.code) == ValueKind::String) out.push_back(it);
  if (apps) {
    bool opened = false;
    for (const XApp& x : e.xdata) {
      bool wanted = false;
      for (const auto& pattern : *apps)
        if (wcMatch(x.app, pattern, true)) wanted = true;
      if (!wanted) continue;
      if (!opened) {
        Item m;
        m.code = -3;
        out.push_back(m);
        opened = true;
      }
      out.push_back(Item::str(1001, x.app));
      out.insert(out.end(), x.items.begin(), x.items.end());
    }
  }
  return out;
}

// ---- the records changes replaced -----------------------------------------------------
// Each acdbEntMod of a plug-in's call keeps the record it replaced, until the
// call ends. A list that asks for an entity as it was before its last change
// (a take-back) then puts that record back in place: no memory is needed, so a
// take-back completes when memory has run out.
namespace {
struct Replaced {
  int64_t id = 0;
  uint32_t previous = 0; // the entity's replacedAt before this change
  Text layer;
  int color = 256;
  Text linetype;
  bool linetypeShown = false; // not BYLAYER: the reply names it
  bool paper = false;
  PackedItems data;
  PackedXData xdata;
};
std::vector<Replaced>& replacedRecords() {
  static auto* kept = new std::vector<Replaced>; // never destroyed: its texts may outlive the text table
  return *kept;
}

// The value of a list item equals a stored item of the same code; allocates nothing.
bool sameValue(const resbuf* rb, const Item& it) {
  switch (detail::valueKind(it.code)) {
  case ValueKind::String: return rb->resval.rstring && it.s.str() == rb->resval.rstring;
  case ValueKind::Point:
    return rb->resval.rpoint[0] == it.p[0] && rb->resval.rpoint[1] == it.p[1] && rb->resval.rpoint[2] == it.p[2];
  case ValueKind::Real: return rb->resval.rreal == it.p[0];
  case ValueKind::Short: return rb->resval.rint == static_cast<short>(it.i);
  case ValueKind::Long: return rb->resval.rlong == it.i;
  case ValueKind::Name: return rb->resval.rlname[0] == it.n[0] && rb->resval.rlname[1] == it.n[1];
  case ValueKind::None:
  case ValueKind::Unknown: return true;
  }
  return false;
}

int codeOf(const resbuf* rb) { return rb->restype == RTDXF0 ? 0 : rb->restype; }

// Application names compare as sameName does, without allocating.
bool sameAppName(const std::wstring& stored, const wchar_t* given) {
  size_t k = 0;
  for (; k < stored.size() && given[k]; ++k)
    if (std::towupper(static_cast<wint_t>(stored[k])) != std::towupper(static_cast<wint_t>(given[k]))) return false;
  return k == stored.size() && !given[k];
}

bool sameText(const resbuf* rb, int code, const wchar_t* text) {
  return rb && codeOf(rb) == code && rb->resval.rstring && text && std::wcscmp(rb->resval.rstring, text) == 0;
}

// Whether a list item gives the handle `handle` (hexadecimal, any case).
bool sameHandle(const resbuf* rb, uint64_t handle) {
  if (!rb || codeOf(rb) != 5 || !rb->resval.rstring || !*rb->resval.rstring) return false;
  uint64_t value = 0;
  for (const wchar_t* c = rb->resval.rstring; *c; ++c) {
    int digit = -1;
    if (*c >= L'0' && *c <= L'9') digit = *c - L'0';
    else if (*c >= L'A' && *c <= L'F') digit = *c - L'A' + 10;
    else if (*c >= L'a' && *c <= L'f') digit = *c - L'a' + 10;
    if (digit < 0 || value >> 60) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value == handle;
}

// An entity's record as a reply shows it: the entity's own, or one kept.
struct RecordView {
  const Text& layer;
  int color;
  const Text& linetype;
  bool linetypeShown;
  bool paper;
  const PackedItems& data;
  const PackedXData& xdata;
};

// Whether `list` gives the entity `e` with the record `r`: every group of the
// reply it had, in the reply's order, and xdata sections only as the record
// holds them. Allocates nothing.
bool listGivesRecord(const resbuf* rb, const Entity& e, const RecordView& r) {
  auto item = [&rb](int code) {
    if (!rb || codeOf(rb) != code) return false;
    return true;
  };
  if (!item(-1) || rb->resval.rlname[0] != e.id) return false;
  rb = rb->rbnext;
  if (!sameText(rb, 0, e.type.c_str())) return false;
  rb = rb->rbnext;
  if (!sameHandle(rb, e.handle)) return false;
  rb = rb->rbnext;
  if (!sameText(rb, 100, L"AcDbEntity")) return false;
  rb = rb->rbnext;
  if (r.paper) {
    if (!item(67) || rb->resval.rint != 1) return false;
    rb = rb->rbnext;
  }
  if (!sameText(rb, 8, r.layer.c_str())) return false;
  rb = rb->rbnext;
  if (r.color != 256) {
    if (!item(62) || rb->resval.rint != r.color) return false;
    rb = rb->rbnext;
  }
  if (r.linetypeShown) {
    if (!sameText(rb, 6, r.linetype.c_str())) return false;
    rb = rb->rbnext;
  }
  for (PackedItems::Iterator it = r.data.begin(); it != r.data.end(); ++it) {
    const Item stored = *it;
    if (!item(stored.code) || !sameValue(rb, stored)) return false;
    rb = rb->rbnext;
  }
  if (!rb) return true;
  if (rb->restype != -3) return false;
  // Each section given is the record's section of that application, item for item.
  for (rb = rb->rbnext; rb;) {
    if (rb->restype != 1001 || !rb->resval.rstring) return false;
    const wchar_t* app = rb->resval.rstring;
    rb = rb->rbnext;
    bool inApp = false, found = false;
    for (PackedItems::Iterator it = r.xdata.packed().begin(); it != r.xdata.packed().end(); ++it) {
      const Item stored = *it;
      if (stored.code == 1001) {
        if (inApp) break;
        inApp = sameAppName(stored.s.str(), app);
        found = found || inApp;
        continue;
      }
      if (!inApp) continue;
      if (!rb || rb->restype != stored.code || !sameValue(rb, stored)) return false;
      rb = rb->rbnext;
    }
    if (!found) return false;
  }
  return true;
}
} // namespace

void forgetReplacedRecords() noexcept { replacedRecords().clear(); }

namespace {
int& callsRunning() {
  static int depth = 0;
  return depth;
}
} // namespace

TakeBackWindow::TakeBackWindow() noexcept { ++callsRunning(); }
TakeBackWindow::~TakeBackWindow() {
  if (--callsRunning() == 0) forgetReplacedRecords();
}

// Whether `list` gives its entity as it stands (a change that changes nothing,
// such as the take-back of a change that never happened). Allocates nothing.
static bool givesEntityAsItStands(const resbuf* list) noexcept {
  if (!list || list->restype != -1) return false;
  const Entity* e = lookup(list->resval.rlname);
  if (!e || e->erased || e->raw || e->blockOwner) return false;
  const bool linetypeShown = !sameAppName(e->linetype.str(), L"BYLAYER");
  return listGivesRecord(list, *e, {e->layer, e->color, e->linetype, linetypeShown, e->paper, e->data, e->xdata});
}

// Puts back the record the last change of the entity `list` names replaced,
// when the list gives that record; answers whether it did. Allocates nothing.
static bool putBackReplaced(const resbuf* list) noexcept {
  std::vector<Replaced>& kept = replacedRecords();
  if (!list || list->restype != -1 || kept.empty()) return false;
  Entity* e = lookup(list->resval.rlname);
  if (!e || e->erased) return false;
  // The entity names where its last record is kept; a place left from an
  // earlier call holds another entity's record, or one already put back.
  const uint32_t at = e->replacedAt;
  if (at == 0 || at > kept.size() || kept[at - 1].id != e->id) return false;
  Replaced& last = kept[at - 1];
  if (!listGivesRecord(list, *e,
                       {last.layer, last.color, last.linetype, last.linetypeShown, last.paper, last.data, last.xdata}))
    return false;
  std::swap(e->layer, last.layer);
  e->color = last.color;
  std::swap(e->linetype, last.linetype);
  if (!e->owner) e->paper = last.paper;
  std::swap(e->data, last.data);
  std::swap(e->xdata, last.xdata);
  e->replacedAt = last.previous;
  last = Replaced{}; // what it held, the changed record, goes
  spatialTouched(*e);
  return true;
}

// Modification: the given groups replace the stored ones (repeated groups as a
// sequence); xdata sections replace per application.
static int modify(Drawing& d, Entity& e, const Items& given, std::wstring& why) {
  Parsed gp;
  if (!parseHead(given, gp, why)) return RTERROR;
  if (!sameName(gp.type, e.type)) {
    why = L"group 0 does not match the entity";
    return RTERROR;
  }
  Items merged = entityList(e, nullptr);
  std::vector<int> codes;
  for (size_t k = 0; k < gp.xdataFrom; ++k) {
    const int c = given[k].code;
    if (c == -1 || c == 0 || c == 5 || c == 100) continue;
    bool seen = false;
    for (int x : codes) seen = seen || x == c;
    if (!seen) codes.push_back(c);
  }
  // Two buffers swapped per group code: a long list (a polyline of many vertices)
  // is not allocated and freed again for every code it holds.
  Items seq;
  Items next;
  for (int c : codes) {
    seq.clear();
    for (size_t k = 0; k < gp.xdataFrom; ++k)
      if (given[k].code == c) seq.push_back(given[k]);
    next.clear();
    next.reserve(merged.size() + seq.size());
    size_t used = 0;
    size_t last = std::string::npos;
    for (const Item& it : merged) {
      if (it.code == c) {
        if (used < seq.size()) {
          next.push_back(seq[used++]);
          last = next.size();
        }
      } else {
        next.push_back(it);
      }
    }
    const auto at = last == std::string::npos ? next.end() : next.begin() + static_cast<std::ptrdiff_t>(last);
    next.insert(at, seq.begin() + static_cast<std::ptrdiff_t>(used), seq.end());
    merged.swap(next);
  }
  // A changed vertex count makes the stored count stale.
  if (e.type == L"LWPOLYLINE" && !find(given, 90))
    merged.erase(std::remove_if(merged.begin(), merged.end(), [](const Item& it) { return it.code == 90; }),
                 merged.end());
  if (gp.hasXData) merged.insert(merged.end(), given.begin() + static_cast<std::ptrdiff_t>(gp.xdataFrom), given.end());
  Parsed mp;
  if (!parseHead(merged, mp, why)) return RTERROR;
  Entity tmp;
  tmp.type = e.type;
  tmp.raw = e.raw;
  tmp.layer = e.layer;
  tmp.color = e.color;
  tmp.linetype = e.linetype;
  tmp.paper = e.paper;
  tmp.xdata = e.xdata;
  if (!fillEntity(d, tmp, merged, mp, e.owner, true, why)) return RTERROR;
  if (e.type == L"INSERT" && e.subs.empty()) {
    // An insert without attributes never gains the attributes-follow flag.
    Items next;
    for (const Item& it : tmp.data)
      if (it.code != 66) next.push_back(it);
    tmp.data = std::move(next);
  }
  if (e.type == L"SEQEND") tmp.data = e.data;
  // The record replaced is kept until the call ends (room for it made first).
  std::vector<Replaced>& kept = replacedRecords();
  const bool keep = callsRunning() > 0;
  if (keep && kept.size() == kept.capacity()) kept.reserve(2 * kept.size() + 4);
  const bool linetypeShown = keep && !sameName(e.linetype, L"BYLAYER");
  // The layer and linetype the entity names exist afterwards: made first, and
  // dropped again should that fail part-way. Nothing after them fails.
  const TableMark mark(d);
  tmp.layer = ensureLayer(d, tmp.layer).name;
  if (!sameName(tmp.linetype, L"BYLAYER")) tmp.linetype = ensureLinetype(d, tmp.linetype).name;
  if (keep) {
    Replaced& old = kept.emplace_back(); // within the room made above
    old.id = e.id;
    old.previous = e.replacedAt;
    e.replacedAt = static_cast<uint32_t>(kept.size());
    old.layer = std::move(e.layer);
    old.color = e.color;
    old.linetype = std::move(e.linetype);
    old.linetypeShown = linetypeShown;
    old.paper = e.paper;
    old.data = std::move(e.data);
    old.xdata = std::move(e.xdata);
  }
  e.layer = std::move(tmp.layer);
  e.color = tmp.color;
  e.linetype = std::move(tmp.linetype);
  if (!e.owner) e.paper = tmp.paper;
  e.data = std::move(tmp.data);
  e.xdata = std::move(tmp.xdata);
  spatialTouched(e);
  return RTNORM;
}

static void refusal(const wchar_t* call, const std::wstring& why) {
  logEvent(EventKind::Other, std::wstring(call) + L" refused: " + why);
}

using EntityList = std::vector<std::unique_ptr<Entity>>;
constexpr size_t kNowhere = static_cast<size_t>(-1);

// Where `e` is in `list`: its order, unless the list has changed around it since,
// and then found by a search; kNowhere when it is not there.
static size_t placeIn(const EntityList& list, const Entity* e) {
  if (e->order < list.size() && list[e->order].get() == e) return e->order;
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].get() == e) {
      detail::countPlaceSteps(k + 1);
      return k;
    }
  detail::countPlaceSteps(list.size());
  return kNowhere;
}

// The entities of the block definition that holds `main`: the block of the last
// step first, as a walk stays in one.
static const EntityList* blockListOf(Drawing& d, const Entity* main) {
  auto holds = [&](size_t b) {
    const Block* block = d.blocks[b].get();
    return block && main->order < block->entities.size() && block->entities[main->order].get() == main;
  };
  auto found = [&](size_t b, uint64_t steps) {
    detail::countPlaceSteps(steps);
    d.walkBlock = b;
    return &d.blocks[b]->entities;
  };
  if (d.walkBlock < d.blocks.size() && holds(d.walkBlock)) return &d.blocks[d.walkBlock]->entities;
  for (size_t b = 0; b < d.blocks.size(); ++b)
    if (holds(b)) return found(b, b + 1);
  // A block whose list has changed around the entity since.
  for (size_t b = 0; b < d.blocks.size(); ++b)
    if (d.blocks[b] && placeIn(d.blocks[b]->entities, main) != kNowhere) return found(b, d.blocks.size() + b + 1);
  detail::countPlaceSteps(2 * d.blocks.size());
  return nullptr;
}

// The entity after `e` in the walk of acdbEntNext, or null.
static Entity* stepAfter(Drawing& d, Entity* e) {
  Entity* main = e->owner ? e->owner : e;
  if (!e->owner && !e->subs.empty() && !e->erased) return e->subs.front().get();
  if (e->owner) {
    const EntityList& subs = e->owner->subs.list();
    const size_t k = placeIn(subs, e);
    if (k != kNowhere && k + 1 < subs.size()) return subs[k + 1].get();
  }
  // Inside a block definition the walk stays in the block.
  const EntityList* list = main->blockOwner ? blockListOf(d, main) : &d.entities;
  const size_t at = list ? placeIn(*list, main) : kNowhere;
  if (at == kNowhere) return nullptr;
  for (size_t k = at + 1; k < list->size(); ++k)
    if (!(*list)[k]->erased) {
      detail::countPlaceSteps(k - at - 1);
      return (*list)[k].get();
    }
  detail::countPlaceSteps(list->size() - at - 1);
  return nullptr;
}

} // namespace simhost::db

// ---- host interface -------------------------------------------------------------------
using namespace simhost;
using namespace simhost::db;

int acdbEntMake(const resbuf* ent) {
  Drawing* d = cur();
  std::wstring why;
  Items items;
  bool refuse = false;
  if (d && ent && faults().refuseMake > 0) {
    if (faults().makeSkip > 0) {
      --faults().makeSkip;
    } else {
      --faults().refuseMake;
      refuse = true;
    }
  }
  if (!d) why = L"no drawing";
  else if (!ent) {
    // The host's way out of a complex entity under construction: a null list
    // drops it, and never fails.
    discardPending(*d, L"acdbEntMake without a list");
    detail::logIfPossible(EventKind::Other, [] { return std::wstring(L"acdbEntMake refused: no list"); });
    return RTERROR;
  } else if (refuse) why = L"refused by a test fault";
  else if (readList(ent, items, why) && makeFromItems(*d, items, why) == RTNORM) return RTNORM;
  refusal(L"acdbEntMake", why);
  return RTERROR;
}

int acdbEntMod(const resbuf* ent) {
  Drawing* d = cur();
  std::wstring why;
  Items items;
  if (!d) why = L"no drawing";
  else if (!ent) why = L"no list";
  else if (faults().refuseMod > 0) {
    --faults().refuseMod;
    why = L"refused by a test fault";
  } else if (putBackReplaced(ent)) {
    return RTNORM; // a take-back: the record its last change replaced
  } else if (givesEntityAsItStands(ent)) {
    return RTNORM; // nothing to change
  } else if (faults().entModsBeforeShortage == 0) {
    throw std::bad_alloc(); // a test's memory that stays short
  } else if (readList(ent, items, why)) {
    if (faults().entModsBeforeShortage > 0) --faults().entModsBeforeShortage;
    const Item* nameItem = nullptr;
    for (const Item& it : items)
      if (it.code == -1) {
        nameItem = &it;
        break;
      }
    Entity* e = nameItem ? lookup(nameItem->n) : nullptr;
    if (!e || e->erased) why = L"no live entity named by -1";
    else if (e->blockOwner) why = L"entity inside a block definition";
    else if (e->raw) why = L"a type kept as stored is not modified";
    else if (modify(*d, *e, items, why) == RTNORM) return RTNORM;
  }
  refusal(L"acdbEntMod", why);
  return RTERROR;
}

// The fault hook of failEntGetFor: whether this read of `e` fails.
static bool readRefused(const Entity& e) {
  Faults& f = faults();
  if (!f.entGetFails || f.entGetFails != e.id) return false;
  if (f.entGetSkip > 0) {
    --f.entGetSkip;
    return false;
  }
  return true;
}

resbuf* acdbEntGet(const ads_name ent) {
  Entity* e = lookup(ent);
  if (!e || e->erased || readRefused(*e)) return nullptr;
  return toChain(entityList(*e, nullptr));
}

resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) {
  Entity* e = lookup(ent);
  if (!e || e->erased || readRefused(*e)) return nullptr;
  std::vector<std::wstring> names;
  size_t count = 0;
  for (const resbuf* rb = apps; rb && ++count < 100000; rb = rb->rbnext)
    if ((rb->restype == RTSTR || rb->restype == 1001) && rb->resval.rstring) names.push_back(rb->resval.rstring);
  return toChain(entityList(*e, &names));
}

int acdbEntLast(ads_name result) {
  Drawing* d = cur();
  if (!d || !result) return RTERROR;
  for (auto it = d->entities.rbegin(); it != d->entities.rend(); ++it)
    if (!(*it)->erased) {
      setName(result, it->get());
      return RTNORM;
    }
  return RTERROR;
}

int acdbEntNext(const ads_name ent, ads_name result) {
  Drawing* d = cur();
  if (!d || !result) return RTERROR;
  Entity* next = nullptr;
  if (!ent || (ent[0] == 0 && ent[1] == 0)) {
    for (auto& m : d->entities)
      if (!m->erased) {
        next = m.get();
        break;
      }
  } else {
    Entity* e = lookup(ent);
    if (!e) return RTERROR;
    next = stepAfter(*d, e);
  }
  if (!next) return RTERROR;
  setName(result, next);
  return RTNORM;
}

int acdbEntDel(const ads_name ent) {
  Entity* e = lookup(ent);
  if (!e || e->owner || e->blockOwner) return RTERROR;
  e->erased = !e->erased;
  for (auto& s : e->subs) s->erased = e->erased;
  spatialTouched(*e);
  if (e->erased) erased();
  return RTNORM;
}

int acdbEntUpd(const ads_name ent) {
  ++faults().entUpd;
  Entity* e = lookup(ent);
  detail::logIfPossible(EventKind::Other,
                        [e] { return L"acdbEntUpd " + (e ? hexHandle(e->handle) : std::wstring(L"(unknown)")); });
  return e ? RTNORM : RTERROR;
}

int acdbRegApp(const ACHAR* appname) {
  Drawing* d = cur();
  if (!d || !appname || !validSymbolName(appname)) return RTERROR;
  ensureAppId(*d, appname);
  return RTNORM;
}

resbuf* acdbTblSearch(const ACHAR* tblname, const ACHAR* sym, int /*setnext*/) {
  Drawing* d = cur();
  if (!d || !tblname || !sym) return nullptr;
  const std::wstring table = upper(tblname);
  Items out;
  if (table == L"APPID") {
    const AppId* a = findAppId(*d, sym);
    if (!a) return nullptr;
    out = {Item::str(0, L"APPID"), Item::str(2, a->name), Item::num(70, a->flags)};
  } else if (table == L"LAYER") {
    const Layer* l = findLayer(*d, sym);
    if (!l) return nullptr;
    out = {Item::str(0, L"LAYER"), Item::str(2, l->name), Item::num(70, l->flags),
           Item::num(62, l->off ? -l->color : l->color), Item::str(6, l->linetype)};
  } else if (table == L"LTYPE") {
    const Linetype* l = findLinetype(*d, sym);
    if (!l) return nullptr;
    out = {Item::str(0, L"LTYPE"), Item::str(2, l->name), Item::num(70, l->flags), Item::str(3, l->description)};
  } else if (table == L"STYLE") {
    const Style* s = findStyle(*d, sym);
    if (!s) return nullptr;
    out = {Item::str(0, L"STYLE"),       Item::str(2, s->name),         Item::num(70, s->flags),
           Item::real(40, s->height),    Item::real(41, s->width),      Item::real(50, s->oblique),
           Item::num(71, s->generation), Item::real(42, s->lastHeight), Item::str(3, s->font),
           Item::str(4, s->bigfont)};
  } else if (table == L"BLOCK") {
    const Block* b = findBlock(*d, sym);
    if (!b || b->layout()) return nullptr;
    out = {Item::str(0, L"BLOCK"), Item::str(2, b->name), Item::num(70, b->flags), Item::point(10, b->base)};
    if (!b->entities.empty()) {
      Item first;
      first.code = -2;
      setName(first.n, b->entities.front().get());
      out.push_back(first);
    }
  } else if (table == L"VIEW") {
    const NamedView* v = findView(*d, sym);
    if (!v) return nullptr;
    const double c[3] = {v->center[0], v->center[1], 0};
    out = {Item::str(0, L"VIEW"), Item::str(2, v->name), Item::point(10, c), Item::real(40, v->height),
           Item::real(41, v->width)};
  } else {
    return nullptr;
  }
  return toChain(out);
}
