/*
 * Runs the editor's text tools and word editing commands on the selection of the main window's
 * edit control. A command id is found in kRows and handed to one of four runners: RunTextTool
 * reads the whole text, narrows it to the selection with IsolateSelection, and either copies it
 * out or transforms it through TransformSelection or the sort and filter hooks; RunTextToolOnAll
 * selects everything first; RunEditingOperation works on the control's lines around the selection;
 * InsertDateTime formats the current time and date. Edits reach the control through
 * ReplaceSelection, which lets word wrap's guard act before the text goes in. Each runner returns
 * success, a message to show, or ResultReported.
 */
#include "text_tools_win.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "documents.h"
#include "text/text_tools.h"
#include "text/word_ops.h"
#include "wrap_guard.h"

// The sort and filter hooks; when one is null, RunTextTool leaves the text alone and returns
// success.
TextToolTransforms g_textToolTransforms;

namespace {

// Returned as the message when a tool's result would take the text past the control's
// EM_GETLIMITTEXT.
const wchar_t kTextLimitReached[] =
    L"Text Limit reached!\nTo modify the Text Limit value, click on Settings -> Options ...";

// Both reinterpret the pointer without copying, which relies on wchar_t being 16 bits, as on
// Windows.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(g_shell.editControl, message, wParam, lParam);
}

// EM_GETSEL writes both offsets through the pointers; its return value is not used.
void GetSelection(DWORD& start, DWORD& end) {
  Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

void SetSelection(std::size_t start, std::size_t end) {
  // std::size_t(-1) becomes -1 as LPARAM, which EM_SETSEL takes as the end of the text;
  // RunTextToolOnAll uses this to select everything.
  Send(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// Replaces the selection of the edit control, undoably, within word wrap's bound (a deletion too
// can join lines). False when word wrap had to go and could not ("Out of Memory!" was shown).
bool ReplaceSelection(const std::u16string& text) {
  if (!UnwrapBeforeInserting(text)) return false;
  Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(text.c_str())));
  return true;
}

TextToolOptions OptionsFromSettings() {
  TextToolOptions o;
  // Numeric settings become bool by comparison with 0; the strings are handed over through Utf16.
  o.includeUnderscore = g_settings.incundrsc != 0;
  o.quoteText = Utf16(g_settings.quotetext);
  o.closeLinesText = Utf16(g_settings.closelnstext);
  o.closeNonEmptyOnly = g_settings.closelnsnnmpt != 0;
  o.translateFind = Utf16(g_settings.trfind);
  o.translateReplace = Utf16(g_settings.trreplace);
  o.replaceFind = Utf16(g_settings.exrfind);
  o.replaceWith = Utf16(g_settings.exrreplace);
  o.replaceMatchCase = g_settings.exrmatch != 0;
  return o;
}

// The copy-out operations 1 to 3; nothing is replaced.
void CopyOut(int op, INT_PTR argument, const std::u16string& selection) {
  switch (op) {
  case kToolCopyOut: {
    // The caller's buffer holds its capacity in its first 32-bit word.
    auto* buffer = reinterpret_cast<wchar_t*>(argument);
    if (!buffer) return;
    INT32 capacity = 0;
    // memcpy reads the capacity, counted in wchar_t slots including the terminator. With capacity
    // 5 and a 10-character selection, 4 characters are copied over that first word and buffer[4]
    // becomes 0.
    memcpy(&capacity, buffer, sizeof capacity);
    if (capacity <= 0) return;
    const std::size_t n = std::min(selection.size(), static_cast<std::size_t>(capacity) - 1);
    memcpy(buffer, selection.data(), n * sizeof(wchar_t));
    buffer[n] = 0;
    return;
  }
  case kToolCopyToWindow:
    if (argument) SetWindowTextW(reinterpret_cast<HWND>(argument), Wide(selection.c_str()));
    return;
  case kToolFindLineStart: {
    auto* count = reinterpret_cast<INT32*>(argument);
    if (!count) return;
    const std::size_t at = FindLineStart(selection, *count);
    *count = at == kNotFound ? -1 : static_cast<INT32>(at);
    return;
  }
  }
}

} // namespace

bool ReadClipboardText(std::u16string& text) {
  // Opens the clipboard with the main window as owner. The result is false when it cannot be
  // opened, holds no CF_UNICODETEXT, cannot be locked, or the copy runs out of memory; once
  // opened, the clipboard is closed before returning.
  if (!OpenClipboard(g_shell.mainWindow)) return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      try {
        // assign copies up to the terminator; bad_alloc is caught here so the data is still
        // unlocked and the clipboard closed.
        text.assign(Utf16(chars));
        found = true;
      } catch (const std::bad_alloc&) {
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return found;
}

CommandResult RunTextTool(int op, int keepTrailingLineEnd, INT_PTR argument, int reselect) {
  // With no edit control there is nothing to change, and that counts as success.
  if (!g_shell.editControl) return ResultSuccess;
  // Commit Word Wrap reads the text with the soft line-break marks (CR CR LF).
  std::u16string copy;
  if (op == kToolCommitWordWrap) Send(EM_FMTLINES, TRUE);
  const bool read = ReadWindowText(g_shell.editControl, copy);
  // Formatting is switched off again before the read is checked, so a failed read does not leave
  // the control adding soft break marks.
  if (op == kToolCommitWordWrap) Send(EM_FMTLINES, FALSE);
  if (!read) return Wide(kOutOfMemory);

  DWORD selStart = 0, selEnd = 0;
  GetSelection(selStart, selEnd);
  const SelectionSpan span = IsolateSelection(copy, selStart, selEnd, op, keepTrailingLineEnd != 0);
  // When the trailing line end is dropped from the span, the control's selection is narrowed to
  // editStart..editEnd, so the text later replaced is exactly the span the tool worked on.
  if (span.cutLineEnd) SetSelection(span.editStart, span.editEnd);
  // The copy becomes the selection itself.
  copy.resize(span.copyEnd);
  copy.erase(0, span.copyStart);

  // These ops only read the selection and return before any replacement, the limit check or
  // reselecting.
  if (op >= kToolCopyOut && op <= kToolFindLineStart) {
    CopyOut(op, argument, copy);
    return ResultSuccess;
  }

  std::u16string result;
  bool replaced = false;
  CommandResult message = ResultSuccess;
  try {
    if (op == kToolSort || op == kToolFilter) {
      const TextToolTransform transform = op == kToolSort ? g_textToolTransforms.sort : g_textToolTransforms.filter;
      // Only the transform sets replaced, so a null hook ends the command below with success and
      // no change.
      if (transform) message = transform(argument, copy, result, replaced);
    } else {
      const TextToolOptions options = OptionsFromSettings();
      std::u16string clipboard;
      ToolInput input;
      input.options = &options;
      input.argument = argument;
      // For prefix lines the argument is a wide string, from kRows "\t" or "> ".
      if (op == kToolPrefixLines && argument) input.prefix = Utf16(reinterpret_cast<const wchar_t*>(argument));
      // Enclose gets the clipboard text only when some can be read; otherwise input.clipboard
      // keeps its default.
      if (op == kToolEnclose && ReadClipboardText(clipboard)) input.clipboard = &clipboard;
      // A non-null pointer from TransformSelection is a message, which ends the command below.
      if (const char16_t* failure = TransformSelection(op, copy, input, result, replaced)) message = Wide(failure);
    }
  } catch (const std::bad_alloc&) {
    message = Wide(kOutOfMemory);
  }
  // Any message, or a tool that replaced nothing, ends here; a selection narrowed above stays
  // narrowed.
  if (message != ResultSuccess || !replaced) return message;

  // The result must fit the text limit, or the control would keep only a part of it.
  const std::uint64_t newLength = static_cast<std::uint64_t>(GetWindowTextLengthW(g_shell.editControl)) -
                                  (span.editEnd - span.editStart) + result.size();
  if (newLength > static_cast<std::uint64_t>(Send(EM_GETLIMITTEXT))) return kTextLimitReached;
  // False means the message was already shown, so the result only reports it.
  if (!ReplaceSelection(result)) return ResultReported;
  // The selection restarts at editStart and ReselectEnd works out its end from the span and the
  // result's length.
  if (reselect) SetSelection(span.editStart, ReselectEnd(span, result.size()));
  return ResultSuccess;
}

CommandResult RunTextToolOnAll(int op, INT_PTR argument, int reselect) {
  SetSelection(0, static_cast<std::size_t>(-1));
  // Runs with the trailing line end kept and without its own reselecting, which would only cover
  // the span; the whole text is selected again instead when asked.
  const CommandResult result = RunTextTool(op, 1, argument, 0);
  if (reselect) SetSelection(0, static_cast<std::size_t>(-1));
  return result;
}

CommandResult RunEditingOperation(int op) {
  if (!g_shell.editControl) return ResultSuccess;
  std::u16string text;
  if (!ReadWindowText(g_shell.editControl, text)) return Wide(kOutOfMemory);
  DWORD start = 0, end = 0;
  GetSelection(start, end);
  // Select Word (30) and Delete Word (20) work from the selection's end; Smart Return (10) and
  // BkSpace Word (21) from its start.
  const std::size_t pos = (op == 30 || op == 20) ? end : start;

  // The control's line that holds the position, and the lines before and after it.
  auto lineAt = [](LRESULT lineIndex) {
    // EM_LINEINDEX returns -1 for a line that does not exist, which gives an empty span;
    // EM_LINELENGTH, given a character index, returns that line's length without its line end.
    const LRESULT first = Send(EM_LINEINDEX, static_cast<WPARAM>(lineIndex));
    if (first < 0) return LineSpan{};
    const LRESULT length = Send(EM_LINELENGTH, static_cast<WPARAM>(first));
    return LineSpan{static_cast<std::size_t>(first), static_cast<std::size_t>(first + length)};
  };
  // Line numbers are the control's own, so with word wrap on they count displayed lines, not CR LF
  // lines.
  const LRESULT lineIndex = Send(EM_LINEFROMCHAR, static_cast<WPARAM>(pos));
  const LineSpan line = lineAt(lineIndex);
  const bool us = g_settings.incundrsc != 0;

  try {
    switch (op) {
    case 10: return ReplaceSelection(SmartReturnText(text, line)) ? ResultSuccess : ResultReported;
    case 30: {
      std::size_t from = 0, to = 0;
      // Selects only and scrolls the caret into view; no text changes.
      SelectWordRange(text, line, pos, us, from, to);
      SetSelection(from, to);
      Send(EM_SCROLLCARET);
      return ResultSuccess;
    }
    case 20: {
      // On the last line there is no next line, so next is the empty span at the end of the text;
      // the index is checked before lineAt is asked.
      LineSpan next{text.size(), text.size()};
      if (Send(EM_LINEINDEX, static_cast<WPARAM>(lineIndex + 1)) >= 0) next = lineAt(lineIndex + 1);
      SetSelection(start, DeleteWordEnd(text, line, next, pos, us));
      return ReplaceSelection(u"") ? ResultSuccess : ResultReported;
    }
    case 21: {
      const LineSpan previous = lineIndex > 0 ? lineAt(lineIndex - 1) : LineSpan{};
      // At the start of a line the start can fall in the previous line, joining the two, which is
      // why the deletion goes through ReplaceSelection's wrap check.
      SetSelection(BackspaceWordStart(text, line, previous, pos, us), end);
      return ReplaceSelection(u"") ? ResultSuccess : ResultReported;
    }
    }
  } catch (const std::bad_alloc&) {
    return Wide(kOutOfMemory);
  }
  // An op outside the four cases changes nothing.
  return ResultSuccess;
}

CommandResult InsertDateTime(int form) {
  // Forms 1 and 2 put the time before the short or long date, 3 and 4 give the short or long date
  // alone.
  if (form < 1 || form > 4 || !g_shell.editControl) return ResultSuccess;
  const bool withTime = form <= 2;
  const DWORD dateFlags = (form == 2 || form == 4) ? DATE_LONGDATE : DATE_SHORTDATE;
  // With no buffer and size 0 the call returns the length needed, terminator included.
  const int timeLength =
      withTime ? GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, nullptr, 0) : 0;
  const int dateLength = GetDateFormatW(LOCALE_USER_DEFAULT, dateFlags, nullptr, nullptr, nullptr, 0);
  if (dateLength <= 0 || (withTime && timeLength <= 0)) return Wide(kOutOfMemory);
  std::wstring text;
  try {
    // Room for both parts, each with its terminator: the time's becomes the blank, the date's is
    // cut off below.
    text.assign(static_cast<std::size_t>(timeLength + dateLength), L'\0');
  } catch (const std::bad_alloc&) {
    return Wide(kOutOfMemory);
  }
  int at = 0;
  if (withTime) {
    const int written = GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, text.data(), timeLength);
    if (written <= 0) return Wide(kOutOfMemory);
    // For a time of 5 characters written is 6, so text[5] becomes the blank and the date starts at
    // 6.
    text[written - 1] = L' '; // the terminator becomes the blank before the date
    at = written;
  }
  const int written = GetDateFormatW(LOCALE_USER_DEFAULT, dateFlags, nullptr, nullptr, text.data() + at, dateLength);
  if (written <= 0) return Wide(kOutOfMemory);
  // With at 6 and a date of 8 characters (written 9), the text is cut to 6 + 9 − 1 = 14
  // characters.
  text.resize(static_cast<std::size_t>(at + written - 1));
  return ReplaceSelection(std::u16string(Utf16(text.c_str()), text.size())) ? ResultSuccess : ResultReported;
}

namespace {

// The dispatcher rows of the text tools: the command stores itself as the last tool (unless
// it is a word editing command) and runs its tool.
enum class Kind { Tool, OnAll, Editing, DateTime };
// keep is passed as keepTrailingLineEnd and argument as the tool's argument; Unwrap, for one, runs
// the translate tool with argument 1.
struct ToolRow {
  int id;
  Kind kind;
  int op;
  int keep;
  const wchar_t* prefix; // op 31 from the menu: a fixed prefix, reselected always
  INT_PTR argument;
};

// Searched in order; the first row with the command's id is used.
const ToolRow kRows[] = {
    {IDM_SELECTWORD, Kind::Editing, 30, 0, nullptr, 0},
    {IDM_SMARTRETURN, Kind::Editing, 10, 0, nullptr, 0},
    {IDM_DELETEWORD, Kind::Editing, 20, 0, nullptr, 0},
    {IDM_BACKSPACEWORD, Kind::Editing, 21, 0, nullptr, 0},
    {IDM_CASEINVERT, Kind::Tool, kToolInvertCase, 0, nullptr, 0},
    {IDM_UPPERCASE, Kind::Tool, kToolUpperCase, 0, nullptr, 0},
    {IDM_LOWERCASE, Kind::Tool, kToolLowerCase, 0, nullptr, 0},
    {IDM_TITLECASE, Kind::Tool, kToolTitleCase, 0, nullptr, 0},
    {IDM_SENTENCECASE, Kind::Tool, kToolSentenceCase, 0, nullptr, 0},
    {IDM_FROMUNIX, Kind::OnAll, kToolFromUnix, 1, nullptr, 0},
    {IDM_TOUNIX, Kind::OnAll, kToolToUnix, 1, nullptr, 0},
    {IDM_ENCLOSE, Kind::Tool, kToolEnclose, 1, nullptr, 0},
    {IDM_QUOTE_AGAIN, Kind::Tool, kToolPrefixLines, 0, nullptr, 0},
    {IDM_CLOSELINES_AGAIN, Kind::Tool, kToolCloseLines, 0, nullptr, 0},
    {IDM_UNIQUELINES, Kind::Tool, kToolUniqueLines, 0, nullptr, 0},
    {IDM_UNINDENT, Kind::Tool, kToolUnindent, 0, nullptr, 0},
    {IDM_UNQUOTE, Kind::Tool, kToolUnquote, 0, nullptr, 0},
    {IDM_REVERSETEXT, Kind::Tool, kToolReverseText, 0, nullptr, 0},
    {IDM_REVERSELINES, Kind::Tool, kToolReverseLines, 0, nullptr, 0},
    {IDM_TRANSLATE_AGAIN, Kind::Tool, kToolTranslate, 0, nullptr, 0},
    {IDM_EXREPLACE_AGAIN, Kind::Tool, kToolExtendedReplace, 1, nullptr, 0},
    {IDM_COMMITWRAP, Kind::Tool, kToolCommitWordWrap, 1, nullptr, 0},
    {IDM_UNWRAP, Kind::Tool, kToolTranslate, 0, nullptr, 1},
    {IDM_TIMEDATE, Kind::DateTime, 1, 0, nullptr, 0},
    {IDM_TIMEDATELONG, Kind::DateTime, 2, 0, nullptr, 0},
    {IDM_DATE, Kind::DateTime, 3, 0, nullptr, 0},
    {IDM_DATELONG, Kind::DateTime, 4, 0, nullptr, 0},
    {IDM_INDENT, Kind::Tool, kToolPrefixLines, 0, L"\t", 0},
    {IDM_QUOTEMAIL, Kind::Tool, kToolPrefixLines, 0, L"> ", 0},
};

CommandResult TextToolCommand(int id, int, HWND) {
  for (const ToolRow& row : kRows) {
    if (row.id != id) continue;
    // Word editing commands return before lastTool is stored, so they never become the last tool.
    if (row.kind == Kind::Editing) return RunEditingOperation(row.op);
    g_shell.lastTool = id;
    const int reselect = g_settings.perselintools;
    switch (row.kind) {
    case Kind::OnAll: return RunTextToolOnAll(row.op, row.argument, reselect);
    case Kind::DateTime: return InsertDateTime(row.op);
    default:
      // Rows with a fixed prefix always reselect; the other tools follow perselintools.
      if (row.prefix) return RunTextTool(row.op, row.keep, reinterpret_cast<INT_PTR>(row.prefix), 1);
      return RunTextTool(row.op, row.keep, row.argument, reselect);
    }
  }
  // An id with no row in kRows is left for other handlers.
  return ResultNotHandled;
}

ZURURUV_COMMANDS(IDM_SELECTWORD, IDM_SELECTWORD, TextToolCommand);
ZURURUV_COMMANDS(IDM_SMARTRETURN, IDM_BACKSPACEWORD, TextToolCommand);
ZURURUV_COMMANDS(IDM_CASEINVERT, IDM_SENTENCECASE, TextToolCommand);
ZURURUV_COMMANDS(IDM_FROMUNIX, IDM_TOUNIX, TextToolCommand);
ZURURUV_COMMANDS(IDM_ENCLOSE, IDM_ENCLOSE, TextToolCommand);
ZURURUV_COMMANDS(IDM_QUOTE_AGAIN, IDM_QUOTE_AGAIN, TextToolCommand);
ZURURUV_COMMANDS(IDM_CLOSELINES_AGAIN, IDM_UNQUOTE, TextToolCommand);
ZURURUV_COMMANDS(IDM_REVERSETEXT, IDM_REVERSELINES, TextToolCommand);
ZURURUV_COMMANDS(IDM_TRANSLATE_AGAIN, IDM_TRANSLATE_AGAIN, TextToolCommand);
ZURURUV_COMMANDS(IDM_EXREPLACE_AGAIN, IDM_EXREPLACE_AGAIN, TextToolCommand);
ZURURUV_COMMANDS(IDM_COMMITWRAP, IDM_UNWRAP, TextToolCommand);
ZURURUV_COMMANDS(IDM_TIMEDATE, IDM_DATELONG, TextToolCommand);
ZURURUV_COMMANDS(IDM_INDENT, IDM_QUOTEMAIL, TextToolCommand);

} // namespace
