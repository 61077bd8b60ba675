#pragma once
// Face lists, segment lists, the point stack and polygon vertex arrays of the
// terrain functions, with the plan-geometry routines that read, test, split and
// free them. Every routine is a free function over plain records; nothing keeps
// state except the point stack's head, MAIN_PointStack.
//
// Nodes are allocated one at a time with `new` and freed with `delete` (the
// routines below and their callers must agree on that). A distance "in space"
// is the host's acutDistance over x, y and z; a "plan" distance or test uses x
// and y alone.

#include <cstdint>
#include <vector>

#include "simhost/host.h"

// One triangle of a surface. A is read from group 12 of a 3DFACE, B from 11 and
// C from 10, so a 3DFACE whose corners 10, 11, 12 run clockwise in plan gives a
// facet whose A, B, C run counter-clockwise, the only sense MAIN_PointInFacet
// finds points in.
struct FACET_NODE {
  ads_point A;
  ads_point B;
  ads_point C;
  FACET_NODE* next;

  // A surface holds millions of nodes: `new` and `delete` take them from large
  // blocks of the plug-in's own (see facets.cpp), not one heap allocation each.
  static void* operator new(size_t size);
  static void operator delete(void* node) noexcept;
};

// One breakline segment or edge; lists are built newest first.
struct SEGMENT_NODE {
  ads_point p;
  ads_point q;
  SEGMENT_NODE* next;
};

// One point of a stack; next is the node below it.
struct POINT_NODE {
  double x, y, z;
  POINT_NODE* next;
};

// One vertex of a boundary polygon in a plain array; z is part of the stride only.
struct POLYGON_VERTEX {
  double x, y, z;
};

// The one process-wide point stack (null when empty). The refinement and the
// surface generation each start from an empty stack and leave it empty.
extern POINT_NODE* MAIN_PointStack;

// Large arrays are touched page by page as they fill; on Linux, large pages make
// that far cheaper where the system grants them. Asks for them over the whole
// pages of [data, data + bytes) when that is 2 MB or more (a hint, nothing
// depends on it; elsewhere it does nothing).
void MAIN_AskForLargePages(const void* data, size_t bytes);

// ---- face, segment and point lists -------------------------------------------

// Whether an entity's data list is that of a 3DFACE (its type, group 0, compared
// without regard to case).
bool MAIN_IsFaceData(const struct resbuf* data);

// What a read of faces found in a selection set.
struct MAIN_FACE_READ {
  long entities = 0; // entities in the set
  long faces = 0;    // 3DFACEs read into the list
  // The set's indices of the entities left out (not 3DFACEs), ascending.
  std::vector<int32_t> others;
};

// Builds the face list of the 3DFACEs of a selection set; entities of any other
// type are left out (and left alone). On entry *head holds one node that the
// caller allocated; it receives the set's first 3DFACE and ends up last, so the
// list runs from the set's last 3DFACE to its first. Answers 1, or 0 after
// printing "\nFout opgetreden bij acedSSName", "\nFout opgetreden bij acdbEntGet",
// "\nFout opgetreden bij acedSSLength" or "\nUser break" (polled once per entity
// read); a failed read frees what it allocated and leaves *head designating the
// caller's node alone, as does an exception on its way out (the host's or an
// allocation failure). A set without 3DFACEs sets *head to null and leaves the
// caller's node to the caller, who frees it. A 3DFACE that lacks group 10, 11 or
// 12 gives zero corners for what it lacks. `read`, when given, receives what the
// read found.
int MAIN_ReadFacets(const ads_name ss, FACET_NODE** head, MAIN_FACE_READ* read = nullptr);

// Appends a copy of the facet's corners at the tail. Answers the node after which
// the copy was linked, or null when the list was empty and the copy became its head.
FACET_NODE* MAIN_AppendFacet(FACET_NODE** head, const FACET_NODE* facet);
// Links a copy of the facet's corners in front of the head.
void MAIN_PushFacet(FACET_NODE** head, const FACET_NODE* facet);
// Unlinks and frees the first node whose A, B and C agree exactly in x and y with
// the facet's (heights not compared); the facet may itself be a node of the list.
void MAIN_RemoveFacet(const FACET_NODE* facet, FACET_NODE** head);
// Unlinks and frees the first node whose six coordinates equal the segment's.
void MAIN_RemoveSegment(const SEGMENT_NODE* segment, SEGMENT_NODE** head);
void MAIN_FreeFacets(FACET_NODE** head);
void MAIN_FreeSegments(SEGMENT_NODE** head);
// Pushes a copy of the point on the stack.
void MAIN_PushPoint(POINT_NODE** stack, const ads_point point);
// Unlinks and frees the top node; nothing on an empty stack.
void MAIN_PopPoint(POINT_NODE** stack);
// Pops and frees every node.
void MAIN_FreePoints(POINT_NODE** stack);

// Face nodes taken and not given back, whatever their source.
long MAIN_LiveFacets();
// Test hook of the face pool: from the n-th node taken after the call on
// (n >= 1), taking a node throws std::bad_alloc, as the pool does when the
// system refuses it memory; 0 switches it off.
void MAIN_FailFacetsFrom(long n);

// ---- owners ------------------------------------------------------------------------
// A list that is freed when its owner goes out of scope, also while an exception
// unwinds. Release() hands the list over and leaves the owner empty.
template <class Node, void (*Free)(Node**)>
struct MAIN_OwnedList {
  Node* head = nullptr;

  MAIN_OwnedList() = default;
  explicit MAIN_OwnedList(Node* list) : head(list) {}
  MAIN_OwnedList(const MAIN_OwnedList&) = delete;
  MAIN_OwnedList& operator=(const MAIN_OwnedList&) = delete;
  ~MAIN_OwnedList() { Free(&head); }
  Node* Release() {
    Node* list = head;
    head = nullptr;
    return list;
  }
};
using MAIN_OwnedFacets = MAIN_OwnedList<FACET_NODE, MAIN_FreeFacets>;
using MAIN_OwnedSegments = MAIN_OwnedList<SEGMENT_NODE, MAIN_FreeSegments>;

// Empties MAIN_PointStack when the scope ends, however it ends.
struct MAIN_PointStackGuard {
  MAIN_PointStackGuard() = default;
  MAIN_PointStackGuard(const MAIN_PointStackGuard&) = delete;
  MAIN_PointStackGuard& operator=(const MAIN_PointStackGuard&) = delete;
  ~MAIN_PointStackGuard() { MAIN_FreePoints(&MAIN_PointStack); }
};

// MAIN_ReadFacets with the first node made (and, for an empty set, freed) here:
// answers 1 with the set's faces in `faces` (none for an empty set), or 0 after
// the read's message with `faces` empty.
int MAIN_ReadFacetList(const ads_name ss, MAIN_OwnedFacets& faces, MAIN_FACE_READ* read = nullptr);

// Counts the 3D points of a LISP list from its list-begin item up to its first
// list end (or the end of the chain).
int MAIN_CountPolygonPoints(const struct resbuf* listBegin);
// Copies x and y of every 3D point from the list-begin item up to the first list
// end (or the end of the chain) into consecutive vertices.
void MAIN_ReadPolygon(const struct resbuf* listBegin, POLYGON_VERTEX* vertices);
// Even-odd rule with a ray towards positive x: 1 outside, 0 inside; 1 when n < 1.
int MAIN_PointOutsidePolygon(const POLYGON_VERTEX* vertices, int n, const double* p);

// ---- plan geometry ---------------------------------------------------------------

int MAIN_SamePoint2D(const double* a, const double* b);
double MAIN_SquaredDistance2D(const double* a, const double* b);
double MAIN_Distance2D(const double* a, const double* b);
bool MAIN_WithinTolerance(const ads_point a, const ads_point b, double tolerance);
int MAIN_IsCounterClockwise(const double* p, const double* a, const double* b);
int MAIN_PointInFacet(const double* p, const FACET_NODE* facet, int* flag);
// The turning sense in plan of a facet's corners A, B, C: 1 counter-clockwise,
// the only sense in which MAIN_PointInFacet finds points (a 3DFACE whose corners
// 10, 11, 12 run clockwise); -1 clockwise, a facet no point test finds; 0 when
// a corner's x or y is not finite or the plan cross product (B - A) x (C - A) is
// exactly 0 or not a number (corners on one line in plan): a facet without a
// plan area, which holds no point in either sense.
int MAIN_FacetTurn(const FACET_NODE* facet);
int MAIN_CornerTurn(const double* a, const double* b, const double* c);
// The facets of a list that turn clockwise (MAIN_FacetTurn -1).
long MAIN_CountClockwiseFacets(const FACET_NODE* head);
int MAIN_SideOfLine(const double* p, const double* a, const double* b);
double MAIN_PlaneZ(const double* point, const FACET_NODE* facet);
double MAIN_EdgeZ(const ads_point p1, const ads_point p2, const double* q);
int MAIN_SegmentsIntersect(const ads_point a1, const ads_point a2, const ads_point b1, const ads_point b2, int onBoth,
                           ads_point out);
bool MAIN_PointOnSegment(const ads_point p, const ads_point a, const ads_point b);
double* MAIN_FacetCentroid(double* out, const FACET_NODE* facet);
// Centre (x, y) of the circle through A, B, C in plan. Worked out from the
// corners' offsets to A, so that it stays as exact at survey coordinates as near
// the origin; collinear corners give a centre that is not finite.
double* MAIN_Circumcenter(double* out, const FACET_NODE* facet);
// The same centre less A (x, y): the offset from corner A, before the rounding
// that adding A back brings at large coordinates.
double* MAIN_CircumcenterOffset(double* out, const FACET_NODE* facet);
double MAIN_FacetArea3D(const FACET_NODE* facet);
double MAIN_FacetAreaPlan(const FACET_NODE* facet);
double MAIN_FacetPrismVolume(const FACET_NODE* facet);
