#pragma once
// The in-memory drawing database: entities as ordered groups, per-application
// xdata, handles, tables and block definitions.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "internal.h"
#include "pool.h"
#include "simhost/drawing.h"

namespace simhost::db {

using detail::ValueKind;

// One group of an entity's data list, owned by the database.
struct Item {
  short code = 0;
  int32_t i = 0;           // short or long
  double p[3] = {0, 0, 0}; // point; p[0] also holds a real
  int64_t n[2] = {0, 0};   // entity name
  std::wstring s;          // string

  static Item str(short code, std::wstring s) {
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
  std::wstring app; // as registered
  Items items;      // 1000.. items, without the 1001
};

struct Entity {
  int64_t id = 0; // session-unique entity name
  Drawing* dwg = nullptr;
  Entity* owner = nullptr; // the main entity of a VERTEX, ATTRIB or SEQEND
  std::wstring type;       // upper case
  uint64_t handle = 0;
  std::wstring layer = L"0";
  int color = 256;
  std::wstring linetype = L"BYLAYER";
  bool paper = false;
  bool erased = false;
  bool raw = false; // a type read from a file and kept as stored
  Items data;       // the type's groups after the head, in reply order
  std::vector<XApp> xdata;
  std::vector<std::unique_ptr<Entity>> subs; // VERTEX/ATTRIB..., then SEQEND
  int64_t blockOwner = 0;                    // non-zero for entities inside a block definition

  // A drawing may hold millions: records come from a pool.
  // Nothing derives from it, so every record has its size.
  static void* operator new(size_t) { return detail::takeBlock<sizeof(Entity)>(); }
  static void operator delete(void* p) noexcept { detail::giveBlock<sizeof(Entity)>(p); }
};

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
  std::vector<Layer> layers;
  std::vector<Linetype> linetypes;
  std::vector<Style> styles;
  std::vector<AppId> appids;
  std::vector<NamedView> views;
  std::vector<std::unique_ptr<Block>> blocks;
  std::unique_ptr<Block> pendingBlock; // BLOCK made, ENDBLK not yet
  db::Pending pending;
  uint64_t handseed = 1;
  std::wstring clayer = L"0";
  // Handles of the table heads, the *ACTIVE viewport, the standard dimension
  // style and the root dictionary, given when the drawing is first saved.
  uint64_t fileHandles[12] = {};
  bool keepHandles = false;                          // loading: entities keep the handles of the file
  std::map<std::wstring, std::wstring> headerExtras; // unknown header values kept for saving

  uint64_t nextHandle() { return handseed++; }
};
} // namespace simhost

namespace simhost::db {

// Case-insensitive helpers (ASCII and Latin letters).
std::wstring upper(const std::wstring& s);
bool sameName(const std::wstring& a, const std::wstring& b);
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
// Forgets the names of a drawing's entities (it is about to go), whatever state
// it was left in.
void releaseNames(Drawing& d);
void destroyEntity(std::unique_ptr<Entity>& e);

// Making and reading entities.
// Makes one item of a list in `d` (entity, piece of a complex entity, table
// record, block bracket). Returns RTNORM or RTERROR; `why` says why.
int makeFromItems(Drawing& d, const Items& items, std::wstring& why);
// Drops the complex entity (POLYLINE or INSERT with attributes) whose pieces are
// still being made, if any; `why` goes to the event log.
void discardPending(Drawing& d, const wchar_t* why);
// Rebuilds the type data of `e` from a full list (head groups, type groups,
// xdata). Used by make and by modification. False with `why` when refused.
bool applyList(Drawing& d, Entity& e, const Items& items, bool making, std::wstring& why);
// The reply list of an entity, with the xdata of the applications matching any
// of `apps` (none: no xdata).
// Gives a new entity (with its sub-entities) handles and names and appends it
// to the drawing, or to the block being defined.
void commitEntity(Drawing& d, std::unique_ptr<Entity> e);
Items entityList(const Entity& e, const std::vector<std::wstring>* apps);
size_t xdataSize(const std::vector<XApp>& xdata);

// Entities in creation order including sub-entities (for DXF and iteration).
bool isComplexHeader(const Entity& e);

// Faults.
struct Faults {
  int64_t entGetFails = 0;
  int entGetSkip = 0; // reads of that entity let through before the failures start
  int refuseMake = 0;
  int makeSkip = 0; // acdbEntMake calls let through before the refusals start
  int refuseMod = 0;
  long entUpd = 0;
};
Faults& faults();

} // namespace simhost::db
