#pragma once
// Vertex lists and the makers that turn them, and plain values, into new
// entities of the open drawing through the host's list interface; and
// MAIN_AppendResbuf, which joins result-buffer chains.
//
// Every maker checks the host's answers: an entity the host refuses gives
// RTERROR. A maker that receives an xdata chain (group -3, then 1001 sections)
// attaches a copy of it to the new entity; the caller keeps and releases its own
// chain. No maker registers an application name: the caller registers first.
//
// A null from the host's list calls is a lack of memory: it throws
// std::bad_alloc, and no entity is left half-made (an unfinished 3D polyline is
// dropped, an entity whose xdata could not be copied is erased).
//
// A writer or maker given a MAIN_MadeEntities keeps there every entity it made,
// so that the caller's call can take all of its work back (see below).

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "entry/barrier.h"
#include "simhost/host.h"

class MAIN_MadeEntities;
class MAIN_ChangedEntities;

// One polyline vertex: position, the bulge of the segment that starts here and
// the length along the polyline from its first vertex.
struct ENTITY_VERTEX {
  double x;
  double y;
  double z;
  double bulge;
  double chainage;
};

// An ordered vertex list in polyline order; size() is its element count.
// The writers consume it: after a write it is empty (the empty-list case aside).
using SVK_ENTITY = std::list<ENTITY_VERTEX>;

// A survey point as ENTITY_MakePoint takes it.
struct ENTITY_SURVEY_POINT {
  std::wstring number;
  double x;
  double y;
  double z;
  std::wstring feature;
};

// Attribute values by tag, in order; the last pair of a tag wins.
using ENTITY_ATTRIBUTES = std::vector<std::pair<std::wstring, std::wstring>>;

// Writes the list as one LWPOLYLINE (straight segments, bulges and chainages not
// written) on `layer` at `elevation`; group 70 is 128 plus `closed` (0 or 1).
// An empty list gives RTERROR at once and is left alone; otherwise the list is
// emptied and the answer is RTNORM, or RTERROR when the host refused the entity
// or its xdata (a polyline whose xdata was refused stays in the drawing, and
// is kept in `made`).
int ENTITY_WriteLwPolyline(SVK_ENTITY& vertices, double elevation, int colour, const ACHAR* layer, int closed,
                           const struct resbuf* xdata, MAIN_MadeEntities* made = nullptr);

// Writes the list as a 3D POLYLINE with one VERTEX per entry and its SEQEND.
// An empty list shows the alert "Error in SVK_ENTITY: empty vertex list" and
// gives RTERROR. A refused header sends no vertices; a refused vertex or SEQEND
// ends the write and asks the host to drop the unfinished polyline (a null list
// to acdbEntMake). Either way the list is emptied and the answer is RTERROR;
// RTNORM when every part went in (the finished polyline kept in `made`).
int ENTITY_Write3dPolyline(SVK_ENTITY& vertices, int colour, const ACHAR* layer, MAIN_MadeEntities* made = nullptr);

// RTNORM when the list (or array) holds at least one vertex; otherwise prints
// "ERROR: empty vector in function ExtendsVertexList." and gives RTERROR.
int ExtendsVertexList(const SVK_ENTITY& vertices);
int ExtendsVertexList(const std::vector<ENTITY_VERTEX>& vertices);

// Links `chain` behind the last item of *head, or makes it the head when *head
// is null. Nothing is copied: the joined chain is released as one.
void MAIN_AppendResbuf(struct resbuf** head, struct resbuf* chain);

// A copy of a result-buffer chain with host-owned strings of its own (null for
// null). When the host answers null for an item or a string, nothing is kept
// and std::bad_alloc is thrown.
struct resbuf* MAIN_CopyResbuf(const struct resbuf* chain);

// The item after one argument of a LISP call's chain: a list argument (RTLB) is
// skipped up to its matching RTLE. Null after the last argument or for null.
const struct resbuf* MAIN_NextArgument(const struct resbuf* rb);

// A result-buffer chain released when its owner goes out of scope, also while
// an exception unwinds. Release() hands the chain over.
struct MAIN_OwnedResbuf {
  struct resbuf* head = nullptr;

  MAIN_OwnedResbuf() = default;
  explicit MAIN_OwnedResbuf(struct resbuf* chain) : head(chain) {}
  MAIN_OwnedResbuf(const MAIN_OwnedResbuf&) = delete;
  MAIN_OwnedResbuf& operator=(const MAIN_OwnedResbuf&) = delete;
  ~MAIN_OwnedResbuf() {
    if (head) acutRelRb(head);
  }
  struct resbuf* Release() {
    struct resbuf* chain = head;
    head = nullptr;
    return chain;
  }
};

// A selection set the call made itself, freed when its owner goes out of scope.
struct MAIN_OwnedSet {
  ads_name name = {0, 0};
  bool held = false;

  MAIN_OwnedSet() = default;
  MAIN_OwnedSet(const MAIN_OwnedSet&) = delete;
  MAIN_OwnedSet& operator=(const MAIN_OwnedSet&) = delete;
  ~MAIN_OwnedSet() { Free(); }
  void Free() {
    if (held) acedSSFree(name);
    held = false;
  }
  // Takes over a set the call made (none when its name is cleared).
  void Adopt(const ads_name set) {
    Free();
    name[0] = set[0];
    name[1] = set[1];
    held = set[0] != 0 || set[1] != 0;
  }
  // Hands the set over to `out` (a cleared name when none is held).
  void Release(ads_name out) {
    out[0] = held ? name[0] : 0;
    out[1] = held ? name[1] : 0;
    held = false;
  }
};

// The entities one call makes or erases, so that a call that cannot finish
// (the host out of memory) leaves the drawing as it found it. RecordLast() keeps
// the entity made last, Keep() one the caller names, Erase() erases an entity and
// keeps it. TakeBack() undoes them newest first: an entity made is erased, an
// entity erased stands again; what it undoes leaves the record, so no entity is
// undone twice. The call's work runs through Run(), which takes back when the
// work ends by an exception, whichever module threw it; a normal exit (a user
// break included) keeps the work.
//
// The record follows what the host did, not what the call asked: an erasure
// that fails may have erased all the same (KeepIfErased looks, without
// allocating), and when that cannot be known the record lets go of everything,
// so that the new entities stay: a drawing never loses both the old entities
// and the new ones; the take-back then answers that it is not complete.
//
// Keeping a name never allocates: there is always room for the next one, and
// the room after it is made once the name is kept (a failure to make it is an
// exception that takes back the entity just kept with the others).
class MAIN_MadeEntities {
public:
  // Room for `expected` names before the first growth.
  explicit MAIN_MadeEntities(size_t expected = 0);
  MAIN_MadeEntities(const MAIN_MadeEntities&) = delete;
  MAIN_MadeEntities& operator=(const MAIN_MadeEntities&) = delete;
  // Keeps the entity made last; false when the host cannot name it. Call it only
  // after the host accepted the entity.
  bool RecordLast();
  // Keeps an entity the call made.
  void Keep(const ads_name entity);
  // Erases an entity that stood before and keeps it; the host's answer. When
  // the host fails by an exception, the entity is kept if it is gone all the
  // same (KeepIfErased).
  int Erase(const ads_name entity);
  // After a host call that may have erased `entity` and then failed: keeps it
  // when it is erased, so that TakeBack restores it; forgets everything (the
  // work stays) when even that cannot be found out. Allocates nothing.
  void KeepIfErased(const ads_name entity);
  // Lets go of every entity kept, undoing nothing.
  void Forget();
  // How many entities are kept: a mark for TakeBack.
  size_t Count() const { return count_; }
  // Undoes, newest first, every entity kept from position `from` on. Answers
  // whether all of the work is undone: false when the host refused to undo an
  // entity, or when the record had to let go of what it could not find out.
  bool TakeBack(size_t from = 0);
  // Runs body() and answers what it answers; when it ends by an exception,
  // takes back every entity kept and lets the exception go on.
  template <class Body>
  decltype(auto) Run(Body&& body) {
    return MAIN_UndoOnThrow(static_cast<Body&&>(body), [this] { return TakeBack(); });
  }

private:
  using Name = std::array<int64_t, 2>;
  // Blocks of names; the last one always has room for one more.
  std::vector<std::vector<Name>> blocks_;
  size_t count_ = 0;
  bool unknown_ = false; // let go of work whose state could not be found out
};

// The entities one call changes (acdbEntMod), so that a call that cannot finish
// hands each one back as it found it. Keep() copies an entity's data list as read,
// before the caller changes it: it allocates, and a failure there leaves that
// entity unchanged. TakeBack() hands the copies back to the host, newest first,
// each leaving the record as it goes back. The call's work runs through Run(),
// which takes back when the work ends by an exception, whichever module threw
// it; a normal exit keeps the changes. The lists must carry the entity's name
// (group -1) and the xdata of the applications the change touches, as
// acdbEntGetX gives them.
class MAIN_ChangedEntities {
public:
  MAIN_ChangedEntities() = default;
  ~MAIN_ChangedEntities();
  MAIN_ChangedEntities(const MAIN_ChangedEntities&) = delete;
  MAIN_ChangedEntities& operator=(const MAIN_ChangedEntities&) = delete;
  void Keep(const struct resbuf* list);
  // Hands every copy back; answers whether the host took each one back.
  bool TakeBack();
  // Runs body() and answers what it answers; when it ends by an exception,
  // hands every entity kept back and lets the exception go on.
  template <class Body>
  decltype(auto) Run(Body&& body) {
    return MAIN_UndoOnThrow(static_cast<Body&&>(body), [this] { return TakeBack(); });
  }

private:
  std::vector<struct resbuf*> kept_;
};

// After a host command list that may have erased the entities it names (an
// ERASE that failed): every one of them the host erased is kept in `made`
// (MAIN_MadeEntities::KeepIfErased), a selection set's members included.
void MAIN_KeepErased(const struct resbuf* command, MAIN_MadeEntities& made);

// A POINT on layer "0" with xdata SARVIK_NR (number) and SARVIK_FEAT (feature
// code); mode 1 makes it colour 6 with VORTA_POINT "PREVIOUS_COLOR" 256 as well,
// any other mode colour 256. RTNORM, or RTERROR when the host refused it.
int ENTITY_MakePoint(const ENTITY_SURVEY_POINT& point, int mode, MAIN_MadeEntities* made = nullptr);

// Writes the values of the matching tags into the ATTRIBs that follow the
// insert named by `entity`, which is advanced along the walk. Answers 0. Each
// attribute is kept in `changed` (or, without one, in a journal of its own)
// before it changes: a lack of memory part way puts the changed ones back.
int ENTITY_SetAttributes(const ENTITY_ATTRIBUTES& attributes, ads_name entity, MAIN_ChangedEntities* changed = nullptr);

// A TEXT at `at` (also its alignment point) in `style`, made first when the
// drawing lacks it. An unknown justification prints its error line and makes
// the text with groups 72 and 73 both 0. RTNORM, or RTERROR when the host
// refused the style, the text or its xdata. A style made here stays (it is a
// table record, not an entity).
int ENTITY_MakeText(const ACHAR* layer, int colour, const ACHAR* style, const ACHAR* justification, const ACHAR* text,
                    const ads_point at, double height, double rotation, const struct resbuf* xdata,
                    MAIN_MadeEntities* made = nullptr);

// Groups 72 and 73 of a justification code ("R", "BL" ... "TR", case-sensitive).
// Any other code prints "ERROR: ENTITY_TextJustification, wrong input
// justification." and leaves both values unset. Answers RTNORM in every case.
int ENTITY_TextJustification(const ACHAR* code, int* horizontal, int* vertical);

// Makes the STYLE record when the drawing lacks it (font "TXT", no fixed height).
// RTNORM, or RTERROR when the host refused the record.
int ENTITY_MakeTextStyle(const ACHAR* name);

// 1 when bit 0 of the entity's group 70 is set, else 0 (also without a group 70
// or when the entity cannot be read).
int ENTITY_IsClosed(const ads_name entity);

// A LINE from `start` to `end`. RTNORM, or RTERROR when the host refused it or its xdata.
int ENTITY_MakeLine(const ads_point start, const ads_point end, int colour, const ACHAR* layer,
                    const struct resbuf* xdata, MAIN_MadeEntities* made = nullptr);
