#pragma once
// simhost's own interface to the drawing database, for tests, fixtures and the
// simhost program. Not part of the host interface that plug-ins use.

#include <cstdint>
#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost {

struct Drawing;  // one open drawing: entities, blocks, tables, view, handle seed

// ---- drawings ---------------------------------------------------------------
// A new empty drawing: layer "0", linetypes BYBLOCK/BYLAYER/CONTINUOUS, style
// "Standard", application "ACAD", blocks *Model_Space and *Paper_Space.
SIMHOST_API Drawing* newDrawing();
SIMHOST_API void deleteDrawing(Drawing* dwg);
// The drawing that host calls work on. Until setCurrentDrawing is called once,
// the first call creates a default drawing of its own.
SIMHOST_API Drawing* currentDrawing();
SIMHOST_API void setCurrentDrawing(Drawing* dwg);

// Per-drawing values that live in the drawing file.
SIMHOST_API std::wstring drawingClayer(const Drawing* dwg);
SIMHOST_API bool setDrawingClayer(Drawing* dwg, const std::wstring& layer);  // false: no such layer
SIMHOST_API short drawingUserI1(const Drawing* dwg);
SIMHOST_API void setDrawingUserI1(Drawing* dwg, short value);
SIMHOST_API double drawingCreated(const Drawing* dwg);  // Julian date
struct View {
  double center[3] = {0, 0, 0};
  double height = 100.0;
  double width = 0.0;  // 0: derived from the screen aspect
};
SIMHOST_API View drawingView(const Drawing* dwg);
SIMHOST_API void setDrawingView(Drawing* dwg, const View& view);

// ---- inspectors ---------------------------------------------------------------
struct EntityInfo {
  int64_t name = 0;           // ads_name[0]
  std::wstring type;
  std::wstring handle;
  std::wstring layer;
  int color = 256;            // normalised: BYLAYER reads 256
  std::wstring linetype;      // BYLAYER when none was given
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
SIMHOST_API void failEntGetFor(const ads_name ent);  // acdbEntGet answers null for it
SIMHOST_API void refuseEntMake(int count);           // the next `count` acdbEntMake calls
SIMHOST_API void refuseEntMod(int count);            // the next `count` acdbEntMod calls
SIMHOST_API void clearDatabaseFaults();
SIMHOST_API long entUpdCount();

} // namespace simhost
