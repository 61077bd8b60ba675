// The search of Find, Find Next and Replace: a plain substring search forward from the selection,
// without wrapping around, optionally with A to Z and a to z taken as equal. Pure code over an
// edit target, which the Win32 shell implements on its edit control.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/word_wrap.h"

inline constexpr char16_t kTextNotFound[] = u"Text not found!";
// What a replacement returns when the target did not replace the selection (and said why).
inline constexpr char16_t kNotReplaced[] = u"";

// What the search works on: the text and the selection of an edit window.
class SearchTarget {
public:
  virtual ~SearchTarget() = default;
  // The whole text; false when it cannot be copied.
  virtual bool ReadText(std::u16string& text) = 0;
  virtual void GetSelection(std::size_t& start, std::size_t& end) = 0;
  // Selects the range and scrolls the caret into view.
  virtual void Select(std::size_t start, std::size_t end) = 0;
  // Replaces the selection, undoably; the caret stands after the new text. False when it was not
  // replaced; the target has then told the user why.
  virtual bool ReplaceSelection(std::u16string_view text) = 0;
};

struct FindOptions {
  std::u16string_view find;
  std::u16string_view replacement;
  bool matchCase = false;
};

// The first occurrence of find in text at or after from, or npos; an empty find text is never found.
std::size_t FindForward(std::u16string_view text, std::size_t from, std::u16string_view find, bool matchCase);

// Selects the next occurrence from the selection start (or its end); returns nullptr when found,
// else "Text not found!" or "Out of Memory!".
const char16_t* SearchEditText(SearchTarget& target, const FindOptions& options, bool fromSelectionStart);
// Searches and replaces the occurrence found by the replacement; kNotReplaced when the target did
// not replace it.
const char16_t* ReplaceNextInEdit(SearchTarget& target, const FindOptions& options, bool fromSelectionStart);
// Replace All: the next occurrence from the selection start, then every further one from the end of
// the text just inserted. Returns the message of the first step only.
const char16_t* ReplaceAllInEdit(SearchTarget& target, const FindOptions& options);
// The word-wrap load of the text as Replace All from the position leaves it: every occurrence from
// there on, left to right and not overlapping, replaced (the text is not copied).
zururuv::WrapLoad WrapLoadAfterReplaceAll(std::u16string_view text, std::size_t from, const FindOptions& options);
