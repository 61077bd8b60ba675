#pragma once
// The groups of a stored entity, held packed: each item as its code and only the
// parts it uses (the number of a short, the three numbers of a point, the text),
// in one block of the size they take. A drawing may hold tens of millions of
// entities; as a list of items each would take several times the room.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "db/text.h"

namespace simhost::db {

struct Item;
struct XApp;
using Items = std::vector<Item>;

class SIMHOST_API PackedItems {
public:
  PackedItems() = default;
  explicit PackedItems(const Items& items);
  PackedItems(const PackedItems& other);
  PackedItems(PackedItems&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = nullptr; }
  PackedItems& operator=(const PackedItems& other);
  PackedItems& operator=(PackedItems&& other) noexcept;
  PackedItems& operator=(const Items& items);
  PackedItems& operator=(std::initializer_list<Item> items);
  ~PackedItems() { clear(); }

  Items items() const; // the items, unpacked
  size_t size() const;
  bool empty() const { return size() == 0; }
  void clear();
  // Bytes held (for tests and benchmarks).
  size_t bytes() const;

  // Walks the items in order, each unpacked as it is reached.
  class SIMHOST_API Iterator {
  public:
    Iterator(const uint8_t* at, size_t left) : at_(at), left_(left) {}
    Item operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return left_ != other.left_; }

  private:
    const uint8_t* at_;
    size_t left_; // items from here to the end
  };
  Iterator begin() const;
  Iterator end() const { return Iterator(nullptr, 0); }

private:
  void assign(const Item* items, size_t count);
  uint8_t* bytes_ = nullptr; // a header (size in bytes, item count), then the items; null when empty
};

// An entity's xdata: the sections of its applications, each the application's
// name and its items, packed as one list (each section as a 1001 item with the
// name, then its items).
class SIMHOST_API PackedXData {
public:
  PackedXData() = default;
  PackedXData(const std::vector<XApp>& sections); // NOLINT: as the sections it holds
  PackedXData& operator=(const std::vector<XApp>& sections);
  operator std::vector<XApp>() const; // NOLINT: the sections it holds
  std::vector<XApp> sections() const;
  bool empty() const { return items_.empty(); }
  size_t bytes() const { return items_.bytes(); }
  // The sections as one list, each opened by its 1001 item: read without allocating.
  const PackedItems& packed() const { return items_; }

  // Walks the sections in order.
  class SIMHOST_API Iterator {
  public:
    Iterator(PackedItems::Iterator at, PackedItems::Iterator end) : at_(at), end_(end) {}
    XApp operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

  private:
    PackedItems::Iterator at_, end_;
  };
  Iterator begin() const { return Iterator(items_.begin(), items_.end()); }
  Iterator end() const { return Iterator(items_.end(), items_.end()); }

private:
  PackedItems items_;
};

} // namespace simhost::db
