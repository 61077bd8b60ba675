// The one copy of each distinct text of the drawing database.
#include "db/text.h"
#include <cwchar>
#include <string_view>
#include <vector>

namespace simhost::db {

namespace {

size_t hashOf(std::wstring_view text) { return std::hash<std::wstring_view>()(text); }

} // namespace

// The copies by their text: a table of open addressing, probed in order from a
// text's hash, at most three quarters full, so that a lookup reads one slot or a
// few neighbours (a drawing may hold a million distinct texts). Never destroyed:
// texts held by other static objects are released after it would have been.
struct TextTable {
  struct Slot {
    size_t hash = 0;
    Text::Rep* rep = nullptr; // null: empty
  };
  std::vector<Slot> slots; // a power of two in size, or none
  size_t live = 0;         // copies made and not yet dropped

  size_t mask() const { return slots.size() - 1; }
  Text::Rep* find(std::wstring_view text, size_t hash) const {
    if (slots.empty()) return nullptr;
    for (size_t k = hash & mask(); slots[k].rep; k = (k + 1) & mask())
      if (slots[k].hash == hash && slots[k].rep->text == text) return slots[k].rep;
    return nullptr;
  }
  void place(Text::Rep* rep) {
    size_t k = rep->hash & mask();
    while (slots[k].rep) k = (k + 1) & mask();
    slots[k] = {rep->hash, rep};
  }
  // Room for one copy more; throws std::bad_alloc with nothing changed.
  void reserveOne() {
    if (4 * (live + 1) <= 3 * slots.size()) return;
    resize(slots.empty() ? 64 : 2 * slots.size());
  }
  void resize(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots);
    for (const Slot& s : old)
      if (s.rep) place(s.rep);
  }
  void erase(Text::Rep* rep) {
    size_t k = rep->hash & mask();
    while (slots[k].rep != rep) k = (k + 1) & mask();
    // Moves back each later slot of the run that its probe would no longer reach.
    for (size_t next = (k + 1) & mask(); slots[next].rep; next = (next + 1) & mask()) {
      const size_t home = slots[next].hash & mask();
      const bool between = k <= next ? (k < home && home <= next) : (k < home || home <= next);
      if (between) continue;
      slots[k] = slots[next];
      k = next;
    }
    slots[k] = Slot{};
    --live;
    // A table left mostly empty (a drawing closed) gives its room back.
    if (slots.size() > 64 && 8 * live < slots.size()) {
      try {
        resize(slots.size() / 2);
      } catch (...) { // keeps the larger table
      }
    }
  }
};

namespace {
TextTable& table() {
  static TextTable* t = new TextTable;
  return *t;
}
} // namespace

Text::Text(const wchar_t* text) : rep_(text && *text ? intern(text, std::wcslen(text)) : nullptr) {}

Text::Rep* Text::intern(const wchar_t* text, size_t size) {
  if (size == 0) return nullptr;
  const std::wstring_view view(text, size);
  const size_t hash = hashOf(view);
  TextTable& t = table();
  if (Rep* rep = t.find(view, hash)) {
    ++rep->holders;
    return rep;
  }
  t.reserveOne();
  Rep* rep = new Rep{1, hash, std::wstring(view)};
  t.place(rep);
  ++t.live;
  return rep;
}

void Text::drop(Rep* rep) {
  table().erase(rep);
  delete rep;
}

const std::wstring& Text::none() {
  static const std::wstring* empty = new std::wstring;
  return *empty;
}

size_t Text::distinctTexts() { return table().live; }

} // namespace simhost::db
