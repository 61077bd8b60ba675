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

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "simhost/host.h"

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
// or its xdata (a polyline whose xdata was refused stays in the drawing).
int ENTITY_WriteLwPolyline(SVK_ENTITY& vertices, double elevation, int colour, const ACHAR* layer, int closed,
                           const struct resbuf* xdata);

// Writes the list as a 3D POLYLINE with one VERTEX per entry and its SEQEND.
// An empty list shows the alert "Error in SVK_ENTITY: empty vertex list" and
// gives RTERROR. A refused header sends no vertices; a refused vertex or SEQEND
// ends the write and asks the host to drop the unfinished polyline (a null list
// to acdbEntMake). Either way the list is emptied and the answer is RTERROR;
// RTNORM when every part went in.
int ENTITY_Write3dPolyline(SVK_ENTITY& vertices, int colour, const ACHAR* layer);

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
};

// The entities one call makes, for work that must be whole or not at all (a
// surface written in place of another): RecordLast() keeps the name of the
// entity made last, TakeBack() erases every one kept. The same happens when the
// owner's scope is left by an exception, so no half-written result stays.
class MAIN_MadeEntities {
public:
  // Room for `expected` names, so that keeping a name allocates nothing.
  explicit MAIN_MadeEntities(size_t expected);
  ~MAIN_MadeEntities();
  MAIN_MadeEntities(const MAIN_MadeEntities&) = delete;
  MAIN_MadeEntities& operator=(const MAIN_MadeEntities&) = delete;
  // Keeps the entity made last; false when the host cannot name it.
  bool RecordLast();
  void TakeBack();

private:
  std::vector<std::array<int64_t, 2>> names_;
  int exceptions_;
};

// A POINT on layer "0" with xdata SARVIK_NR (number) and SARVIK_FEAT (feature
// code); mode 1 makes it colour 6 with VORTA_POINT "PREVIOUS_COLOR" 256 as well,
// any other mode colour 256. RTNORM, or RTERROR when the host refused it.
int ENTITY_MakePoint(const ENTITY_SURVEY_POINT& point, int mode);

// Writes the values of the matching tags into the ATTRIBs that follow the
// insert named by `entity`, which is advanced along the walk. Answers 0.
int ENTITY_SetAttributes(const ENTITY_ATTRIBUTES& attributes, ads_name entity);

// A TEXT at `at` (also its alignment point) in `style`, made first when the
// drawing lacks it. An unknown justification prints its error line and makes
// the text with groups 72 and 73 both 0. RTNORM, or RTERROR when the host
// refused the style, the text or its xdata.
int ENTITY_MakeText(const ACHAR* layer, int colour, const ACHAR* style, const ACHAR* justification, const ACHAR* text,
                    const ads_point at, double height, double rotation, const struct resbuf* xdata);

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
                    const struct resbuf* xdata);
