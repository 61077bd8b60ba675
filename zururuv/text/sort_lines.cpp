#include "text/sort_lines.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "text/char_classes.h"

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr std::size_t kTableSize = 65536;

const char16_t* Utf16(const SettingsChar* text) { return reinterpret_cast<const char16_t*>(text); }

// One line while sorting: its index, its text and where each level's key lies in it.
struct SortLine {
  std::uint64_t prefix; // the start of the level 0 key (TextPrefix, NumberPrefix)
  std::uint32_t index;
  std::uint32_t start;
  std::uint32_t length;
  std::uint32_t keyStart[kSortKeyLevels];
  std::uint32_t keyLength[kSortKeyLevels];
};

// Which levels take part: level 0 always, level 1 when it sorts, level 2 when 1 and 2 do.
int LevelsTakingPart(const SortKey keys[kSortKeyLevels]) {
  if (!keys[1].sorts) return 1;
  if (!keys[2].sorts) return 2;
  return 3;
}

// The translation table of a text level: 0 marks an ignored character.
void BuildTranslation(const SortKey& key, std::uint16_t* table) {
  if (key.exceptSet) {
    std::fill(table, table + kTableSize, std::uint16_t{0});
    for (const char16_t* p = key.exceptSet; *p; ++p) table[*p] = *p;
  } else {
    for (std::size_t c = 0; c < kTableSize; ++c) table[c] = static_cast<std::uint16_t>(c);
  }
  if (key.ignoreSet)
    for (const char16_t* p = key.ignoreSet; *p; ++p) table[*p] = 0;
  if (key.ignoreCase)
    for (char16_t c = u'A'; c <= u'Z'; ++c)
      if (table[c]) table[c] = static_cast<std::uint16_t>(c + 32);
}

// Where the key of a column lies in a line of `length` characters.
void LocateColumn(const char16_t* line, std::uint32_t length, std::int32_t column, const bool* delimiter,
                  std::uint32_t& keyStart, std::uint32_t& keyLength) {
  keyStart = keyLength = 0;
  if (column < 0) return; // no such column
  std::uint32_t at = 0;
  for (std::int32_t n = 0; n < column; ++n) {
    while (at < length && !delimiter[line[at]]) ++at;
    if (at == length) return; // fewer columns: empty key
    ++at;                     // over one delimiter
  }
  std::uint32_t end = at;
  while (end < length && !delimiter[line[end]]) ++end;
  keyStart = at;
  keyLength = end - at;
}

// Where the key of a character range lies; positions outside the line give an empty key.
void LocateRange(std::uint32_t length, std::int32_t from, std::int32_t to, std::uint32_t& keyStart,
                 std::uint32_t& keyLength) {
  keyStart = keyLength = 0;
  if (from < 0 || to < from || static_cast<std::uint32_t>(from) >= length) return;
  const std::uint32_t last = std::min(static_cast<std::uint32_t>(to), length - 1);
  keyStart = static_cast<std::uint32_t>(from);
  keyLength = last - keyStart + 1;
}

// The first four counted characters of a text key through its table, most significant first and
// padded with zeros: two prefixes that differ order their keys as CompareSortText does.
std::uint64_t TextPrefix(const char16_t* key, std::uint32_t length, const std::uint16_t* table) {
  std::uint64_t prefix = 0;
  int taken = 0;
  for (std::uint32_t i = 0; i < length && taken < 4; ++i) {
    const std::uint16_t t = table[key[i]];
    if (t == 0) continue;
    prefix |= static_cast<std::uint64_t>(t) << (48 - 16 * taken);
    ++taken;
  }
  return prefix;
}

// The same for a run of a number key: its whole length (a line is shorter than 2^32 characters)
// and its first two characters with A to Z taken as a to z.
std::uint64_t NumberPrefix(const char16_t* run, std::uint32_t length) {
  std::uint64_t prefix = static_cast<std::uint64_t>(length) << 32;
  for (std::uint32_t i = 0; i < length && i < 2; ++i)
    prefix |= static_cast<std::uint64_t>(ToLowerChar(run[i])) << (16 - 16 * i);
  return prefix;
}

// The leading run of letters and digits of a number key.
std::uint32_t NumberRun(const char16_t* key, std::uint32_t length) {
  std::uint32_t n = 0;
  while (n < length && IsAlnumChar(key[n])) ++n;
  return n;
}

// Two runs of letters and digits: the longer is the greater, else the first pair that
// differs with A to Z taken as a to z.
int CompareNumberRuns(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const int d = static_cast<int>(ToLowerChar(a[k])) - static_cast<int>(ToLowerChar(b[k]));
    if (d != 0) return d;
  }
  return 0;
}

} // namespace

int CompareSortText(std::u16string_view a, std::u16string_view b, const std::uint16_t* table) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && table[a[i]] == 0) ++i;
    while (j < b.size() && table[b[j]] == 0) ++j;
    if (i == a.size() || j == b.size()) break;
    const int d = static_cast<int>(table[a[i]]) - static_cast<int>(table[b[j]]);
    if (d != 0) return d;
    ++i;
    ++j;
  }
  // The ignored characters left over were skipped above: what remains is counted.
  return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

int CompareSortNumbers(std::u16string_view a, std::u16string_view b) {
  return CompareNumberRuns(a.substr(0, NumberRun(a.data(), static_cast<std::uint32_t>(a.size()))),
                           b.substr(0, NumberRun(b.data(), static_cast<std::uint32_t>(b.size()))));
}

bool PrepareSortKeys(int mode, const SortLevel levels[kSortKeyLevels], SortKey keys[kSortKeyLevels]) {
  if (mode == 1 || mode == 2) {
    for (int i = 0; i < kSortKeyLevels; ++i) keys[i] = SortKey{};
    keys[0].sorts = 1;
    keys[0].byColumn = 1;
    keys[0].column = 0;
    keys[0].delimiters = {};
    keys[0].ascending = mode == 1;
    return true;
  }
  if (mode != 0) return false;
  for (int i = 0; i < kSortKeyLevels; ++i) {
    const SortLevel& l = levels[i];
    SortKey& k = keys[i];
    k = SortKey{};
    k.sorts = l.sorts;
    k.byColumn = l.byColumn;
    if (l.byColumn) {
      k.column = l.column;
      k.delimiters = l.delimiters ? std::u16string_view(Utf16(l.delimiters)) : std::u16string_view();
    } else {
      k.rangeFrom = l.rangeFrom;
      k.rangeTo = l.rangeTo;
    }
    k.asNumbers = !l.asText;
    k.ascending = l.ascending;
    k.ignoreCase = l.ignoreCase;
    k.ignoreSet = l.ignoreChars ? (l.ignoreSet ? Utf16(l.ignoreSet) : u"") : nullptr;
    k.exceptSet = l.ignoreAllExcept ? (l.exceptSet ? Utf16(l.exceptSet) : u"") : nullptr;
  }
  return true;
}

bool SortLines(std::u16string_view text, std::u16string& output, const SortKey keys[kSortKeyLevels]) {
  output.clear();
  if (text.empty()) return true;
  if (text.size() > 0xFFFFFFFEu) return false;
  try {
    // Lines: one more than the CR LF pairs.
    std::size_t count = 1;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == CR && text[i + 1] == LF) ++count, ++i;
    std::vector<SortLine> lines(count);
    std::size_t k = 0, start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == CR && text[i + 1] == LF) {
        lines[k].index = static_cast<std::uint32_t>(k);
        lines[k].start = static_cast<std::uint32_t>(start);
        lines[k].length = static_cast<std::uint32_t>(i - start);
        ++k;
        start = ++i + 1;
      }
    }
    lines[k].index = static_cast<std::uint32_t>(k);
    lines[k].start = static_cast<std::uint32_t>(start);
    lines[k].length = static_cast<std::uint32_t>(text.size() - start);

    const int levels = LevelsTakingPart(keys);
    std::unique_ptr<std::uint16_t[]> tables[kSortKeyLevels];
    std::unique_ptr<bool[]> delimiter(new bool[kTableSize]);
    for (int level = 0; level < levels; ++level) {
      const SortKey& key = keys[level];
      if (!key.asNumbers) {
        tables[level].reset(new std::uint16_t[kTableSize]);
        BuildTranslation(key, tables[level].get());
      }
      if (key.byColumn) {
        std::fill(delimiter.get(), delimiter.get() + kTableSize, false);
        for (char16_t c : key.delimiters) delimiter[c] = true;
      }
      for (SortLine& line : lines) {
        const char16_t* chars = text.data() + line.start;
        std::uint32_t& ks = line.keyStart[level];
        std::uint32_t& kl = line.keyLength[level];
        if (key.byColumn) LocateColumn(chars, line.length, key.column, delimiter.get(), ks, kl);
        else LocateRange(line.length, key.rangeFrom, key.rangeTo, ks, kl);
        ks += line.start;
        // A number key is its leading run of letters and digits: found once here.
        if (key.asNumbers) kl = NumberRun(text.data() + ks, kl);
        if (level == 0)
          line.prefix =
              key.asNumbers ? NumberPrefix(text.data() + ks, kl) : TextPrefix(text.data() + ks, kl, tables[0].get());
      }
    }

    int direction[kSortKeyLevels];
    for (int level = 0; level < kSortKeyLevels; ++level) direction[level] = keys[level].ascending ? 1 : -1;
    const char16_t* base = text.data();
    auto less = [&](const SortLine& a, const SortLine& b) {
      if (a.prefix != b.prefix) return (a.prefix < b.prefix) == (direction[0] > 0);
      for (int level = 0; level < levels; ++level) {
        const std::u16string_view ka(base + a.keyStart[level], a.keyLength[level]);
        const std::u16string_view kb(base + b.keyStart[level], b.keyLength[level]);
        const int d = tables[level] ? CompareSortText(ka, kb, tables[level].get()) : CompareNumberRuns(ka, kb);
        if (d != 0) return d * direction[level] < 0;
      }
      return a.index < b.index;
    };
    std::sort(lines.begin(), lines.end(), less);

    output.reserve(text.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) output += u"\r\n";
      output.append(base + lines[i].start, lines[i].length);
    }
  } catch (const std::bad_alloc&) {
    output.clear();
    output.shrink_to_fit();
    return false;
  } catch (const std::length_error&) {
    output.clear();
    return false;
  }
  return true;
}
