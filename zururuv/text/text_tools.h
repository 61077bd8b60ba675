// The text tools of the editor over UTF-16 text (one character = one code unit; a line
// ends with CR LF). Pure code: the edit control side lives in the Win32 shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kOutOfMemory[] = u"Out of Memory!";

// Operations of RunTextTool.
enum TextToolOp : int {
  kToolCopyOut = 1,
  kToolCopyToWindow = 2,
  kToolFindLineStart = 3,
  kToolInvertCase = 10,
  kToolUpperCase = 11,
  kToolLowerCase = 12,
  kToolTitleCase = 13,
  kToolSentenceCase = 14,
  kToolFromUnix = 20,
  kToolToUnix = 21,
  kToolEnclose = 30,
  kToolPrefixLines = 31,
  kToolCloseLines = 32,
  kToolUniqueLines = 35,
  kToolUnindent = 36,
  kToolUnquote = 37,
  kToolReverseText = 40,
  kToolReverseLines = 41,
  kToolExtendedReplace = 50,
  kToolTranslate = 51,
  kToolSort = 60,
  kToolCommitWordWrap = 70,
  kToolFilter = 80,
};

// The settings the tools read.
struct TextToolOptions {
  bool includeUnderscore = true;    // incundrsc
  std::u16string quoteText = u"> "; // quotetext
  std::u16string closeLinesText;    // closelnstext
  bool closeNonEmptyOnly = false;   // closelnsnnmpt
  std::u16string translateFind;     // trfind
  std::u16string translateReplace;  // trreplace
  std::u16string replaceFind;       // exrfind
  std::u16string replaceWith;       // exrreplace
  bool replaceMatchCase = false;    // exrmatch
};

// Largest result a tool produces, in characters: the edit control counts in 32-bit ints.
inline constexpr std::uint64_t kMaxTextChars = 0x7FFFFFFE;

// Makes `out` an empty buffer for `size` characters (a count in 64 bits). False when the
// size is beyond kMaxTextChars or the memory cannot be had.
bool ReserveText(std::u16string& out, std::uint64_t size);

// --- Search and replace -------------------------------------------------------------
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
// First position where pattern matches with A-Z and a-z taken as equal; an empty
// pattern matches at 0; an empty text holds nothing (kNotFound).
std::size_t FindNoCase(std::u16string_view text, std::u16string_view pattern);
// Length of the text with every non-overlapping occurrence of find (left to right)
// replaced; the text's length when find is empty.
std::uint64_t ReplacedLength(std::u16string_view text, std::u16string_view find, std::u16string_view replacement,
                             bool matchCase);
// Appends the text with every such occurrence replaced to output (unchanged when find
// is empty).
void ReplaceAll(std::u16string_view text, std::u16string& output, std::u16string_view find,
                std::u16string_view replacement, bool matchCase);

// --- In-place tools -----------------------------------------------------------------
void InvertCase(std::u16string& text);
void UpperCase(std::u16string& text);
void LowerCase(std::u16string& text);
void TitleCase(std::u16string& text, bool includeUnderscore);
void SentenceCase(std::u16string& text, bool includeUnderscore);
void RemoveCarriageReturns(std::u16string& text);
// Drops a CR that directly follows a kept CR: each soft break CR CR LF becomes CR LF.
void CollapseSoftBreaks(std::u16string& text);
// Remove one white-space character (not CR or LF), or one quote character (the text's first
// character other than CR and LF), at the start of every line.
void UnindentLines(std::u16string& text);
void UnquoteLines(std::u16string& text);
// Reverses the characters; a CR LF pair and a surrogate pair keep their order.
void ReverseText(std::u16string& text);
// Maps each character of find to the one at the same place in replace (a missing one
// deletes it; a later duplicate in find wins).
void TranslateChars(std::u16string& text, std::u16string_view find, std::u16string_view replace);

// --- Tools with a new text (each returns false when the result cannot be allocated) --
bool ConvertFromUnix(std::u16string_view text, std::u16string& result);
bool EncloseSelection(std::u16string_view text, std::u16string_view clipboard, std::u16string& result);
bool PrefixLines(std::u16string_view text, std::u16string_view prefix, std::u16string& result);
bool CloseLines(std::u16string_view text, std::u16string_view closer, bool nonEmptyOnly, std::u16string& result);
bool UniqueLines(std::u16string_view text, std::u16string& result);
bool ReverseLines(std::u16string_view text, std::u16string& result);

// Offset of the start of line n (counting CR LF pairs) or kNotFound when no character
// stands there.
std::size_t FindLineStart(std::u16string_view text, std::int64_t n);

// --- The frame of RunTextTool ---------------------------------------------------------
// Where the selection lies in the copy of the edit text and in the edit control.
struct SelectionSpan {
  std::size_t copyStart = 0, copyEnd = 0; // in the copy that was read
  std::size_t editStart = 0, editEnd = 0; // in the edit control
  bool cutLineEnd = false;                // a trailing CR LF was left out
};

// Steps of the frame that pick the selection: order it, map it over soft line-break
// marks (CR CR LF, read for Commit Word Wrap only, absent in the control's own
// positions) and leave out a trailing CR LF unless it is to be kept.
SelectionSpan IsolateSelection(std::u16string_view copy, std::size_t selStart, std::size_t selEnd, int op,
                               bool keepTrailingLineEnd);

// End of the range selected again after the result of resultLength characters replaced
// the selection: a CR LF left out stays inside it.
inline std::size_t ReselectEnd(const SelectionSpan& span, std::size_t resultLength) {
  return span.editStart + resultLength + (span.cutLineEnd ? 2 : 0);
}

// What a transform is given besides the selection.
struct ToolInput {
  const TextToolOptions* options = nullptr;
  std::intptr_t argument = 0;                // op 51: 0 the sets, 1 unwrap
  const char16_t* prefix = nullptr;          // op 31: the prefix; nullptr for quoteText
  const std::u16string* clipboard = nullptr; // op 30: the clipboard's text, nullptr if none
};

// Runs the transform of a text tool (ops 10 to 51 and 70) on the selection. Returns a
// message or nullptr; sets replaced when `result` is to replace the selection. In-place
// tools change `selection` and move it into `result`.
const char16_t* TransformSelection(int op, std::u16string& selection, const ToolInput& input, std::u16string& result,
                                   bool& replaced);
