// select_ss_dw, del_ss_dw and hernummer_dw_profiel: the cross profiles of a
// longitudinal profile, known by the profile name and their number.
#include <climits>
#include <cwchar>
#include <string>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "entry/host_binding.h"
#include "profiles/profiles.h"

namespace {

const ACHAR* const kNoArguments = L"\nGeen argumenten toegekend !";
const ACHAR* const kName = L"\nFOUT : MAIN.ARX : eerste argument : STRING = lp_naam !";
const ACHAR* const kNumber = L"\nFOUT : MAIN.ARX : tweede argument : INT : dp_nummer !";
const ACHAR* const kDrawingApp = L"TIMBRIX_DWARSPROFIEL";
const ACHAR* const kMarkerApp = L"TIMBRIX_DP";
const ACHAR* const kEmpty = L"empty selection set\n";
const ACHAR* const kEntModFailed = L"\nERROR, ads_entmod failed.";

int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return 0;
}

bool IsString(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }
bool IsShort(const resbuf* rb) { return rb && rb->restype == RTSHORT; }

// A selection set of the plug-in's own, freed with the object.
struct OwnSet : MAIN_OwnedSet {
  // Selects the whole drawing through the filter; answers acedSSGet's status.
  int Select(const resbuf* filter) {
    Free();
    const int status = acedSSGet(L"_x", nullptr, nullptr, filter, name);
    held = status == RTNORM;
    return status;
  }
  // Makes an empty set.
  bool Create() {
    Free();
    held = acedSSAdd(nullptr, nullptr, name) == RTNORM;
    return held;
  }
  // The set's length, or 0 when it cannot be read.
  int32_t Length() const {
    int32_t n = 0;
    return held && acedSSLength(name, &n) == RTNORM ? n : 0;
  }
};

// The entity's data lists read one at a time, released with the object.
class EntityData {
public:
  explicit EntityData(resbuf* list) : list_(list) {}
  EntityData(const EntityData&) = delete;
  EntityData& operator=(const EntityData&) = delete;
  ~EntityData() { acutRelRb(list_); }
  resbuf* get() const { return list_; }
  const resbuf* Find(int code) const {
    for (const resbuf* rb = list_; rb && rb->restype != -3; rb = rb->rbnext)
      if (rb->restype == code) return rb;
    return nullptr;
  }
  std::wstring Text(int code) const {
    const resbuf* rb = Find(code);
    return rb && rb->resval.rstring ? rb->resval.rstring : L"";
  }

private:
  resbuf* list_;
};

// The data list of member i of a set with the xdata of apps, its name in ent;
// null after the failing call's message.
resbuf* MemberXData(const ads_name set, int32_t i, resbuf* apps, ads_name ent) {
  if (acedSSName(set, i, ent) != RTNORM) {
    Fail(L"\nError using acedSSName");
    return nullptr;
  }
  resbuf* list = acdbEntGetX(ent, apps);
  if (!list) Fail(L"\nError using acdbEntGetX");
  return list;
}

// A number read as a decimal integer from the start of a text (0 when it does
// not begin with one), kept within +-2^53 so that adding a count cannot overflow.
long long Number(const std::wstring& text) {
  const long long limit = 1LL << 53;
  const long long n = std::wcstoll(text.c_str(), nullptr, 10);
  return n > limit ? limit : n < -limit ? -limit : n;
}

std::wstring Decimal(long long value) { return std::to_wstring(value); }

// Replaces the string of an item by a new one of the needed length.
void SetString(resbuf* item, const std::wstring& text) {
  ACHAR* copy = MAIN_Allocated(acutNewString(text.c_str()));
  acutDelString(item->resval.rstring);
  item->resval.rstring = copy;
}

// The attributes of an insert: the ATTRIBs that follow it in the drawing.
// Answers the name of the n-th (1 for the first), or false when it has fewer.
bool Attribute(const ads_name insert, int n, ads_name result) {
  ads_name at = {insert[0], insert[1]};
  for (int k = 0; k < n; ++k) {
    ads_name next;
    if (acdbEntNext(at, next) != RTNORM) return false;
    EntityData data(acdbEntGet(next));
    if (!data.get() || data.Text(0) != L"ATTRIB") return false;
    at[0] = next[0];
    at[1] = next[1];
  }
  result[0] = at[0];
  result[1] = at[1];
  return true;
}

// The value (group 1) of an insert's n-th attribute; false when it has none.
bool AttributeValue(const ads_name insert, int n, std::wstring* value) {
  ads_name at;
  if (!Attribute(insert, n, at)) return false;
  EntityData data(acdbEntGet(at));
  if (!data.get()) return false;
  *value = data.Text(1);
  return true;
}

// For an insert of DW_POINT or DW_LP of the profile `name`: the number of its
// attribute that holds the cross-profile number (2 or 3); 0 for any other insert.
int NumberAttribute(const ads_name insert, const std::wstring& block, const std::wstring& name) {
  const int n = block == L"DW_POINT" ? 2 : block == L"DW_LP" ? 3 : 0;
  std::wstring first;
  if (!n || !AttributeValue(insert, 1, &first) || first != name) return 0;
  return n;
}

// The selection filters; a null from the host is a lack of memory.
resbuf* InsertFilter() { return MAIN_Allocated(acutBuildList(RTDXF0, L"INSERT", 2, L"DW_POINT,DW_LP", 0)); }
resbuf* XDataFilter(const ACHAR* app) { return MAIN_Allocated(acutBuildList(-3, 1001, app, 0)); }

// The 1070 items of one application's xdata that belong to the profile `name`
// and are at least `from`: each gets `add` when `apply`. Answers how many
// qualify; *overflow is set when a new value would not fit the item.
int RenumberXData(resbuf* list, const std::wstring& name, long from, long add, bool apply, bool* overflow) {
  int changed = 0;
  std::wstring owner;
  bool inXData = false;
  for (resbuf* rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == -3) inXData = true;
    if (!inXData) continue;
    if (rb->restype == 1000 && rb->resval.rstring) owner = rb->resval.rstring;
    if (rb->restype == 1070 && owner == name && rb->resval.rint >= from) {
      const long value = rb->resval.rint + add;
      if (value < SHRT_MIN || value > SHRT_MAX) *overflow = true;
      else if (apply) rb->resval.rint = static_cast<short>(value);
      ++changed;
    }
  }
  return changed;
}

// One pass of hernummer_dw_profiel over the entities with the xdata of `app`;
// marker TEXTs get their new number as text. With `apply` false it changes
// nothing and only looks for new numbers that do not fit (printing nothing).
// Each entity is kept in `changed` before it changes. Answers false when the
// function must end (its message printed).
bool RenumberEntities(const ACHAR* app, bool texts, const std::wstring& name, long from, long add, bool apply,
                      bool* overflow, MAIN_ChangedEntities& changed) {
  OwnSet set;
  if (set.Select(MAIN_OwnedResbuf(XDataFilter(app)).head) != RTNORM) return true;
  const int32_t length = set.Length();
  if (length == 0) {
    if (apply) acutPrintf(L"%ls", kEmpty);
    return true;
  }
  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, app, 0)));
  bool ok = true;
  for (int32_t i = 0; i < length && ok; ++i) {
    ads_name ent;
    EntityData data(MemberXData(set.name, i, apps.head, ent));
    if (!data.get()) {
      ok = false;
      break;
    }
    if (!RenumberXData(data.get(), name, from, add, false, overflow) || !apply) continue;
    changed.Keep(data.get());
    RenumberXData(data.get(), name, from, add, true, overflow);
    if (texts && data.Text(0) == L"TEXT") {
      resbuf* text = const_cast<resbuf*>(data.Find(1));
      if (text) SetString(text, Decimal(Number(text->resval.rstring ? text->resval.rstring : L"") + add));
    }
    if (acdbEntMod(data.get()) != RTNORM) {
      acutPrintf(L"%ls", kEntModFailed);
      ok = false;
    }
  }
  return ok;
}

} // namespace

int select_ss_dw(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  if (!IsString(args)) return Fail(kName);
  if (!IsString(args->rbnext)) return Fail(L"\nFOUT : MAIN.ARX : tweede argument : STRING : dp_nummer !");
  const std::wstring name = args->resval.rstring, number = args->rbnext->resval.rstring;

  OwnSet inserts;
  if (inserts.Select(MAIN_OwnedResbuf(InsertFilter()).head) != RTNORM) return Fail(L"acedSSGet cancelled\n");
  const int32_t length = inserts.Length();
  if (length == 0) return Fail(kEmpty);

  OwnSet result;
  if (!result.Create()) return 0;
  for (int32_t i = 0; i < length; ++i) {
    ads_name ent;
    if (acedSSName(inserts.name, i, ent) != RTNORM) return Fail(L"\nError using acedSSName");
    EntityData data(acdbEntGet(ent));
    if (!data.get()) return Fail(L"\nError using acdbEntGet");
    const int n = NumberAttribute(ent, data.Text(2), name);
    std::wstring value;
    if (n && AttributeValue(ent, n, &value) && value == number) acedSSAdd(ent, result.name, result.name);
  }
  inserts.Free();
  acedRetName(result.name, RTPICKS);
  result.Free();
  return 0;
}

int del_ss_dw(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  if (!IsString(args)) return Fail(kName);
  if (!IsShort(args->rbnext)) return Fail(kNumber);
  const std::wstring name = args->resval.rstring;
  const short number = args->rbnext->resval.rint;

  OwnSet drawing;
  if (drawing.Select(MAIN_OwnedResbuf(XDataFilter(kDrawingApp)).head) != RTNORM) return 0;
  const int32_t length = drawing.Length();
  if (length == 0) return Fail(kEmpty);

  OwnSet matching;
  if (!matching.Create()) return 0;
  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, kDrawingApp, 0)));
  bool marker = false, recorded = false, ok = true;
  ads_point position = {0, 0, 0};
  for (int32_t i = 0; i < length; ++i) {
    ads_name ent;
    EntityData data(MemberXData(drawing.name, i, apps.head, ent));
    if (!data.get()) {
      ok = false;
      break;
    }
    ads_point at = {0, 0, 0};
    if (const resbuf* p = data.Find(10)) at[0] = p->resval.rpoint[0], at[1] = p->resval.rpoint[1];
    std::wstring owner;
    short value = 0;
    bool markerItem = false, inXData = false;
    for (const resbuf* rb = data.get(); rb; rb = rb->rbnext) {
      if (rb->restype == -3) inXData = true;
      if (!inXData) continue;
      if (rb->restype == 1000 && rb->resval.rstring) owner = rb->resval.rstring;
      if (rb->restype == 1070) value = rb->resval.rint;
      if (rb->restype == 1040 || rb->restype == 1071) markerItem = true;
    }
    if (markerItem) marker = true;
    if (owner == name && value == number) {
      acedSSAdd(ent, matching.name, matching.name);
      if (marker) {
        position[0] = at[0], position[1] = at[1];
        recorded = true;
      }
    }
  }
  drawing.Free();
  // Only a recorded position erases, so ERASE never gets an empty set.
  if (ok && recorded) {
    const MAIN_OwnedResbuf erase(
        MAIN_Allocated(acutBuildList(RTSTR, L"_ERASE", RTPICKS, matching.name, RTSTR, L"", 0)));
    HOST_Command(erase.head);
    acedRetPoint(position);
  } else {
    acedRetNil();
  }
  return 0;
}

int hernummer_dw_profiel(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  if (!IsString(args)) return Fail(kName);
  if (!IsShort(args->rbnext)) return Fail(kNumber);
  if (!IsShort(args->rbnext->rbnext)) return Fail(L"\nFOUT : MAIN.ARX : derde argument : INT : aantal_invoegen !");
  const std::wstring name = args->resval.rstring;
  const long from = args->rbnext->resval.rint, add = args->rbnext->rbnext->resval.rint;
  acedRetNil();

  // Every entity renumbered is kept: a call that ends by an exception (the host
  // out of memory) puts them all back. A refused change ends the call with the
  // entities already renumbered left renumbered.
  MAIN_ChangedEntities changed;
  return changed.Run([&] {
    // A number that the xdata cannot hold refuses the whole renumbering before anything changes.
    bool overflow = false;
    if (!RenumberEntities(kDrawingApp, false, name, from, add, false, &overflow, changed) ||
        !RenumberEntities(kMarkerApp, true, name, from, add, false, &overflow, changed))
      return 0;
    if (overflow) return Fail(L"\nFOUT : MAIN.ARX : nieuw dp_nummer past niet in een integer !");

    acutPrintf(L"\nRenumber profile drawings...\n");
    if (!RenumberEntities(kDrawingApp, false, name, from, add, true, &overflow, changed)) return 0;
    acutPrintf(L"\nRenumber profile markers...\n");
    if (!RenumberEntities(kMarkerApp, true, name, from, add, true, &overflow, changed)) return 0;
    acutPrintf(L"\nRenumber profiles ...\n");

    OwnSet inserts;
    if (inserts.Select(MAIN_OwnedResbuf(InsertFilter()).head) != RTNORM) return 0;
    const int32_t length = inserts.Length();
    if (length == 0) return Fail(kEmpty);
    for (int32_t i = 0; i < length; ++i) {
      ads_name ent;
      if (acedSSName(inserts.name, i, ent) != RTNORM) return Fail(L"\nError using acedSSName");
      EntityData data(acdbEntGet(ent));
      if (!data.get()) return Fail(L"\nError using acdbEntGet");
      const int n = NumberAttribute(ent, data.Text(2), name);
      ads_name at;
      if (!n || !Attribute(ent, n, at)) continue;
      EntityData attribute(acdbEntGet(at));
      if (!attribute.get()) return Fail(L"\nError using acdbEntGet");
      resbuf* value = const_cast<resbuf*>(attribute.Find(1));
      if (!value) continue;
      const long long number = Number(value->resval.rstring ? value->resval.rstring : L"");
      if (number < from) continue;
      changed.Keep(attribute.get());
      SetString(value, Decimal(number + add));
      if (acdbEntMod(attribute.get()) != RTNORM) return Fail(kEntModFailed);
    }
    return 0;
  });
}
