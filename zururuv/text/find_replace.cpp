/*
 * Finds text forward from a position and drives an edit target through select-then-replace steps.
 * SearchEditText reads the whole text and selects a match, ReplaceNextInEdit then inserts the
 * replacement, and ReplaceAllInEdit repeats that until a step fails. WrapLoadAfterReplaceAll
 * measures the result of Replace All without building it.
 */
#include "text/find_replace.h"

#include <new>

#include "text/text_tools.h"

std::size_t FindForward(std::u16string_view text, std::size_t from, std::u16string_view find, bool matchCase) {
  if (find.empty() || from > text.size()) return std::u16string_view::npos;
  if (matchCase) return text.find(find, from);
  // The case-blind search runs on the tail, so its offset is shifted back by from.
  const std::size_t at = FindNoCase(text.substr(from), find);
  return at == kNotFound ? std::u16string_view::npos : from + at;
}

const char16_t* SearchEditText(SearchTarget& target, const FindOptions& options, bool fromSelectionStart) {
  std::size_t start = 0, end = 0;
  target.GetSelection(start, end);
  std::u16string text;
  try {
    if (!target.ReadText(text)) return kOutOfMemory;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const std::size_t at = FindForward(text, fromSelectionStart ? start : end, options.find, options.matchCase);
  if (at == std::u16string_view::npos) return kTextNotFound;
  target.Select(at, at + options.find.size());
  return nullptr;
}

const char16_t* ReplaceNextInEdit(SearchTarget& target, const FindOptions& options, bool fromSelectionStart) {
  if (const char16_t* message = SearchEditText(target, options, fromSelectionStart)) return message;
  return target.ReplaceSelection(options.replacement) ? nullptr : kNotReplaced;
}

const char16_t* ReplaceAllInEdit(SearchTarget& target, const FindOptions& options) {
  if (const char16_t* message = ReplaceNextInEdit(target, options, true)) return message;
  // Each later step starts at the selection end, where the caret stands after the inserted text,
  // so a replacement containing the find text is not searched again. The loop stops on the first
  // message, including not found.
  while (ReplaceNextInEdit(target, options, false) == nullptr) {
  }
  return nullptr;
}

zururuv::WrapLoad WrapLoadAfterReplaceAll(std::u16string_view text, std::size_t from, const FindOptions& options) {
  zururuv::WrapLoadCounter counter;
  std::size_t kept = 0; // the text before this position is counted
  for (std::size_t at = FindForward(text, from, options.find, options.matchCase); at != std::u16string_view::npos;
       at = FindForward(text, kept, options.find, options.matchCase)) {
    counter.Add(text.substr(kept, at - kept));
    counter.Add(options.replacement);
    kept = at + options.find.size();
  }
  counter.Add(text.substr(kept));
  return counter.Finish();
}
