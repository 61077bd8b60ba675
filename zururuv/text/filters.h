// The text filters: the list of at most 50 filters, the working copy the Filters page edits,
// the filling of a command's placeholders, the runner's report and the carrying of a
// double-byte character split across two reads of a pipe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/settings.h"

inline constexpr char16_t kUnexecutableCommand[] = u"Unexecutable command!";
inline constexpr char16_t kCannotAddFilters[] = u"You can not add more filters!";
inline constexpr char16_t kCouldNotLaunch[] = u"Could not launch new process!";
inline constexpr char16_t kExecutableNotFound[] = u"Executable file not found!";
inline constexpr std::size_t kFilterParameters = 9;
inline constexpr std::size_t kFilterParameterChars = 511; // a parameter box's limit
inline constexpr std::size_t kFilledCommandChars = 5622;  // longest command after filling
inline constexpr std::size_t kFilterReportChars = 1023;   // each part of the error report

// One filter: three texts that exist together or not at all.
struct FilterEntry {
  std::u16string name, command, description;
};

// The filter list: used slots stand at the front without gaps.
class FilterList {
public:
  // Copies into the first free slot; false when the list is full (or memory is short: then
  // outOfMemory is set and the slot stays free).
  bool Append(std::u16string_view name, std::u16string_view command, std::u16string_view description,
              bool* outOfMemory = nullptr);
  bool Delete(int slot);
  void Clear();
  const FilterEntry* Get(int slot) const;
  int Count() const;

private:
  std::array<std::optional<FilterEntry>, kFilterSlots> slots_;
};

// The Filters page's working copy: 50 slots and a spare (slot 50) that takes a filter being
// added and serves as swap space.
struct FilterWorkingSlot {
  bool used = false;
  FilterEntry texts;
};
class FilterWorkingCopy {
public:
  static constexpr int kSpare = kFilterSlots;
  // Copies the list (texts cut to 31, 1023 and 4095 characters), then compacts.
  void Load(const FilterList& list);
  // Moves the used slots 0 to 50 to the front in their order (a used spare becomes the last
  // filter); returns how many there are. Entry i of the list box is then slot i.
  int Refresh();
  std::u16string_view NameAt(int entry) const { return slots_[entry].texts.name; }
  bool Full() const; // the first 50 slots are all used
  // Frees the entry and compacts; false without a valid entry.
  bool Delete(int entry);
  // Swap with the neighbour and compact; the entry to select afterwards, or -1 when nothing
  // changed (no valid entry, the first moved up, the last moved down).
  int MoveUp(int entry);
  int MoveDown(int entry);
  FilterWorkingSlot& Slot(int slot) { return slots_[slot]; }
  const FilterWorkingSlot& Slot(int slot) const { return slots_[slot]; }
  // Replaces the list by the used slots 0 to 49 in order.
  void SaveTo(FilterList& list) const;
  int Count() const { return count_; }

private:
  void Swap(int a, int b);
  std::array<FilterWorkingSlot, kFilterSlots + 1> slots_;
  int count_ = 0;
};

// The command with %1 to %9 replaced in that order (without match case) by the parameters;
// "Unexecutable command!" when a replacement would make it longer than 5622 characters.
// Parameters longer than 511 characters are cut there.
std::u16string FillFilterCommand(std::u16string_view command,
                                 const std::array<std::u16string, kFilterParameters>& parameters,
                                 bool* unexecutable = nullptr);
// Whether box n (1 to 9) of the parameter dialog is enabled: the command holds "%n".
bool FilterUsesParameter(std::u16string_view command, int n);

// The message for a child that could not be started: "Executable file not found!" when the system
// found no file for a command that names one, else "Could not launch new process!". An empty or
// blank command names no file, whatever the system reports for it.
const char16_t* FilterStartFailure(std::u16string_view command, bool fileNotFound);

// "Filter returned with error: %d\n\n%s\n%s", the error and output texts cut to 1023
// characters each and the whole cut to 1023.
std::u16string FilterErrorReport(std::int32_t exitCode, std::u16string_view errorText, std::u16string_view outputText);

// How many of the n bytes form whole characters when lead bytes announce a second byte: a last
// lead byte without its trail byte waits for the next read (end of input converts it alone).
std::size_t CompleteDoubleByteLength(const unsigned char* bytes, std::size_t n, bool (*isLeadByte)(unsigned char));
