// Face lists, segment lists, the point stack and polygon vertex arrays.
#include "geometry/facets.h"

#include "entity/entity.h"
#include "entry/barrier.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

POINT_NODE* MAIN_PointStack = nullptr;

void MAIN_AskForLargePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const size_t page = 4096;
  uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t end = begin + bytes;
  begin = (begin + page - 1) & ~static_cast<uintptr_t>(page - 1);
  if (bytes >= (size_t(1) << 21) && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// ---- face nodes ------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define MAIN_POOLED_FACETS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAIN_POOLED_FACETS 0
#endif
#endif
#ifndef MAIN_POOLED_FACETS
#define MAIN_POOLED_FACETS 1
#endif

#if MAIN_POOLED_FACETS
namespace {

// Face nodes carved from blocks of a few megabytes, freed nodes kept on a list for
// reuse. When the last node is freed every block but one goes back to the system.
// Under the address sanitizer nodes come from the heap instead, so that misuse is
// still caught.
class FacetPool {
public:
  void* Take() {
    if (free_) {
      Free* f = free_;
      free_ = f->next;
      ++live_;
      return f;
    }
    if (left_ == 0) Grow(); // counted only once it succeeded: a failed Grow takes nothing
    void* node = next_;
    next_ += sizeof(FACET_NODE);
    --left_;
    ++live_;
    return node;
  }

  void Give(void* node) {
    Free* f = static_cast<Free*>(node);
    f->next = free_;
    free_ = f;
    if (--live_ == 0) Shrink();
  }

private:
  struct Free {
    Free* next;
  };
  static constexpr size_t kBlock = size_t(4) << 20;

  void Grow() {
    blocks_.reserve(blocks_.size() + 1); // the only step that may throw before the block is kept
    void* block = nullptr;
#if defined(__linux__)
    // Aligned to the large page size, so that the whole block can use large pages.
    if (posix_memalign(&block, size_t(1) << 21, kBlock) != 0) block = nullptr;
#else
    block = std::malloc(kBlock);
#endif
    if (!block) throw std::bad_alloc();
    blocks_.push_back(block);
    MAIN_AskForLargePages(block, kBlock);
    next_ = static_cast<char*>(block);
    left_ = kBlock / sizeof(FACET_NODE);
  }

  void Shrink() {
    if (blocks_.size() <= 1) return;
    for (size_t i = 1; i < blocks_.size(); ++i) std::free(blocks_[i]);
    blocks_.resize(1);
    free_ = nullptr;
    next_ = static_cast<char*>(blocks_[0]);
    left_ = kBlock / sizeof(FACET_NODE);
  }

  Free* free_ = nullptr;
  char* next_ = nullptr;
  size_t left_ = 0;
  long live_ = 0;
  std::vector<void*> blocks_;
};

// Never destroyed: nodes may be freed by the destructors of other static objects.
FacetPool& Facets() {
  static FacetPool* pool = new FacetPool;
  return *pool;
}

void* TakeNode(size_t) { return Facets().Take(); }
void GiveNode(void* node) { Facets().Give(node); }

} // namespace
#else
namespace {
void* TakeNode(size_t size) { return ::operator new(size); }
void GiveNode(void* node) { ::operator delete(node); }
} // namespace
#endif

namespace {
long g_liveFacets = 0;     // nodes taken and not given back
long g_failFacetsFrom = 0; // test hook: 0 off, else the first take that fails
long g_facetsTaken = 0;
} // namespace

void* FACET_NODE::operator new(size_t size) {
  if (g_failFacetsFrom > 0 && ++g_facetsTaken >= g_failFacetsFrom) throw std::bad_alloc();
  void* node = TakeNode(size);
  ++g_liveFacets;
  return node;
}

void FACET_NODE::operator delete(void* node) noexcept {
  if (!node) return;
  GiveNode(node);
  --g_liveFacets;
}

long MAIN_LiveFacets() { return g_liveFacets; }

void MAIN_FailFacetsFrom(long n) {
  g_failFacetsFrom = n;
  g_facetsTaken = 0;
}

namespace {

void CopyPoint(ads_point to, const double* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

FACET_NODE* NewFacetCopy(const FACET_NODE* facet) {
  FACET_NODE* node = new FACET_NODE{};
  CopyPoint(node->A, facet->A);
  CopyPoint(node->B, facet->B);
  CopyPoint(node->C, facet->C);
  node->next = nullptr;
  return node;
}

// Frees the nodes from `from` down to, but not including, `stop`.
void FreeChainUntil(FACET_NODE* from, const FACET_NODE* stop) {
  while (from && from != stop) {
    FACET_NODE* next = from->next;
    delete from;
    from = next;
  }
}

// Copies the corners of a 3DFACE data list: the first of groups 10 to 13 decides;
// 10 gives C, an 11 right after it B, and a 12 right after that A.
void CopyCorners(const resbuf* data, FACET_NODE* node) {
  std::memset(node->A, 0, sizeof node->A);
  std::memset(node->B, 0, sizeof node->B);
  std::memset(node->C, 0, sizeof node->C);
  const resbuf* rb = data;
  while (rb && (rb->restype < 10 || rb->restype > 13)) rb = rb->rbnext;
  if (!rb || rb->restype != 10) return;
  CopyPoint(node->C, rb->resval.rpoint);
  rb = rb->rbnext;
  if (!rb || rb->restype != 11) return;
  CopyPoint(node->B, rb->resval.rpoint);
  rb = rb->rbnext;
  if (!rb || rb->restype != 12) return;
  CopyPoint(node->A, rb->resval.rpoint);
}

} // namespace

bool MAIN_IsFaceData(const resbuf* data) {
  for (const resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype != 0) continue;
    const ACHAR* type = rb->resval.rstring;
    const ACHAR* face = L"3DFACE";
    if (!type) return false;
    for (; *type && *face; ++type, ++face)
      if (std::towupper(static_cast<wint_t>(*type)) != static_cast<wint_t>(*face)) return false;
    return !*type && !*face;
  }
  return false;
}

int MAIN_ReadFacets(const ads_name ss, FACET_NODE** head, MAIN_FACE_READ* read) {
  FACET_NODE* const first = *head;
  FACET_NODE* current = first;
  current->next = nullptr;

  int32_t count = 0;
  if (acedSSLength(ss, &count) != RTNORM) {
    acutPrintf(L"\nFout opgetreden bij acedSSLength");
    return 0;
  }
  if (read) {
    read->entities = count;
    read->faces = 0;
    read->others.clear();
  }
  // Ends a failed read, or one left by an exception: frees every node
  // allocated here, keeps the caller's. A second run finds nothing more to free.
  auto undo = [&] {
    FreeChainUntil(current, first);
    current = first;
    first->next = nullptr;
    *head = first;
  };
  return MAIN_UndoOnThrow(
      [&] {
        auto fail = [&](const ACHAR* message) {
          acutPrintf(L"%ls", message);
          undo();
          return 0;
        };

        for (int32_t i = 0; i < count; ++i) {
          ads_name entity;
          if (acedSSName(ss, i, entity) != RTNORM) return fail(L"\nFout opgetreden bij acedSSName");
          const MAIN_OwnedResbuf data(acdbEntGet(entity)); // released on every way out
          if (!data.head) return fail(L"\nFout opgetreden bij acdbEntGet");
          if (MAIN_IsFaceData(data.head)) {
            CopyCorners(data.head, current);
            FACET_NODE* node = new FACET_NODE{};
            node->next = current;
            current = node;
            if (read) ++read->faces;
          } else if (read) {
            read->others.push_back(i);
          }
          if (acedUsrBrk()) return fail(L"\nUser break");
        }

        *head = current->next;
        if (current != first) delete current;
        return 1;
      },
      undo);
}

int MAIN_ReadFacetList(const ads_name ss, MAIN_OwnedFacets& faces, MAIN_FACE_READ* read) {
  MAIN_FreeFacets(&faces.head);
  FACET_NODE* const first = new FACET_NODE{};
  faces.head = first;
  if (!MAIN_ReadFacets(ss, &faces.head, read)) {
    MAIN_FreeFacets(&faces.head);
    return 0;
  }
  if (!faces.head) delete first; // an empty set
  return 1;
}

FACET_NODE* MAIN_AppendFacet(FACET_NODE** head, const FACET_NODE* facet) {
  FACET_NODE* node = NewFacetCopy(facet);
  if (!*head) {
    *head = node;
    return nullptr;
  }
  FACET_NODE* tail = *head;
  while (tail->next) tail = tail->next;
  tail->next = node;
  return tail;
}

void MAIN_PushFacet(FACET_NODE** head, const FACET_NODE* facet) {
  FACET_NODE* node = NewFacetCopy(facet);
  node->next = *head;
  *head = node;
}

void MAIN_RemoveFacet(const FACET_NODE* facet, FACET_NODE** head) {
  // The facet may be one of the nodes: compare against a copy of its plan corners.
  const double key[6] = {facet->A[0], facet->A[1], facet->B[0], facet->B[1], facet->C[0], facet->C[1]};
  for (FACET_NODE** link = head; *link; link = &(*link)->next) {
    FACET_NODE* node = *link;
    if (node->A[0] == key[0] && node->A[1] == key[1] && node->B[0] == key[2] && node->B[1] == key[3] &&
        node->C[0] == key[4] && node->C[1] == key[5]) {
      *link = node->next;
      delete node;
      return;
    }
  }
}

void MAIN_RemoveSegment(const SEGMENT_NODE* segment, SEGMENT_NODE** head) {
  double key[6];
  std::copy(segment->p, segment->p + 3, key);
  std::copy(segment->q, segment->q + 3, key + 3);
  for (SEGMENT_NODE** link = head; *link; link = &(*link)->next) {
    SEGMENT_NODE* node = *link;
    if (std::equal(node->p, node->p + 3, key) && std::equal(node->q, node->q + 3, key + 3)) {
      *link = node->next;
      delete node;
      return;
    }
  }
}

void MAIN_FreeFacets(FACET_NODE** head) {
  FreeChainUntil(*head, nullptr);
  *head = nullptr;
}

void MAIN_FreeSegments(SEGMENT_NODE** head) {
  while (*head) {
    SEGMENT_NODE* next = (*head)->next;
    delete *head;
    *head = next;
  }
}

void MAIN_PushPoint(POINT_NODE** stack, const ads_point point) {
  *stack = new POINT_NODE{point[0], point[1], point[2], *stack};
}

void MAIN_PopPoint(POINT_NODE** stack) {
  if (!*stack) return;
  POINT_NODE* top = *stack;
  *stack = top->next;
  delete top;
}

void MAIN_FreePoints(POINT_NODE** stack) {
  while (*stack) MAIN_PopPoint(stack);
}

int MAIN_CountPolygonPoints(const resbuf* listBegin) {
  int n = 0;
  for (const resbuf* rb = listBegin ? listBegin->rbnext : nullptr; rb && rb->restype != RTLE; rb = rb->rbnext)
    if (rb->restype == RT3DPOINT) ++n;
  return n;
}

void MAIN_ReadPolygon(const resbuf* listBegin, POLYGON_VERTEX* vertices) {
  int i = 0;
  for (const resbuf* rb = listBegin ? listBegin->rbnext : nullptr; rb && rb->restype != RTLE; rb = rb->rbnext) {
    if (rb->restype != RT3DPOINT) continue;
    vertices[i].x = rb->resval.rpoint[0];
    vertices[i].y = rb->resval.rpoint[1];
    ++i;
  }
}

int MAIN_PointOutsidePolygon(const POLYGON_VERTEX* vertices, int n, const double* p) {
  if (n < 1) return 1;
  int crossings = 0;
  for (int i = 0; i < n; ++i) {
    const POLYGON_VERTEX& v1 = vertices[i];
    const POLYGON_VERTEX& v2 = vertices[i + 1 < n ? i + 1 : 0];
    const double x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
    if (p[1] > std::min(y1, y2) && p[1] <= std::max(y1, y2) && p[0] <= std::max(x1, x2) && y1 != y2) {
      if (x1 == x2 || p[0] <= (x2 - x1) * (p[1] - y1) / (y2 - y1) + x1) ++crossings;
    }
  }
  return crossings % 2 == 0 ? 1 : 0;
}
