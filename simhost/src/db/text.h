#pragma once
// Text held by the drawing database: one shared copy of each distinct string.
// A drawing repeats a few texts on millions of entities (types, layers,
// linetypes, subclass markers, application names, surface names): each holder
// keeps a pointer to the one copy, counted, and the copy goes with its last holder.
#include <cstddef>
#include <cstdint>
#include <string>
#include "simhost/export.h"

namespace simhost::db {

class SIMHOST_API Text {
public:
  Text() = default;
  Text(const std::wstring& text) : rep_(intern(text.data(), text.size())) {} // NOLINT: converts as a string does
  Text(const wchar_t* text);                                                 // NOLINT
  Text(const Text& other) : rep_(other.rep_) {
    if (rep_) ++rep_->holders;
  }
  Text(Text&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  Text& operator=(const Text& other) {
    Rep* rep = other.rep_;
    if (rep) ++rep->holders;
    release();
    rep_ = rep;
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      rep_ = other.rep_;
      other.rep_ = nullptr;
    }
    return *this;
  }
  Text& operator=(const std::wstring& text) { return *this = Text(text); }
  Text& operator=(const wchar_t* text) { return *this = Text(text); }
  ~Text() { release(); }

  const std::wstring& str() const { return rep_ ? rep_->text : none(); }
  operator const std::wstring&() const { return str(); } // NOLINT: reads as a string
  const wchar_t* c_str() const { return str().c_str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return !rep_; }
  wchar_t operator[](size_t k) const { return str()[k]; }
  std::wstring::const_iterator begin() const { return str().begin(); }
  std::wstring::const_iterator end() const { return str().end(); }

  // Equal texts share their copy.
  friend bool operator==(const Text& a, const Text& b) { return a.rep_ == b.rep_; }
  friend bool operator==(const Text& a, const std::wstring& b) { return a.str() == b; }
  friend bool operator==(const Text& a, const wchar_t* b) { return a.str() == b; }
  friend std::wstring operator+(const Text& a, const std::wstring& b) { return a.str() + b; }
  friend std::wstring operator+(const std::wstring& a, const Text& b) { return a + b.str(); }
  friend std::wstring operator+(const Text& a, const wchar_t* b) { return a.str() + b; }
  friend std::wstring operator+(const wchar_t* a, const Text& b) { return a + b.str(); }

  // Distinct texts held now (for tests).
  static size_t distinctTexts();

  // For packed storage (packed.h): the copy as an opaque word, held once more
  // (null for the empty text); a word's text (held once more); and letting go
  // of a word held.
  const void* holdWord() const {
    if (rep_) ++rep_->holders;
    return rep_;
  }
  static Text ofWord(const void* word) {
    Text t;
    t.rep_ = static_cast<Rep*>(const_cast<void*>(word));
    if (t.rep_) ++t.rep_->holders;
    return t;
  }
  static void releaseWord(const void* word) {
    Rep* rep = static_cast<Rep*>(const_cast<void*>(word));
    if (rep && --rep->holders == 0) drop(rep);
  }

private:
  friend struct TextTable;
  struct Rep {
    size_t holders;
    size_t hash;
    std::wstring text;
  };
  static Rep* intern(const wchar_t* text, size_t size);
  static void drop(Rep* rep);
  static const std::wstring& none();
  void release() {
    if (rep_ && --rep_->holders == 0) drop(rep_);
    rep_ = nullptr;
  }
  Rep* rep_ = nullptr; // null: the empty text
};

} // namespace simhost::db
