// Packed items: each item is its code (2 bytes), a byte telling which parts
// follow, and those parts: the short or long (4 bytes), the first and the last
// two numbers of the point or name (8 and 16 bytes), the text (a word of Text).
#include "db/packed.h"
#include <cstring>
#include <new>
#include "db/db.h"
#include "pool.h"

namespace simhost::db {

namespace {

// Bits of each item's third byte. A part is stored only when it is not all zero or empty, so an
// item with only a code takes 3 bytes.
enum Part : uint8_t { kNumber = 1, kFirst = 2, kRest = 4, kText = 8 };

// Sits at the start of each block, and bytes leaves out the header itself. Both fields are 32-bit,
// which is why assign refuses larger lists.
struct Header {
  uint32_t bytes; // of the items, after the header
  uint32_t count;
};

bool zero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t k = 0; k < n; ++k)
    if (b[k]) return false;
  return true;
}

// The 24 bytes from it.p, read as a first 8 and a following 16 whatever the item's kind.
const uint8_t* union0(const Item& it) { return reinterpret_cast<const uint8_t*>(it.p); }

// For example, code 10 with point (1, 2, 0) and i of 0 gets kFirst|kRest and takes 3+8+16 = 27
// bytes.
uint8_t partsOf(const Item& it) {
  uint8_t parts = 0;
  if (it.i != 0) parts |= kNumber;
  if (!zero(union0(it), 8)) parts |= kFirst;
  if (!zero(union0(it) + 8, 16)) parts |= kRest;
  if (!it.s.empty()) parts |= kText;
  return parts;
}

size_t lengthOf(uint8_t parts) {
  return 3 + ((parts & kNumber) ? 4 : 0) + ((parts & kFirst) ? 8 : 0) + ((parts & kRest) ? 16 : 0) +
         ((parts & kText) ? sizeof(void*) : 0);
}

size_t lengthAt(const uint8_t* at) { return lengthOf(at[2]); }

// Lets go of the texts of `count` items from `at`.
void releaseTexts(const uint8_t* at, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const uint8_t parts = at[2];
    if (parts & kText) {
      const void* word;
      // The text word is an item's last field, so it ends where lengthOf says the item ends.
      std::memcpy(&word, at + lengthOf(parts) - sizeof(void*), sizeof word);
      Text::releaseWord(word);
    }
    at += lengthOf(parts);
  }
}

// Holds the texts of `count` items from `at` once more (a copy of them).
void holdTexts(const uint8_t* at, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const uint8_t parts = at[2];
    if (parts & kText) {
      const void* word;
      std::memcpy(&word, at + lengthOf(parts) - sizeof(void*), sizeof word);
      Text::ofWord(word).holdWord(); // one more holder, kept by the copy
    }
    at += lengthOf(parts);
  }
}

// A null block reads as 0 bytes and 0 items, so size() of an empty object is 0.
Header headerOf(const uint8_t* bytes) {
  Header h{0, 0};
  if (bytes) std::memcpy(&h, bytes, sizeof h);
  return h;
}

} // namespace

void PackedItems::assign(const Item* items, size_t count) {
  // Clearing first leaves the object empty, not holding half of the old contents, if sizing or
  // allocation throws.
  clear();
  if (count == 0) return;
  size_t length = 0;
  for (size_t k = 0; k < count; ++k) length += lengthOf(partsOf(items[k]));
  if (length > UINT32_MAX || count > UINT32_MAX) throw std::bad_alloc();
  const size_t total = sizeof(Header) + length;
  // The block is exactly the header plus the items; clear gives it back with the same size, read
  // from the header.
  auto* bytes = static_cast<uint8_t*>(detail::takeSized(total));
  const Header h{static_cast<uint32_t>(length), static_cast<uint32_t>(count)};
  std::memcpy(bytes, &h, sizeof h);
  uint8_t* at = bytes + sizeof h;
  for (size_t k = 0; k < count; ++k) {
    const Item& it = items[k];
    const uint8_t parts = partsOf(it);
    std::memcpy(at, &it.code, 2);
    at[2] = parts;
    at += 3;
    if (parts & kNumber) {
      std::memcpy(at, &it.i, 4);
      at += 4;
    }
    if (parts & kFirst) {
      std::memcpy(at, union0(it), 8);
      at += 8;
    }
    if (parts & kRest) {
      std::memcpy(at, union0(it) + 8, 16);
      at += 16;
    }
    if (parts & kText) {
      // Each packed text takes one hold, which clear releases through releaseTexts.
      const void* word = it.s.holdWord();
      std::memcpy(at, &word, sizeof word);
      at += sizeof word;
    }
  }
  bytes_ = bytes;
}

PackedItems::PackedItems(const Items& items) { assign(items.data(), items.size()); }

// The new block is built before the move, so a throw while packing leaves the old contents in
// place.
PackedItems& PackedItems::operator=(const Items& items) {
  PackedItems packed(items);
  return *this = std::move(packed);
}

PackedItems::PackedItems(const PackedItems& other) {
  if (!other.bytes_) return;
  const Header h = headerOf(other.bytes_);
  const size_t total = sizeof(Header) + h.bytes;
  auto* bytes = static_cast<uint8_t*>(detail::takeSized(total));
  // The bytes are copied as they are, text words included, so each text gets one more hold to
  // match the extra release the copy will make.
  std::memcpy(bytes, other.bytes_, total);
  holdTexts(bytes + sizeof(Header), h.count);
  bytes_ = bytes;
}

PackedItems& PackedItems::operator=(const PackedItems& other) {
  if (this != &other) {
    PackedItems copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PackedItems& PackedItems::operator=(PackedItems&& other) noexcept {
  if (this != &other) {
    // Releases this block before taking the other's; other is left empty.
    clear();
    bytes_ = other.bytes_;
    other.bytes_ = nullptr;
  }
  return *this;
}

PackedItems& PackedItems::operator=(std::initializer_list<Item> items) {
  PackedItems packed;
  packed.assign(items.begin(), items.size());
  return *this = std::move(packed);
}

void PackedItems::clear() {
  if (!bytes_) return;
  const Header h = headerOf(bytes_);
  releaseTexts(bytes_ + sizeof(Header), h.count);
  detail::giveSized(bytes_, sizeof(Header) + h.bytes);
  bytes_ = nullptr;
}

size_t PackedItems::size() const { return headerOf(bytes_).count; }

size_t PackedItems::bytes() const { return bytes_ ? sizeof(Header) + headerOf(bytes_).bytes : 0; }

Items PackedItems::items() const {
  Items out;
  out.reserve(size());
  for (const Item& it : *this) out.push_back(it);
  return out;
}

PackedItems::Iterator PackedItems::begin() const {
  return bytes_ ? Iterator(bytes_ + sizeof(Header), headerOf(bytes_).count) : end();
}

// Only the parts present are written into the Item; the others keep what a new Item holds.
Item PackedItems::Iterator::operator*() const {
  Item it;
  const uint8_t* at = at_;
  std::memcpy(&it.code, at, 2);
  const uint8_t parts = at[2];
  at += 3;
  if (parts & kNumber) {
    std::memcpy(&it.i, at, 4);
    at += 4;
  }
  uint8_t* u = reinterpret_cast<uint8_t*>(it.p);
  if (parts & kFirst) {
    std::memcpy(u, at, 8);
    at += 8;
  }
  if (parts & kRest) {
    std::memcpy(u + 8, at, 16);
    at += 16;
  }
  if (parts & kText) {
    const void* word;
    std::memcpy(&word, at, sizeof word);
    it.s = Text::ofWord(word);
  }
  return it;
}

PackedItems::Iterator& PackedItems::Iterator::operator++() {
  // The parts byte gives the item's length. Iterators compare only by the items left, so one that
  // has taken its last step equals end().
  at_ += lengthAt(at_);
  --left_;
  return *this;
}

// ---- xdata ------------------------------------------------------------------------------

PackedXData& PackedXData::operator=(const std::vector<XApp>& sections) {
  // n counts one 1001 item per section plus that section's items, so reserve allocates once.
  Items flat;
  size_t n = 0;
  for (const XApp& x : sections) n += 1 + x.items.size();
  flat.reserve(n);
  for (const XApp& x : sections) {
    flat.push_back(Item::str(1001, x.app));
    flat.insert(flat.end(), x.items.begin(), x.items.end());
  }
  items_ = flat;
  return *this;
}

std::vector<XApp> PackedXData::sections() const {
  std::vector<XApp> out;
  for (const XApp& x : *this) out.push_back(x);
  return out;
}

// The iterator stands on a section's 1001 item, whose text is the application name. Items are then
// taken up to the next 1001 item or the end.
XApp PackedXData::Iterator::operator*() const {
  XApp x;
  PackedItems::Iterator at = at_;
  x.app = (*at).s;
  for (++at; at != end_; ++at) {
    Item it = *at;
    if (it.code == 1001) break;
    x.items.push_back(std::move(it));
  }
  return x;
}

PackedXData::PackedXData(const std::vector<XApp>& sections) { *this = sections; }

PackedXData::operator std::vector<XApp>() const { return sections(); }

PackedXData::Iterator& PackedXData::Iterator::operator++() {
  // Steps past the current 1001 item to the next one, or to the end.
  for (++at_; at_ != end_; ++at_)
    if ((*at_).code == 1001) break;
  return *this;
}

} // namespace simhost::db
