/*
 * Implements the editor's selection tools, which either rewrite the selected text in place or
 * build a new text into a result string, together with case-insensitive and extended search and
 * replace. Searching uses a Knuth-Morris-Pratt matcher, and line-based tools split on CR LF only,
 * copying a lone CR or LF as text. ReserveText sizes each new result in advance against
 * kMaxTextChars. IsolateSelection maps control positions onto a copy of the text, and
 * TransformSelection dispatches one tool by number and reports allocation failure as kOutOfMemory.
 */
#include "text/text_tools.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "text/char_classes.h"
#include "text/crc32.h"

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

inline bool IsLineEndAt(std::u16string_view t, std::size_t i) {
  return i + 1 < t.size() && t[i] == CR && t[i + 1] == LF;
}

std::uint64_t CountChar(std::u16string_view t, char16_t c) {
  return static_cast<std::uint64_t>(std::count(t.begin(), t.end(), c));
}

inline char16_t FoldAscii(char16_t c) { return ToUpperChar(c); }

// Knuth-Morris-Pratt search, optionally with A-Z and a-z taken as equal: linear in the
// text whatever the pattern.
class Matcher {
public:
  Matcher(std::u16string_view pattern, bool matchCase)
      : pattern_(pattern), matchCase_(matchCase), fail_(pattern.size(), 0) {
    if (!matchCase_)
      for (char16_t& c : pattern_) c = FoldAscii(c);
    // fail_[i] is the length of the longest proper prefix of pattern[0..i] that is also its
    // suffix: "abab" gives 0, 0, 1, 2.
    for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
      while (k > 0 && pattern_[i] != pattern_[k]) k = fail_[k - 1];
      if (pattern_[i] == pattern_[k]) ++k;
      fail_[i] = k;
    }
  }

  // First match at or after `from`, or kNotFound. The pattern must not be empty.
  std::size_t Find(std::u16string_view text, std::size_t from) const {
    const std::size_t m = pattern_.size();
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
      const char16_t c = matchCase_ ? text[i] : FoldAscii(text[i]);
      while (k > 0 && c != pattern_[k]) k = fail_[k - 1];
      if (c == pattern_[k] && ++k == m) return i + 1 - m;
    }
    return kNotFound;
  }

private:
  std::u16string pattern_;
  bool matchCase_;
  std::vector<std::size_t> fail_;
};

bool IsSentenceEnd(char16_t c) { return c == u'.' || c == u'?' || c == u'!'; }

// Title and sentence case: a separator sets "capitalize next"; while it is set the
// first word character becomes upper case, afterwards characters become lower case.
template <typename IsSeparator>
void CapitalizeAfter(std::u16string& text, bool includeUnderscore, IsSeparator isSeparator) {
  // Starting true capitalizes the first word character of the text.
  bool capitalize = true;
  for (char16_t& c : text) {
    if (isSeparator(c)) {
      capitalize = true;
    } else if (capitalize) {
      // Characters that are not word characters, such as the blank after a '.', leave the flag
      // set: sentence case turns "hello. WORLD" into "Hello. World".
      if (IsWordChar(c, includeUnderscore)) {
        c = ToUpperChar(c);
        capitalize = false;
      }
    } else {
      c = ToLowerChar(c);
    }
  }
}

// Removes, at the start of the text and after each CR LF, the first character of the
// line when `drop` accepts it.
template <typename Drop>
void DropFirstOfEachLine(std::u16string& text, Drop drop) {
  // Compacts in place; out never passes i, so text[i - 1] still holds its original character when
  // lineStart is computed.
  std::size_t out = 0;
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // At most one character per line is dropped, since lineStart is cleared once it is used.
    if (lineStart && drop(c)) {
      lineStart = false;
      continue;
    }
    lineStart = c == LF && i > 0 && text[i - 1] == CR;
    text[out++] = c;
  }
  text.resize(out);
}

} // namespace

bool ReserveText(std::u16string& out, std::uint64_t size) {
  out.clear();
  // out is cleared first, so on false the caller gets an empty result.
  if (size > kMaxTextChars) return false;
  try {
    out.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// --- Search and replace -------------------------------------------------------------

std::size_t FindNoCase(std::u16string_view text, std::u16string_view pattern) {
  // An empty text gives kNotFound even for an empty pattern, which otherwise matches at 0 and
  // never reaches Matcher.
  if (text.empty()) return kNotFound;
  if (pattern.empty()) return 0;
  return Matcher(pattern, false).Find(text, 0);
}

std::uint64_t ReplacedLength(std::u16string_view text, std::u16string_view find, std::u16string_view replacement,
                             bool matchCase) {
  if (find.empty()) return text.size();
  const Matcher matcher(find, matchCase);
  std::int64_t count = 0;
  // Matches are counted without overlap, resuming after each one exactly as ReplaceAll does: "aaa"
  // with find "aa" and replacement "b" has one match, so 3 + (1 - 2) = 2, the length of "ba".
  for (std::size_t at = matcher.Find(text, 0); at != kNotFound; at = matcher.Find(text, at + find.size())) ++count;
  const std::int64_t delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(find.size());
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(text.size()) + delta * count);
}

void ReplaceAll(std::u16string_view text, std::u16string& output, std::u16string_view find,
                std::u16string_view replacement, bool matchCase) {
  if (find.empty()) {
    output.append(text);
    return;
  }
  const Matcher matcher(find, matchCase);
  std::size_t from = 0;
  for (std::size_t at = matcher.Find(text, 0); at != kNotFound; at = matcher.Find(text, from)) {
    // Appends to output without clearing it; the caller decides what output holds beforehand.
    output.append(text.substr(from, at - from));
    output.append(replacement);
    from = at + find.size();
  }
  output.append(text.substr(from));
}

// --- In-place tools -----------------------------------------------------------------

void InvertCase(std::u16string& text) {
  // Characters that are not lower case go through ToLowerChar, so upper case becomes lower.
  for (char16_t& c : text) c = IsLowerChar(c) ? ToUpperChar(c) : ToLowerChar(c);
}

void UpperCase(std::u16string& text) {
  for (char16_t& c : text) c = ToUpperChar(c);
}

void LowerCase(std::u16string& text) {
  for (char16_t& c : text) c = ToLowerChar(c);
}

void TitleCase(std::u16string& text, bool includeUnderscore) { CapitalizeAfter(text, includeUnderscore, IsWhiteChar); }

void SentenceCase(std::u16string& text, bool includeUnderscore) {
  CapitalizeAfter(text, includeUnderscore, IsSentenceEnd);
}

// Removes every CR, also one not followed by LF.
void RemoveCarriageReturns(std::u16string& text) { text.erase(std::remove(text.begin(), text.end(), CR), text.end()); }

void CollapseSoftBreaks(std::u16string& text) {
  std::size_t out = 0;
  bool keptCr = false;
  for (const char16_t c : text) {
    // Of two CRs in a row, the second is dropped, so the soft-break mark CR CR LF becomes CR LF;
    // the flag resets, so a third CR is kept again.
    if (c == CR && keptCr) {
      keptCr = false;
      continue;
    }
    keptCr = c == CR;
    text[out++] = c;
  }
  text.resize(out);
}

void UnindentLines(std::u16string& text) {
  // Only one white character per line is removed, such as one tab or one space; CR and LF are
  // never taken as indentation.
  DropFirstOfEachLine(text, [](char16_t c) { return c != CR && c != LF && IsWhiteChar(c); });
}

void UnquoteLines(std::u16string& text) {
  // The quote character is whatever the first character that is not CR or LF is; it is then
  // dropped where it starts a line.
  const auto q = std::find_if(text.begin(), text.end(), [](char16_t c) { return c != CR && c != LF; });
  if (q == text.end()) return;
  const char16_t quote = *q;
  DropFirstOfEachLine(text, [quote](char16_t c) { return c == quote; });
}

void ReverseText(std::u16string& text) {
  // Pairs that must keep their order (CR LF, and a surrogate pair) are swapped first,
  // so that the reversal of the whole turns them back.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char16_t a = text[i], b = text[i + 1];
    if ((a == CR && b == LF) || (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF)) {
      std::swap(text[i], text[i + 1]);
      ++i;
    }
  }
  std::reverse(text.begin(), text.end());
}

void TranslateChars(std::u16string& text, std::u16string_view find, std::u16string_view replace) {
  std::vector<char16_t> table(65536);
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = static_cast<char16_t>(c);
  // A later duplicate in find overrides an earlier one; a find character without a replacement
  // maps to 0.
  for (std::size_t i = 0; i < find.size(); ++i) table[find[i]] = i < replace.size() ? replace[i] : u'\0';
  std::size_t out = 0;
  for (const char16_t c : text)
    if (const char16_t t = table[c]) text[out++] = t;
  text.resize(out);
}

// --- Tools with a new text ------------------------------------------------------------

bool ConvertFromUnix(std::u16string_view text, std::u16string& result) {
  // Twice the length covers a text made entirely of LFs. Every LF gets a CR, so an existing CR LF
  // becomes CR CR LF.
  if (!ReserveText(result, 2 * static_cast<std::uint64_t>(text.size()))) return false;
  for (const char16_t c : text) {
    if (c == LF) result.push_back(CR);
    result.push_back(c);
  }
  return true;
}

bool EncloseSelection(std::u16string_view text, std::u16string_view clipboard, std::u16string& result) {
  if (!ReserveText(result, static_cast<std::uint64_t>(clipboard.size()) + text.size())) return false;
  // The clipboard is split at its first tab and the selection goes in its place: "(\t)" around "x"
  // gives "(x)". Without a tab the selection follows the clipboard.
  const std::size_t tab = clipboard.find(u'\t');
  if (tab == std::u16string_view::npos) {
    result.append(clipboard).append(text);
  } else {
    result.append(clipboard.substr(0, tab)).append(text).append(clipboard.substr(tab + 1));
  }
  return true;
}

bool PrefixLines(std::u16string_view text, std::u16string_view prefix, std::u16string& result) {
  // Counting every LF, not only those after CR, gives an upper bound on the size.
  const std::uint64_t size = prefix.size() * (CountChar(text, LF) + 1) + text.size();
  if (!ReserveText(result, size)) return false;
  result.append(prefix);
  for (std::size_t i = 0; i < text.size(); ++i) {
    result.push_back(text[i]);
    // "a\r\nb" with prefix "> " becomes "> a\r\n> b".
    if (text[i] == LF && i > 0 && text[i - 1] == CR) result.append(prefix);
  }
  return true;
}

bool CloseLines(std::u16string_view text, std::u16string_view closer, bool nonEmptyOnly, std::u16string& result) {
  const std::uint64_t size = closer.size() * (CountChar(text, LF) + 1) + text.size();
  if (!ReserveText(result, size)) return false;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLineEndAt(text, i)) {
      // With nonEmptyOnly, a line of zero characters before its CR LF gets no closer.
      if (!nonEmptyOnly || i > lineStart) result.append(closer);
      result.append(u"\r\n");
      lineStart = ++i + 1;
    } else {
      result.push_back(text[i]);
    }
  }
  // The last line always gets the closer, also when it is empty.
  result.append(closer);
  return true;
}

bool UniqueLines(std::u16string_view text, std::u16string& result) {
  if (!ReserveText(result, text.size())) return false;
  try {
    BuildCrcTable();
    // Kept lines; lines of one CRC are chained from the first kept one.
    struct Kept {
      std::u16string_view line;
      std::size_t next;
    };
    std::vector<Kept> kept;
    std::unordered_map<std::uint32_t, std::size_t> byCrc;
    auto keep = [&](std::u16string_view line) {
      const std::uint32_t crc = Crc32(line);
      // Lines are grouped by CRC, and within a group each line is compared in full, so two
      // different lines with the same CRC are both kept.
      auto [it, fresh] = byCrc.try_emplace(crc, kept.size());
      if (!fresh) {
        std::size_t k = it->second;
        for (;;) {
          if (kept[k].line == line) return false;
          if (kept[k].next == kNotFound) break;
          k = kept[k].next;
        }
        kept[k].next = kept.size();
      }
      kept.push_back({line, kNotFound});
      return true;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!IsLineEndAt(text, i)) continue;
      const std::u16string_view line = text.substr(start, i - start);
      // Only the first occurrence of each line is kept, with its CR LF. If the last line is a
      // duplicate, the output ends with the CR LF of the previous kept line.
      if (keep(line)) result.append(line).append(u"\r\n");
      start = ++i + 1;
    }
    const std::u16string_view last = text.substr(start);
    if (keep(last)) result.append(last);
  } catch (const std::bad_alloc&) {
    result.clear();
    return false;
  }
  return true;
}

bool ReverseLines(std::u16string_view text, std::u16string& result) {
  if (!ReserveText(result, text.size())) return false;
  // Walk the lines from the last to the first: each ends where the CR LF before the
  // previous one begins.
  std::size_t end = text.size();
  for (std::size_t i = text.size(); i >= 2; --i) {
    if (!IsLineEndAt(text, i - 2)) continue;
    // "a\r\nb" becomes "b\r\na": the line after each CR LF is appended, then the end moves to that
    // CR.
    result.append(text.substr(i, end - i)).append(u"\r\n");
    end = i - 2;
    // The character just before a CR cannot start another CR LF, so one extra position is skipped.
    --i;
  }
  result.append(text.substr(0, end));
  return true;
}

std::size_t FindLineStart(std::u16string_view text, std::int64_t n) {
  std::size_t i = 0;
  // Counts CR LF pairs until n reach zero; a negative n never does, and gives kNotFound.
  while (n != 0 && i < text.size()) {
    if (text[i] == LF && i > 0 && text[i - 1] == CR) --n;
    ++i;
  }
  return (n == 0 && i < text.size()) ? i : kNotFound;
}

// --- The frame ------------------------------------------------------------------------

SelectionSpan IsolateSelection(std::u16string_view copy, std::size_t selStart, std::size_t selEnd, int op,
                               bool keepTrailingLineEnd) {
  // Swapping makes a backwards selection work the same as a forwards one.
  if (selStart > selEnd) std::swap(selStart, selEnd);
  SelectionSpan span;
  if (op == kToolCommitWordWrap) {
    // The control's positions skip the marks; a mark where the selection begins is
    // taken into it, one where it ends is not.
    auto isMark = [&](std::size_t j) {
      return j + 2 < copy.size() && copy[j] == CR && copy[j + 1] == CR && copy[j + 2] == LF;
    };
    std::size_t j = 0, k = 0;
    auto walkTo = [&](std::size_t target) {
      // j moves through the copy and k through control positions; a mark advances j by three and k
      // by none.
      while (k < target && j < copy.size()) {
        if (isMark(j)) {
          j += 3;
        } else {
          ++j;
          ++k;
        }
      }
    };
    walkTo(selStart);
    span.copyStart = j;
    span.editStart = k;
    walkTo(selEnd);
    span.copyEnd = j;
    span.editEnd = k;
    return span;
  }
  // Positions beyond the copy are clamped to its end.
  span.copyStart = span.editStart = std::min(selStart, copy.size());
  span.copyEnd = span.editEnd = std::min(selEnd, copy.size());
  // A selection ending in CR LF loses it unless asked to keep it, so "a\r\nb\r\n" is processed as
  // "a\r\nb" and cutLineEnd records the cut.
  if (!keepTrailingLineEnd && span.copyEnd - span.copyStart >= 2 && IsLineEndAt(copy, span.copyEnd - 2)) {
    span.copyEnd -= 2;
    span.editEnd -= 2;
    span.cutLineEnd = true;
  }
  return span;
}

const char16_t* TransformSelection(int op, std::u16string& selection, const ToolInput& input, std::u16string& result,
                                   bool& replaced) {
  static const TextToolOptions kDefaults;
  // Without options, the default-constructed TextToolOptions are used.
  const TextToolOptions& o = input.options ? *input.options : kDefaults;
  replaced = false;
  bool ok = true;
  try {
    switch (op) {
    case kToolInvertCase: InvertCase(selection); break;
    case kToolUpperCase: UpperCase(selection); break;
    case kToolLowerCase: LowerCase(selection); break;
    case kToolTitleCase: TitleCase(selection, o.includeUnderscore); break;
    case kToolSentenceCase: SentenceCase(selection, o.includeUnderscore); break;
    case kToolToUnix: RemoveCarriageReturns(selection); break;
    case kToolUnindent: UnindentLines(selection); break;
    case kToolUnquote: UnquoteLines(selection); break;
    case kToolReverseText: ReverseText(selection); break;
    case kToolCommitWordWrap: CollapseSoftBreaks(selection); break;
    case kToolTranslate:
      if (input.argument == 0) {
        std::u16string replace = o.translateReplace;
        if (replace.size() < o.translateFind.size()) replace.resize(o.translateFind.size(), u'\0');
        TranslateChars(selection, o.translateFind, replace);
      } else if (input.argument == 1) {
        // LF maps to a blank and CR to 0, which is removed, so each CR LF becomes a single blank.
        TranslateChars(selection, u"\n\r", u" ");
      } else {
        // An unknown argument or op returns nullptr with replaced still false, distinguishable
        // from success only by that flag.
        return nullptr;
      }
      break;
    case kToolFromUnix: ok = ConvertFromUnix(selection, result); break;
    case kToolEnclose:
      if (!input.clipboard) return nullptr;
      ok = EncloseSelection(selection, *input.clipboard, result);
      break;
    case kToolPrefixLines:
      // An explicit prefix takes precedence over the quote text of the options.
      ok = PrefixLines(selection, input.prefix ? std::u16string_view(input.prefix) : o.quoteText, result);
      break;
    case kToolCloseLines: ok = CloseLines(selection, o.closeLinesText, o.closeNonEmptyOnly, result); break;
    case kToolUniqueLines: ok = UniqueLines(selection, result); break;
    case kToolReverseLines: ok = ReverseLines(selection, result); break;
    case kToolExtendedReplace:
      // The exact length of the result is computed first, so ReplaceAll appends into reserved
      // memory.
      ok = ReserveText(result, ReplacedLength(selection, o.replaceFind, o.replaceWith, o.replaceMatchCase));
      if (ok) ReplaceAll(selection, result, o.replaceFind, o.replaceWith, o.replaceMatchCase);
      break;
    default: return nullptr;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    result.clear();
    return kOutOfMemory;
  }
  // These tools built their output in result; the in-place tools changed selection, which is moved
  // into result here.
  switch (op) {
  case kToolFromUnix:
  case kToolEnclose:
  case kToolPrefixLines:
  case kToolCloseLines:
  case kToolUniqueLines:
  case kToolReverseLines:
  case kToolExtendedReplace: break;
  default: result = std::move(selection);
  }
  replaced = true;
  return nullptr;
}
