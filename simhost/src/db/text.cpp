// The one copy of each distinct text of the drawing database.
#include "db/text.h"
#include <cwchar>
#include <string_view>
#include <unordered_set>

namespace simhost::db {

namespace {

size_t hashOf(std::wstring_view text) { return std::hash<std::wstring_view>()(text); }

} // namespace

// The copies by their text. Never destroyed: texts held by other static objects
// are released after it would have been.
struct TextTable {
  struct Hash {
    using is_transparent = void;
    size_t operator()(const void* rep) const;
    size_t operator()(std::wstring_view text) const { return hashOf(text); }
  };
  struct Same {
    using is_transparent = void;
    static std::wstring_view view(const void* rep);
    static std::wstring_view view(std::wstring_view text) { return text; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) == view(b);
    }
  };
  std::unordered_set<const void*, Hash, Same> copies;
  size_t live = 0; // copies made and not yet dropped
};

} // namespace simhost::db

namespace simhost::db {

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
  auto& copies = table().copies;
  auto it = copies.find(view);
  if (it != copies.end()) {
    Rep* rep = static_cast<Rep*>(const_cast<void*>(*it));
    ++rep->holders;
    return rep;
  }
  Rep* rep = new Rep{1, hashOf(view), std::wstring(view)};
  try {
    copies.insert(rep);
  } catch (...) {
    delete rep;
    throw;
  }
  ++table().live;
  return rep;
}

void Text::drop(Rep* rep) {
  table().copies.erase(rep);
  --table().live;
  delete rep;
}

const std::wstring& Text::none() {
  static const std::wstring* empty = new std::wstring;
  return *empty;
}

size_t Text::distinctTexts() { return table().live; }

size_t TextTable::Hash::operator()(const void* rep) const { return static_cast<const Text::Rep*>(rep)->hash; }
std::wstring_view TextTable::Same::view(const void* rep) { return static_cast<const Text::Rep*>(rep)->text; }

} // namespace simhost::db
