#pragma once
// An index of the plan boxes of a drawing's main entities, so that a window or
// fence selection tests only the entities that can meet it.
//
// Each box holds everything of an entity that the plan tests of plan.h can
// touch: its outline's extent widened by those tests' own tolerances (see
// outlineReach). An entity whose box is not finite or too large to keep is held
// apart and tested by every query. Boxes are floats rounded outwards, kept in
// packed trees of geometric sizes (a small unsorted buffer, then trees of 512,
// 1024, 2048 ... entries), so that adding an entity costs a logarithmic share
// of rebuilds. Changes are noted as they happen and applied at the next query;
// the index is built at the first query of a drawing, so drawings that are
// never searched this way pay nothing but the notes. A change is never lost:
// an index that cannot note or apply it is dropped and built again.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace simhost {
struct Drawing;
}

namespace simhost::db {

struct Entity;

class SpatialIndex {
public:
  SpatialIndex();
  ~SpatialIndex();
  SpatialIndex(const SpatialIndex&) = delete;
  SpatialIndex& operator=(const SpatialIndex&) = delete;

  // `e` (a main entity of `d`'s list) was appended, or its outline, or whether
  // it is erased, may have changed. Never fails: when the note cannot be kept,
  // the index is dropped and built afresh at the next query.
  void touched(Drawing& d, Entity& e) noexcept;
  // The drawing's entity list was emptied.
  void clear() noexcept;

  // The positions in `d`'s entity list of every entity whose outline may meet
  // the window from `lo` to `hi` (lo <= hi), or one of the fence's segments:
  // ascending, each once. False when the query itself lies beyond what the index
  // can answer (coordinates not finite or huge): the caller walks every entity.
  bool window(Drawing& d, const double lo[2], const double hi[2], std::vector<uint32_t>& out);
  bool fence(Drawing& d, const std::vector<double>& xy, std::vector<uint32_t>& out);

  // Bytes held now (boxes, trees, lists), and the entities that have a box.
  size_t bytes() const;
  size_t boxes() const;

  struct Box {
    float x0, y0, x1, y1;
  };
  struct Entry {
    Box box;
    uint32_t pos; // in the drawing's entity list; kDead once the entity changed
  };
  struct Node {
    Box box;
    uint32_t first; // first child in the row below (the entries for the lowest row)
  };
  // Entries in tree order with the rows of nodes above them, lowest row first.
  struct Level {
    std::vector<Entry> entries;
    std::vector<Node> nodes;
    std::vector<uint32_t> rowStart; // where each row begins in `nodes`; one more at the end
    size_t dead = 0;
  };

private:
  // Applies the notes; an index that cannot take them all is dropped.
  void ready(Drawing& d);
  void build(Drawing& d);
  void update(Drawing& d);
  void add(Drawing& d, Entity& e);
  void kill(Entity& e);
  void flush(Drawing& d);
  void compact(Drawing& d);
  void settle(Drawing& d, size_t level);
  template <class Hit>
  void search(Drawing& d, Hit hit, std::vector<uint32_t>& out);

  bool built_ = false;
  std::vector<Level> levels_; // [0] the unsorted buffer; [k] a tree of up to 512 << (k - 1) entries
  size_t live_ = 0, dead_ = 0;
  std::vector<uint32_t> everywhere_; // entities without a usable box (stale ones dropped lazily)
  size_t everywhereDead_ = 0;
  std::vector<uint32_t> pending_; // positions changed since the last query
};

} // namespace simhost::db
