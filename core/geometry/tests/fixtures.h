/*
 * Test builders for the face-list routines. Facet fills the A, B and C corners of a zeroed
 * FACET_NODE from three coordinate triples, or from three corner arrays of another facet, so a
 * facet can be rebuilt with its corners reordered. Count walks a list through next. Chain links
 * result buffers onto a chain in the order of the calls and releases the whole chain once, when
 * the builder goes out of scope.
 */
#pragma once
// Small builders for the face-list tests: facets from corner triples and
// hand-made LISP argument chains.
#include <initializer_list>

#include "geometry/facets.h"

namespace geometry_test {

inline FACET_NODE Facet(std::initializer_list<double> a, std::initializer_list<double> b,
                        std::initializer_list<double> c) {
  FACET_NODE f{};
  auto copy = [](double* to, std::initializer_list<double> from) {
    int i = 0;
    // Callers pass three values per corner, x, y, z; a shorter list leaves the rest at zero from
    // f{}.
    for (double v : from) to[i++] = v;
  };
  copy(f.A, a);
  copy(f.B, b);
  copy(f.C, c);
  return f;
}

inline FACET_NODE Facet(const double* a, const double* b, const double* c) {
  return Facet({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]});
}

inline int Count(const FACET_NODE* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

// A result-buffer chain built item by item and released with the builder.
class Chain {
public:
  Chain() = default;
  // Copying is deleted because the destructor releases head_, and two builders would release one
  // chain twice.
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() { acutRelRb(head_); }

  // Begin and End add the list markers, so a LISP list reads as Begin()...End(); each adder
  // returns *this so that calls can be chained.
  Chain& Begin() { return Add(acutNewRb(RTLB)); }
  Chain& End() { return Add(acutNewRb(RTLE)); }
  Chain& Nil() { return Add(acutNewRb(RTNIL)); }
  Chain& Point(double x, double y, double z) {
    resbuf* rb = acutNewRb(RT3DPOINT);
    rb->resval.rpoint[0] = x;
    rb->resval.rpoint[1] = y;
    rb->resval.rpoint[2] = z;
    return Add(rb);
  }
  Chain& Real(double v) {
    resbuf* rb = acutNewRb(RTREAL);
    rb->resval.rreal = v;
    return Add(rb);
  }
  resbuf* Head() const { return head_; }

private:
  Chain& Add(resbuf* rb) {
    *tail_ = rb;
    tail_ = &rb->rbnext;
    return *this;
  }
  resbuf* head_ = nullptr;
  resbuf** tail_ = &head_;
};

} // namespace geometry_test
