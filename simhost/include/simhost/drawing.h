#pragma once
// simhost's own interface to the drawing database, for tests, fixtures and the
// simhost program. Not part of the host interface that plug-ins use.

#include <cstdint>
#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost {

struct Drawing; // one open drawing: entities, blocks, tables, view, handle seed

// ---- drawings ---------------------------------------------------------------
// Every open drawing (testapi.h: newDrawing, closeDrawing, setCurrentDrawing)
// has one database. A new one holds layer "0", linetypes BYBLOCK, BYLAYER and
// CONTINUOUS, style "Standard", application "ACAD" and the blocks
// *Model_Space and *Paper_Space.
SIMHOST_API Drawing* drawingDatabase(int drawing); // null for an unknown id
SIMHOST_API Drawing* activeDatabase();             // the current drawing's, or null

// ---- inspectors ---------------------------------------------------------------
struct EntityInfo {
  int64_t name = 0; // ads_name[0]
  std::wstring type;
  std::wstring handle;
  std::wstring layer;
  int color = 256;       // normalised: BYLAYER reads 256
  std::wstring linetype; // BYLAYER when none was given
  bool paperSpace = false;
  bool erased = false;
};
// Main entities of the drawing in creation order (erased ones included when asked).
SIMHOST_API std::vector<EntityInfo> entities(const Drawing* dwg, bool includeErased = false);
SIMHOST_API bool entityInfo(const ads_name ent, EntityInfo& info);
// The xdata items of one application (1001 excluded) as a host-owned chain, or null.
SIMHOST_API resbuf* entityXData(const ads_name ent, const std::wstring& app);
// Handle (hex text) to entity name in a drawing; false when none.
SIMHOST_API bool entityByHandle(const Drawing* dwg, const std::wstring& handle, ads_name result);
SIMHOST_API void makeEntityName(int64_t id, ads_name result);

// ---- fixture builders -----------------------------------------------------------
// Any list acdbEntMake accepts, made in `dwg` (which need not be current).
SIMHOST_API int makeEntity(Drawing* dwg, const resbuf* list);
// Moves an entity to paper space (or back).
SIMHOST_API bool setPaperSpace(const ads_name ent, bool paper);
// INSERT + ATTRIBs + SEQEND without a block definition: tags and values in order.
SIMHOST_API int makeInsertWithAttributes(Drawing* dwg, const std::wstring& block, const ads_point at,
                                         const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                                         const std::wstring& layer = L"0");

// ---- fault hooks ------------------------------------------------------------------
// acdbEntGet and acdbEntGetX answer null for it, once `skip` reads of it went through.
SIMHOST_API void failEntGetFor(const ads_name ent, int skip = 0);
SIMHOST_API void refuseEntMake(int count);                // the next `count` acdbEntMake calls
SIMHOST_API void refuseEntMakeAfter(int skip, int count); // lets `skip` calls through first
SIMHOST_API void refuseEntMod(int count);                 // the next `count` acdbEntMod calls
// A host that fails to report work it did: the next `count` erasures (acdbEntDel,
// or the _ERASE command) do their work, then throw std::bad_alloc.
SIMHOST_API void failAfterErasing(int count);
// Memory that runs out and stays short after `count` more changes: every later
// acdbEntMod that needs memory throws std::bad_alloc (one that puts back the
// record a change of the same call replaced needs none).
SIMHOST_API void runOutAfterEntMods(int count);
SIMHOST_API void clearDatabaseFaults();
SIMHOST_API long entUpdCount();

} // namespace simhost
