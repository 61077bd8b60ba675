// The text tools' pure core: any selection, options and tool give a result or a message,
// never a crash; the frame's selection steps stay inside the text.
#include <string>
#include "fuzz_support.h"
#include "text/text_tools.h"

namespace {

// Each unit is either one of the common characters below or any 16-bit value, at most `max` of
// them.
std::u16string units(FuzzedDataProvider& in, size_t max) {
  // Mostly line-ish characters, so that lines, blanks and quotes come up often.
  static const char16_t common[] = {u'\r', u'\n', u' ', u'\t', u'>',  u'a',    u'B',
                                    u'_',  u'.',  u'!', u'?',  u'\0', u'\xE9', u'\x130'};
  std::u16string s;
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, max);
  // Once the input is used up the loop stops short of `n` rather than appending the provider's
  // default values.
  for (size_t i = 0; i < n && in.remaining_bytes(); ++i) {
    s += in.ConsumeBool() ? common[in.ConsumeIntegralInRange<size_t>(0, std::size(common) - 1)]
                          : in.ConsumeIntegral<char16_t>();
  }
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The tool is picked by index into this list, so its order decides which input byte chooses
  // which tool.
  static const int ops[] = {kToolInvertCase,   kToolUpperCase,     kToolLowerCase,    kToolTitleCase,
                            kToolSentenceCase, kToolFromUnix,      kToolToUnix,       kToolEnclose,
                            kToolPrefixLines,  kToolCloseLines,    kToolUniqueLines,  kToolUnindent,
                            kToolUnquote,      kToolReverseText,   kToolReverseLines, kToolExtendedReplace,
                            kToolTranslate,    kToolCommitWordWrap};
  FuzzedDataProvider in(data, size);
  const int op = ops[in.ConsumeIntegralInRange<size_t>(0, std::size(ops) - 1)];
  TextToolOptions options;
  options.includeUnderscore = in.ConsumeBool();
  options.quoteText = units(in, 4);
  options.closeLinesText = units(in, 4);
  options.closeNonEmptyOnly = in.ConsumeBool();
  options.translateFind = units(in, 6);
  options.translateReplace = units(in, 6);
  options.replaceFind = units(in, 6);
  options.replaceWith = units(in, 6);
  options.replaceMatchCase = in.ConsumeBool();
  const std::u16string prefix = units(in, 4);
  const std::u16string clipboard = units(in, 8);
  ToolInput input;
  input.options = &options;
  input.argument = in.ConsumeIntegralInRange<int>(0, 1);
  // The prefix and clipboard may be absent; `prefix` outlives `input`, so the pointer stays valid
  // for the whole call.
  input.prefix = in.ConsumeBool() ? prefix.c_str() : nullptr;
  input.clipboard = in.ConsumeBool() ? &clipboard : nullptr;

  const std::u16string copy = units(in, 400);
  // Both ends may lie up to two past the text and in either order, so IsolateSelection must clamp
  // them; the check below holds it to the text.
  const size_t selStart = in.ConsumeIntegralInRange<size_t>(0, copy.size() + 2);
  const size_t selEnd = in.ConsumeIntegralInRange<size_t>(0, copy.size() + 2);
  const SelectionSpan span = IsolateSelection(copy, selStart, selEnd, op, in.ConsumeBool());
  if (span.copyStart > span.copyEnd || span.copyEnd > copy.size()) fuzzsupport::fail("selection outside the text");
  // The position may be negative or past the end; its result is not used, so only that it returns
  // is tested.
  FindLineStart(copy, in.ConsumeIntegralInRange<int64_t>(-2, 40));

  // Safe to slice only because `fail` aborts when the span lies outside `copy`.
  std::u16string selection = copy.substr(span.copyStart, span.copyEnd - span.copyStart);
  std::u16string result;
  bool replaced = false;
  TransformSelection(op, selection, input, result, replaced);
  // The result's length is checked only when the tool says it replaced the selection.
  if (replaced && result.size() > kMaxTextChars) fuzzsupport::fail("result beyond the edit control's count");
  return 0;
}
