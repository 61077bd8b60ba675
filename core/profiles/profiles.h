#pragma once
// LISP functions of the longitudinal and cross profiles: projecting survey
// points onto a profile axis as LP_POINT inserts, and selecting, erasing and
// renumbering the drawings and markers of cross profiles. Each takes the call's
// argument chain (null when none was given), hands its result to the host and
// answers 0.

#include "simhost/host.h"

int projecteer_punten(struct resbuf* args);
int select_ss_dw(struct resbuf* args);
int del_ss_dw(struct resbuf* args);
int hernummer_dw_profiel(struct resbuf* args);

// One vertex of a profile axis; the nodes are linked newest first.
struct AXIS_NODE {
  double x, y, z;
  double chainage;
  AXIS_NODE* next;
};

// The foot of a point on an axis: the nearest place in plan, its chainage and
// the plan distance from the point (the offset).
struct AXIS_FOOT {
  double x, y;
  double chainage;
  double offset;
};

// Builds the axis nodes of a LISP list of 3D points, each optionally followed by
// its chainage (a real); list brackets and items of other types are passed over.
// The axis ends where the list that `items` opens is closed: items after it (the
// caller's further arguments) are not read. A vertex without a chainage gets the
// chainage of the vertex before it plus the plan distance to it (0 for the first).
// Answers the last vertex given, or null.
AXIS_NODE* MAIN_ReadAxis(const struct resbuf* items);
void MAIN_FreeAxis(AXIS_NODE** head);
// Walks the axis from its last vertex to its first for the nearest vertex or
// perpendicular foot on a segment within 9999 of p; the place met first stays
// among equal distances. Answers false when there is none.
bool MAIN_AxisFoot(const AXIS_NODE* head, const double* p, AXIS_FOOT* foot);
