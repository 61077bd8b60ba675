// Test interface of the database: inspectors and fixture builders.
#include "db/db.h"

namespace simhost {
using namespace db;

// The handle is stored as hex text rather than as a number.
static EntityInfo infoOf(const Entity& e) {
  EntityInfo i;
  i.name = e.id;
  i.type = e.type;
  i.handle = hexHandle(e.handle);
  i.layer = e.layer;
  i.color = e.color;
  i.linetype = e.linetype;
  i.paperSpace = e.paper;
  i.erased = e.erased;
  return i;
}

// Lists only the drawing's top-level entities, so sub-entities such as attributes are not
// included. Erased entities are skipped unless includeErased is set.
std::vector<EntityInfo> entities(const Drawing* dwg, bool includeErased) {
  std::vector<EntityInfo> out;
  if (!dwg) return out;
  for (const auto& e : dwg->entities)
    if (includeErased || !e->erased) out.push_back(infoOf(*e));
  return out;
}

bool entityInfo(const ads_name ent, EntityInfo& info) {
  const Entity* e = lookupAny(ent);
  if (!e) return false;
  info = infoOf(*e);
  return true;
}

// Returns the first xdata application whose name matches under sameName, or nullptr if there is no
// such entity or application.
resbuf* entityXData(const ads_name ent, const std::wstring& app) {
  const Entity* e = lookupAny(ent);
  if (!e) return nullptr;
  for (const XApp& x : e->xdata)
    if (sameName(x.app, app)) return toChain(x.items);
  return nullptr;
}

// Searches depth first, checking each entity before its sub-entities.
static const Entity* byHandle(const std::vector<std::unique_ptr<Entity>>& list, uint64_t h) {
  for (const auto& e : list) {
    if (e->handle == h) return e.get();
    if (const Entity* s = byHandle(e->subs.list(), h)) return s;
  }
  return nullptr;
}

bool entityByHandle(const Drawing* dwg, const std::wstring& handle, ads_name result) {
  uint64_t h = 0;
  if (!dwg || !parseHandle(handle, h)) return false;
  const Entity* e = byHandle(dwg->entities, h);
  // Model entities are searched first and then each block in order, so the first match wins.
  for (size_t k = 0; !e && k < dwg->blocks.size(); ++k) e = byHandle(dwg->blocks[k]->entities, h);
  if (!e) return false;
  setName(result, e);
  return true;
}

int makeEntity(Drawing* dwg, const resbuf* list) {
  Items items;
  std::wstring why;
  // A list that readList rejects returns RTERROR without logging. Only refusals from makeFromItems
  // log their reason.
  if (!dwg || !readList(list, items, why)) return RTERROR;
  const int rc = makeFromItems(*dwg, items, why);
  if (rc != RTNORM) logEvent(EventKind::Other, L"makeEntity refused: " + why);
  return rc;
}

bool setPaperSpace(const ads_name ent, bool paper) {
  Entity* e = lookupAny(ent);
  // Entities that have an owner cannot be moved on their own. The flag is copied to each direct
  // sub-entity.
  if (!e || e->owner) return false;
  e->paper = paper;
  for (auto& s : e->subs) s->paper = paper;
  return true;
}

int makeInsertWithAttributes(Drawing* dwg, const std::wstring& block, const ads_point at,
                             const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                             const std::wstring& layer) {
  // Builds an INSERT at scale 1 with rotation 0, adding one ATTRIB per tag/value pair.
  if (!dwg || block.empty() || !validLayerName(layer)) return RTERROR;
  auto ins = std::make_unique<Entity>();
  ins->dwg = dwg;
  ins->type = L"INSERT";
  ins->layer = layer;
  Items data = {Item::str(100, L"AcDbBlockReference")};
  // Group 66 is set only when attributes follow, which keeps it consistent with the SEQEND added
  // below.
  if (!attributes.empty()) data.push_back(Item::num(66, 1));
  data.push_back(Item::str(2, block));
  data.push_back(Item::point(10, at));
  for (short c : {41, 42, 43}) data.push_back(Item::real(c, 1.0));
  data.push_back(Item::real(50, 0.0));
  ins->data = data;
  for (const auto& [tag, value] : attributes) {
    auto a = std::make_unique<Entity>();
    a->dwg = dwg;
    a->owner = ins.get();
    a->type = L"ATTRIB";
    a->layer = layer;
    // Each attribute sits at the insertion point with text height 2.5.
    a->data = {Item::str(100, L"AcDbText"),      Item::point(10, at), Item::real(40, 2.5), Item::str(1, value),
               Item::str(100, L"AcDbAttribute"), Item::str(2, tag),   Item::num(70, 0)};
    ins->subs.push_back(std::move(a));
  }
  if (!attributes.empty()) {
    auto s = std::make_unique<Entity>();
    s->dwg = dwg;
    s->owner = ins.get();
    s->type = L"SEQEND";
    s->layer = layer;
    ins->subs.push_back(std::move(s));
  }
  // The whole INSERT, with its sub-entities, is handed to the drawing in one step, after it has
  // been fully built.
  commitEntity(*dwg, std::move(ins));
  return RTNORM;
}

} // namespace simhost
