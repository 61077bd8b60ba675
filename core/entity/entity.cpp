// Entity writers and makers over the host's list interface.
#include "entity/entity.h"

#include <cstdint>
#include <cwchar>

#include "entry/barrier.h"
#include "simhost/classes/dbobjects.h"

namespace {

// Item kinds that carry a host-owned string: group codes 0-9, 100, 102, 300-309,
// 410-419, 1000-1009, and the LISP string type.
bool HoldsString(short code) {
  return (code >= 0 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309) ||
         (code >= 410 && code <= 419) || (code >= 1000 && code <= 1009) || code == RTSTR;
}

resbuf* FindGroup(resbuf* list, short code) {
  for (; list; list = list->rbnext)
    if (list->restype == code) return list;
  return nullptr;
}

// Appends one item per vertex: group `code` holding x, y, z. A null from the
// host is a lack of memory (std::bad_alloc); the list then stays as it was.
void AppendPoints(resbuf** list, const SVK_ENTITY& vertices, short code) {
  MAIN_OwnedResbuf points;
  resbuf** tail = &points.head;
  for (const ENTITY_VERTEX& v : vertices) {
    resbuf* rb = MAIN_Allocated(acutNewRb(code));
    rb->resval.rpoint[0] = v.x;
    rb->resval.rpoint[1] = v.y;
    rb->resval.rpoint[2] = v.z;
    *tail = rb;
    tail = &rb->rbnext;
  }
  MAIN_AppendResbuf(list, points.Release());
}

// Hands `list` to acdbEntMake and releases it. A null list (the host's list
// call answered null) is a lack of memory.
int MakeAndRelease(resbuf* list) {
  const MAIN_OwnedResbuf owned(MAIN_Allocated(list));
  return acdbEntMake(owned.head) == RTNORM ? RTNORM : RTERROR;
}

// Attaches a copy of the xdata chain to the entity made last.
int AttachXData(const resbuf* xdata) {
  ads_name last;
  if (acdbEntLast(last) != RTNORM) return RTERROR;
  MAIN_OwnedResbuf data(acdbEntGet(last));
  if (!data.head) return RTERROR;
  MAIN_AppendResbuf(&data.head, MAIN_CopyResbuf(xdata));
  const int rc = acdbEntMod(data.head);
  return rc == RTNORM ? RTNORM : RTERROR;
}

// Hands `list` to acdbEntMake and releases it; an entity the host accepted is
// kept in `made` when one is given.
int MakeKept(resbuf* list, MAIN_MadeEntities* made) {
  const int status = MakeAndRelease(list);
  if (status == RTNORM && made) made->RecordLast();
  return status;
}

// Makes the entity of `list` (released here), then attaches the xdata chain when
// given. An entity whose xdata cannot be attached for lack of memory is erased
// again: the exception leaves no entity without its xdata behind. With `made`,
// the entity is kept there as soon as it stands, and `made` erases it.
int MakeWithXData(resbuf* list, const resbuf* xdata, MAIN_MadeEntities* made) {
  if (MakeKept(list, made) != RTNORM) return RTERROR;
  if (!xdata) return RTNORM;
  if (made) return AttachXData(xdata);
  return MAIN_UndoOnThrow([xdata] { return AttachXData(xdata); },
                          [] {
                            ads_name last;
                            if (acdbEntLast(last) == RTNORM) acdbEntDel(last);
                          });
}

} // namespace

void MAIN_AppendResbuf(resbuf** head, resbuf* chain) {
  if (!*head) {
    *head = chain;
    return;
  }
  resbuf* last = *head;
  while (last->rbnext) last = last->rbnext;
  last->rbnext = chain;
}

resbuf* MAIN_CopyResbuf(const resbuf* chain) {
  MAIN_OwnedResbuf copy;
  resbuf** tail = &copy.head;
  for (; chain; chain = chain->rbnext) {
    resbuf* rb = MAIN_Allocated(acutNewRb(chain->restype));
    *tail = rb;
    tail = &rb->rbnext;
    if (HoldsString(chain->restype))
      rb->resval.rstring = chain->resval.rstring ? MAIN_Allocated(acutNewString(chain->resval.rstring)) : nullptr;
    else rb->resval = chain->resval;
  }
  return copy.Release();
}

namespace {
// Names kept per block after the first one.
constexpr size_t kNameBlock = 8192;
} // namespace

MAIN_MadeEntities::MAIN_MadeEntities(size_t expected) {
  blocks_.reserve(4);
  blocks_.emplace_back();
  blocks_.back().reserve(expected + 1);
}

void MAIN_MadeEntities::Keep(const ads_name entity) {
  blocks_.back().push_back({entity[0], entity[1]}); // within the room made before
  ++count_;
  if (blocks_.back().size() < blocks_.back().capacity()) return;
  // Room for the next name. Should this fail, the name just kept is taken back
  // with the others as the exception leaves the call's Run.
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size());
  std::vector<Name> next;
  next.reserve(kNameBlock);
  blocks_.push_back(std::move(next));
}

bool MAIN_MadeEntities::RecordLast() {
  ads_name last;
  if (acdbEntLast(last) != RTNORM) return false;
  Keep(last);
  return true;
}

int MAIN_MadeEntities::Erase(const ads_name entity) {
  int status = RTERROR;
  try {
    status = acdbEntDel(entity);
  } catch (...) {
    KeepIfErased(entity);
    throw;
  }
  if (status == RTNORM) Keep(entity);
  return status;
}

void MAIN_MadeEntities::KeepIfErased(const ads_name entity) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, entity) != Acad::eOk) {
    unknown_ = true;
    return Forget();
  }
  if (id.isErased()) Keep(entity);
}

void MAIN_MadeEntities::Forget() {
  blocks_.resize(1); // the first block keeps its room: nothing is allocated
  blocks_.back().clear();
  count_ = 0;
}

namespace {
// Names no entity: what KeepIfErased cannot find out.
const ads_name kNoEntity = {0, 0};
} // namespace

void MAIN_KeepErased(const resbuf* command, MAIN_MadeEntities& made) {
  for (const resbuf* rb = command; rb; rb = rb->rbnext) {
    if (rb->restype == RTENAME) {
      made.KeepIfErased(rb->resval.rlname);
    } else if (rb->restype == RTPICKS) {
      int32_t length = 0;
      if (acedSSLength(rb->resval.rlname, &length) != RTNORM) return made.KeepIfErased(kNoEntity);
      for (int32_t i = 0; i < length; ++i) {
        ads_name entity;
        if (acedSSName(rb->resval.rlname, i, entity) != RTNORM) return made.KeepIfErased(kNoEntity);
        made.KeepIfErased(entity);
      }
    }
  }
}

bool MAIN_MadeEntities::TakeBack(size_t from) {
  bool complete = !unknown_;
  while (count_ > from) {
    if (blocks_.back().empty()) {
      blocks_.pop_back(); // the block before it is full; the name below makes room in it
      continue;
    }
    const Name name = blocks_.back().back();
    blocks_.back().pop_back();
    --count_;
    const ads_name e = {name[0], name[1]};
    // Erases what was made, restores what was erased; one that fails does not stop the others.
    try {
      if (acdbEntDel(e) != RTNORM) complete = false;
    } catch (...) {
      complete = false;
    }
  }
  return complete;
}

MAIN_ChangedEntities::~MAIN_ChangedEntities() {
  for (resbuf* list : kept_) acutRelRb(list);
}

void MAIN_ChangedEntities::Keep(const resbuf* list) {
  MAIN_OwnedResbuf copy(MAIN_CopyResbuf(list));
  kept_.push_back(copy.head);
  copy.Release();
}

bool MAIN_ChangedEntities::TakeBack() {
  bool complete = true;
  while (!kept_.empty()) {
    const MAIN_OwnedResbuf list(kept_.back()); // leaves the record before it goes back
    kept_.pop_back();
    // One the host cannot take back does not stop the others.
    try {
      if (acdbEntMod(list.head) != RTNORM) complete = false;
    } catch (...) {
      complete = false;
    }
  }
  return complete;
}

const resbuf* MAIN_NextArgument(const resbuf* rb) {
  if (!rb) return nullptr;
  if (rb->restype != RTLB) return rb->rbnext;
  int depth = 0;
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == RTLB) ++depth;
    else if (rb->restype == RTLE && --depth == 0) return rb->rbnext;
  }
  return nullptr;
}

int ENTITY_WriteLwPolyline(SVK_ENTITY& vertices, double elevation, int colour, const ACHAR* layer, int closed,
                           const resbuf* xdata, MAIN_MadeEntities* made) {
  if (vertices.empty()) return RTERROR;
  MAIN_OwnedResbuf list(MAIN_Allocated(acutBuildList(RTDXF0, L"LWPOLYLINE", 100, L"AcDbEntity", 100, L"AcDbPolyline",
                                                     90, static_cast<int32_t>(vertices.size()), 62, colour, 8, layer,
                                                     70, 128 + closed, 38, elevation, 0)));
  AppendPoints(&list.head, vertices, 10);
  vertices.clear();
  return MakeWithXData(list.Release(), xdata, made);
}

int ENTITY_Write3dPolyline(SVK_ENTITY& vertices, int colour, const ACHAR* layer, MAIN_MadeEntities* made) {
  if (vertices.empty()) {
    acedAlert(L"Error in SVK_ENTITY: empty vertex list");
    return RTERROR;
  }
  int rc = MakeAndRelease(acutBuildList(RTDXF0, L"POLYLINE", 8, layer, 62, colour, 70, 136, 0));
  if (rc == RTNORM) {
    // Whatever ends the write early, the host drops the unfinished polyline.
    rc = MAIN_UndoOnThrow(
        [&] {
          int status = RTNORM;
          for (const ENTITY_VERTEX& v : vertices) {
            const ads_point at = {v.x, v.y, v.z};
            status = MakeAndRelease(acutBuildList(RTDXF0, L"VERTEX", 8, layer, 62, colour, 10, at, 70, 32, 0));
            if (status != RTNORM) break;
          }
          if (status == RTNORM) status = MakeKept(acutBuildList(RTDXF0, L"SEQEND", 8, layer, 62, colour, 0), made);
          if (status != RTNORM) acdbEntMake(nullptr); // drops the unfinished polyline
          return status;
        },
        [] { acdbEntMake(nullptr); });
  }
  vertices.clear();
  return rc;
}

int ExtendsVertexList(const SVK_ENTITY& vertices) {
  if (!vertices.empty()) return RTNORM;
  acutPrintf(L"ERROR: empty vector in function ExtendsVertexList.");
  return RTERROR;
}

int ExtendsVertexList(const std::vector<ENTITY_VERTEX>& vertices) {
  if (!vertices.empty()) return RTNORM;
  acutPrintf(L"ERROR: empty vector in function ExtendsVertexList.");
  return RTERROR;
}

int ENTITY_MakePoint(const ENTITY_SURVEY_POINT& point, int mode, MAIN_MadeEntities* made) {
  const ads_point at = {point.x, point.y, point.z};
  MAIN_OwnedResbuf list(acutBuildList(RTDXF0, L"POINT", 8, L"0", 62, mode == 1 ? 6 : 256, 10, at, -3, 1001,
                                      L"SARVIK_NR", 1000, point.number.c_str(), -3, 1001, L"SARVIK_FEAT", 1000,
                                      point.feature.c_str(), 0));
  if (list.head && mode == 1)
    MAIN_AppendResbuf(&list.head,
                      MAIN_Allocated(acutBuildList(-3, 1001, L"VORTA_POINT", 1000, L"PREVIOUS_COLOR", 1070, 256, 0)));
  return MakeKept(list.Release(), made);
}

int ENTITY_SetAttributes(const ENTITY_ATTRIBUTES& attributes, ads_name entity, MAIN_ChangedEntities* changed) {
  // Without the caller's journal, one of its own puts the changed ones back.
  MAIN_ChangedEntities own;
  if (!changed) return own.Run([&] { return ENTITY_SetAttributes(attributes, entity, &own); });
  MAIN_ChangedEntities& journal = *changed;
  ads_name next;
  while (acdbEntNext(entity, next) == RTNORM) {
    entity[0] = next[0];
    entity[1] = next[1];
    const MAIN_OwnedResbuf data(acdbEntGet(entity));
    if (!data.head) {
      acutPrintf(L"\nError using ads_entget");
      break;
    }
    const resbuf* type = FindGroup(data.head, 0);
    if (!type || !type->resval.rstring || std::wcscmp(type->resval.rstring, L"ATTRIB") != 0) break;
    const resbuf* tag = FindGroup(data.head, 2);
    const std::wstring* value = nullptr;
    if (tag && tag->resval.rstring)
      for (const auto& pair : attributes)
        if (pair.first == tag->resval.rstring) value = &pair.second;
    resbuf* text = FindGroup(data.head, 1);
    if (value && text) {
      journal.Keep(data.head);
      ACHAR* copy = MAIN_Allocated(acutNewString(value->c_str()));
      acutDelString(text->resval.rstring);
      text->resval.rstring = copy;
    }
    acdbEntMod(data.head);
    acdbEntUpd(entity);
  }
  return 0;
}

int ENTITY_TextJustification(const ACHAR* code, int* horizontal, int* vertical) {
  static const struct {
    const ACHAR* code;
    int horizontal;
    int vertical;
  } kCodes[] = {{L"R", 2, 0},  {L"BL", 0, 1}, {L"BC", 1, 1}, {L"BR", 2, 1}, {L"ML", 0, 2},
                {L"MC", 1, 2}, {L"MR", 2, 2}, {L"TL", 0, 3}, {L"TC", 1, 3}, {L"TR", 2, 3}};
  for (const auto& c : kCodes)
    if (code && std::wcscmp(code, c.code) == 0) {
      *horizontal = c.horizontal;
      *vertical = c.vertical;
      return RTNORM;
    }
  acutPrintf(L"ERROR: ENTITY_TextJustification, wrong input justification.");
  return RTNORM;
}

int ENTITY_MakeTextStyle(const ACHAR* name) {
  if (resbuf* found = acdbTblSearch(L"STYLE", name, 0)) {
    acutRelRb(found);
    return RTNORM;
  }
  return MakeAndRelease(acutBuildList(RTDXF0, L"STYLE", 100, L"AcDbSymbolTableRecord", 100, L"AcDbTextStyleTableRecord",
                                      2, name, 70, 0, 40, 0.0, 41, 1.0, 50, 0.0, 71, 0, 42, 2.5, 3, L"TXT", 4, L"", 0));
}

int ENTITY_MakeText(const ACHAR* layer, int colour, const ACHAR* style, const ACHAR* justification, const ACHAR* text,
                    const ads_point at, double height, double rotation, const resbuf* xdata, MAIN_MadeEntities* made) {
  int horizontal = 0, vertical = 0;
  ENTITY_TextJustification(justification, &horizontal, &vertical);
  if (ENTITY_MakeTextStyle(style) != RTNORM) return RTERROR;
  return MakeWithXData(acutBuildList(RTDXF0, L"TEXT", 8, layer, 62, colour, 10, at, 40, height, 1, text, 50, rotation,
                                     7, style, 72, horizontal, 11, at, 73, vertical, 0),
                       xdata, made);
}

int ENTITY_IsClosed(const ads_name entity) {
  resbuf* data = acdbEntGet(entity);
  const resbuf* flags = FindGroup(data, 70);
  const int closed = flags && (flags->resval.rint & 1) ? 1 : 0;
  acutRelRb(data);
  return closed;
}

int ENTITY_MakeLine(const ads_point start, const ads_point end, int colour, const ACHAR* layer, const resbuf* xdata,
                    MAIN_MadeEntities* made) {
  return MakeWithXData(acutBuildList(RTDXF0, L"LINE", 8, layer, 62, colour, 10, start, 11, end, 0), xdata, made);
}
