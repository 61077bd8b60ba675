/*
 * Keeps the filter list as fixed slots of optional entries, and gives the Filters page a working
 * copy with one slot more than the list, the last a spare. Load copies and cuts the list's texts,
 * and Delete and the moves each end with Refresh, so list-box entry i stays slot i. SaveTo
 * rebuilds the list through Append. The other functions fill a command's %1 to %9, choose the
 * start-failure message, build the error report and find where a pipe read ends on a whole
 * double-byte character.
 */
#include "text/filters.h"

#include <algorithm>
#include <new>
#include <utility>

#include "text/text_tools.h"

namespace {

std::u16string_view Cut(std::u16string_view text, std::size_t limit) {
  return text.substr(0, std::min(text.size(), limit));
}

} // namespace

bool FilterList::Append(std::u16string_view name, std::u16string_view command, std::u16string_view description,
                        bool* outOfMemory) {
  if (outOfMemory) *outOfMemory = false;
  // Slots are scanned from 0, so the lowest free slot takes the entry.
  for (auto& slot : slots_) {
    if (slot) continue;
    try {
      slot = FilterEntry{std::u16string(name), std::u16string(command), std::u16string(description)};
    } catch (const std::bad_alloc&) {
      slot.reset();
      if (outOfMemory) *outOfMemory = true;
      return false;
    }
    return true;
  }
  return false;
}

bool FilterList::Delete(int slot) {
  if (slot < 0 || slot >= kFilterSlots || !slots_[slot]) return false;
  slots_[slot].reset();
  return true;
}

void FilterList::Clear() {
  for (int slot = 0; slot < kFilterSlots; ++slot) Delete(slot);
}

const FilterEntry* FilterList::Get(int slot) const {
  if (slot < 0 || slot >= kFilterSlots || !slots_[slot]) return nullptr;
  return &*slots_[slot];
}

int FilterList::Count() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s.has_value(); }));
}

void FilterWorkingCopy::Load(const FilterList& list) {
  for (int slot = 0; slot <= kSpare; ++slot) {
    FilterWorkingSlot& target = slots_[slot];
    // The spare has no counterpart in the list and is always loaded empty.
    const FilterEntry* entry = slot < kFilterSlots ? list.Get(slot) : nullptr;
    target.used = entry != nullptr;
    target.texts = {};
    if (entry) {
      target.texts.name = Cut(entry->name, kFilterNameChars - 1);
      target.texts.command = Cut(entry->command, kFilterCommandChars - 1);
      target.texts.description = Cut(entry->description, kFilterDescriptionChars - 1);
    }
  }
  Refresh();
}

int FilterWorkingCopy::Refresh() {
  int filled = 0;
  for (int slot = 0; slot <= kSpare; ++slot) {
    if (!slots_[slot].used) continue;
    // A stable compaction: each used slot moves to the next filled position in order. For example,
    // used slots 0, 2 and 50 become 0, 1 and 2, and count_ becomes 3.
    if (slot != filled) {
      slots_[filled] = std::move(slots_[slot]);
      slots_[slot] = FilterWorkingSlot{};
    }
    ++filled;
  }
  count_ = filled;
  return filled;
}

bool FilterWorkingCopy::Full() const {
  return std::all_of(slots_.begin(), slots_.begin() + kFilterSlots, [](const auto& s) { return s.used; });
}

bool FilterWorkingCopy::Delete(int entry) {
  if (entry < 0 || entry >= count_) return false;
  // Clearing the slot and compacting shifts every later entry up by one.
  slots_[entry] = FilterWorkingSlot{};
  Refresh();
  return true;
}

void FilterWorkingCopy::Swap(int a, int b) {
  // Through the spare, as the page does; the spare is free again afterwards.
  slots_[kSpare].texts = std::move(slots_[a].texts);
  slots_[a].texts = std::move(slots_[b].texts);
  slots_[b].texts = std::move(slots_[kSpare].texts);
  // Only the texts move: a and b keep their used flags, and both are true for entries below
  // count_.
  slots_[kSpare] = FilterWorkingSlot{};
}

int FilterWorkingCopy::MoveUp(int entry) {
  // Entry 0 cannot move up. For example, MoveUp(3) swaps slots 3 and 2 and returns 2.
  if (entry <= 0 || entry >= count_) return -1;
  Swap(entry, entry - 1);
  Refresh();
  return entry - 1;
}

int FilterWorkingCopy::MoveDown(int entry) {
  if (entry < 0 || entry >= count_ - 1) return -1;
  Swap(entry, entry + 1);
  Refresh();
  return entry + 1;
}

void FilterWorkingCopy::SaveTo(FilterList& list) const {
  // Clearing first makes Append fill slots from 0 in working-copy order; the spare is not saved.
  list.Clear();
  for (int slot = 0; slot < kFilterSlots; ++slot)
    if (slots_[slot].used)
      list.Append(slots_[slot].texts.name, slots_[slot].texts.command, slots_[slot].texts.description);
}

bool FilterUsesParameter(std::u16string_view command, int n) {
  if (n < 1 || n > static_cast<int>(kFilterParameters)) return false;
  const char16_t placeholder[] = {u'%', static_cast<char16_t>(u'0' + n)};
  return command.find(std::u16string_view(placeholder, 2)) != std::u16string_view::npos;
}

std::u16string FillFilterCommand(std::u16string_view command,
                                 const std::array<std::u16string, kFilterParameters>& parameters, bool* unexecutable) {
  if (unexecutable) *unexecutable = false;
  std::u16string current(command);
  for (std::size_t n = 1; n <= kFilterParameters; ++n) {
    const char16_t placeholder[] = {u'%', static_cast<char16_t>(u'0' + n)};
    const std::u16string_view find(placeholder, 2);
    const std::u16string_view value = Cut(parameters[n - 1], kFilterParameterChars);
    // The length is checked before each pass; on overflow the whole result is the unexecutable
    // message, not a partly filled command. Each pass works on the previous result, so a "%n"
    // inside an earlier value is replaced by a later parameter.
    if (ReplacedLength(current, find, value, false) > kFilledCommandChars) {
      if (unexecutable) *unexecutable = true;
      return kUnexecutableCommand;
    }
    std::u16string next;
    ReplaceAll(current, next, find, value, false);
    current.swap(next);
  }
  return current;
}

const char16_t* FilterStartFailure(std::u16string_view command, bool fileNotFound) {
  // A command of only blanks and tabs names no file, so it gets the launch-failure message even
  // when the system reports the file missing.
  const bool namesFile = command.find_first_not_of(u" \t") != std::u16string_view::npos;
  return fileNotFound && namesFile ? kExecutableNotFound : kCouldNotLaunch;
}

std::u16string FilterErrorReport(std::int32_t exitCode, std::u16string_view errorText, std::u16string_view outputText) {
  std::u16string report = u"Filter returned with error: ";
  const std::string code = std::to_string(exitCode);
  report.append(code.begin(), code.end());
  report += u"\n\n";
  report += Cut(errorText, kFilterReportChars);
  report += u'\n';
  report += Cut(outputText, kFilterReportChars);
  // Each part is cut first and then the whole, so the report never exceeds kFilterReportChars
  // characters.
  if (report.size() > kFilterReportChars) report.resize(kFilterReportChars);
  return report;
}

std::size_t CompleteDoubleByteLength(const unsigned char* bytes, std::size_t n, bool (*isLeadByte)(unsigned char)) {
  std::size_t i = 0;
  while (i < n) {
    // A lead byte with its trail byte consumes two, and a lead byte that comes last stops the
    // count before it. For example, with n = 3 and lead bytes at 0 and 2, i goes 0, then 2, then
    // breaks, and the result is 2.
    if (!isLeadByte(bytes[i])) {
      ++i;
    } else if (i + 1 < n) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}
