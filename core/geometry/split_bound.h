#pragma once
// The one bound on the splits of a breakline segment, shared by the two stages
// that force segments into faces: the refinement of the TIN functions and
// adsfunc's breakline stage.
//
// A segment splits each face that stands when it begins at most once, and the
// pieces it makes touch it only along their edges and at their corners, where a
// crossing within 1e-6 of a corner does not count. Where the doubles at the
// coordinates lie further apart than that 1e-6, a crossing point cannot be placed
// within it of the line and the segment splits its own pieces again, without end.
// So a segment that splits more faces than stood when it began is stopped there:
// its stage ends with its list whole and the caller refuses the call.
#include <cstddef>

class MAIN_SegmentSplits {
public:
  // `standing`: the faces of the list when the segment begins.
  explicit MAIN_SegmentSplits(size_t standing) : most_(standing) {}

  // Counts one split about to be made; false when it is one more than the faces
  // that stood when the segment began (the split is then not to be made).
  bool Allow() { return ++splits_ <= most_; }

private:
  size_t most_;
  size_t splits_ = 0;
};
