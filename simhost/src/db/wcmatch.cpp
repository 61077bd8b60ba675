// Wildcard patterns: # digit, @ letter, . non-alphanumeric, * any sequence,
// ? any character, [set] with ranges, [~set], ` escape, "," alternatives,
// "~" at the start of an alternative negates it. An unmatched "[" is literal.
#include <vector>
#include "db/wcmatch.h"
#include "internal.h"

namespace simhost {
namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Letters are ASCII letters, Latin-1 from 0xC0 to 0xFF except 0xD7 and 0xF7, and every character
// above 0xFF.
bool isLetter(wchar_t c) {
  if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) return true;
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  return c > 0xFF;
}
// Upper-cases ASCII and Latin-1 0xE0 to 0xFE except 0xF7; 0xFF and everything above 0xFF stay as
// they are.
wchar_t fold(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  return c;
}

// One pattern element: ch is used only by Literal, negated and ranges only by Set; every kind but
// Star stands for exactly one character.
struct Token {
  enum Kind { Literal, Digit, Letter, NonAlnum, Any, Star, Set } kind = Literal;
  wchar_t ch = 0;
  bool negated = false;
  std::vector<std::pair<wchar_t, wchar_t>> ranges;
};

// Parses one alternative. `p` points just past its text.
std::vector<Token> tokens(const std::wstring& alt) {
  std::vector<Token> out;
  for (size_t i = 0; i < alt.size(); ++i) {
    const wchar_t c = alt[i];
    Token t;
    // A backquote at the very end has nothing to escape and becomes a literal backquote.
    if (c == L'`' && i + 1 < alt.size()) {
      t.ch = alt[++i];
    } else if (c == L'#') {
      t.kind = Token::Digit;
    } else if (c == L'@') {
      t.kind = Token::Letter;
    } else if (c == L'.') {
      t.kind = Token::NonAlnum;
    } else if (c == L'?') {
      t.kind = Token::Any;
    } else if (c == L'*') {
      t.kind = Token::Star;
    } else if (c == L'[') {
      // Find the closing bracket; a "]" right after "[" or "[~" is a member.
      size_t j = i + 1;
      bool neg = false;
      if (j < alt.size() && alt[j] == L'~') {
        neg = true;
        ++j;
      }
      std::vector<wchar_t> members;
      size_t k = j;
      bool closed = false;
      for (; k < alt.size(); ++k) {
        if (alt[k] == L']' && k > j) {
          closed = true;
          break;
        }
        // An escaped character, "]" included, is a member and never closes the set.
        if (alt[k] == L'`' && k + 1 < alt.size()) ++k;
        members.push_back(alt[k]);
      }
      // Only the "[" becomes a literal; i is not moved, so what followed it is parsed as ordinary
      // tokens.
      if (!closed) {
        t.ch = L'[';
      } else {
        t.kind = Token::Set;
        t.negated = neg;
        for (size_t m = 0; m < members.size(); ++m) {
          // Example: "[a-c-]" gives members a - c -, so the range a..c and a single "-"; a "-"
          // first or last is a plain member.
          if (m + 2 < members.size() && members[m + 1] == L'-') {
            t.ranges.push_back({members[m], members[m + 2]});
            m += 2;
          } else {
            t.ranges.push_back({members[m], members[m]});
          }
        }
        i = k;
      }
    } else {
      t.ch = c;
    }
    out.push_back(std::move(t));
  }
  return out;
}

bool inSet(const Token& t, wchar_t c, bool ignoreCase) {
  auto hit = [&](wchar_t x) {
    for (auto& r : t.ranges)
      if (x >= r.first && x <= r.second) return true;
    return false;
  };
  bool found = hit(c);
  if (!found && ignoreCase) {
    // With ignoreCase the set is tried again with the character's upper and lower forms, so
    // "[a-z]" accepts "Q".
    const wchar_t u = fold(c);
    wchar_t l = c;
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) l = static_cast<wchar_t>(c + 32);
    found = hit(u) || hit(l);
  }
  // A negated set accepts exactly what the plain set refuses.
  return found != t.negated;
}

bool one(const Token& t, wchar_t c, bool ignoreCase) {
  switch (t.kind) {
  case Token::Literal: return ignoreCase ? fold(c) == fold(t.ch) : c == t.ch;
  case Token::Digit: return isDigit(c);
  case Token::Letter: return isLetter(c);
  case Token::NonAlnum: return !isDigit(c) && !isLetter(c);
  case Token::Any: return true;
  case Token::Set: return inSet(t, c, ignoreCase);
  case Token::Star: return false;
  }
  return false;
}

// Greedy matching with back-tracking to the last star: every other token takes
// exactly one character, so this is exact and linear in practice.
bool matchTokens(const std::vector<Token>& p, const std::wstring& s, bool ignoreCase) {
  // starP is the last star seen and starS the text index it now starts from. Example: "a*c"
  // against "abc": the star first takes nothing, "c" fails on "b", so starS moves to 2 and "c"
  // matches.
  size_t si = 0, pi = 0, starP = std::wstring::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi].kind == Token::Star) {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && one(p[pi], s[si], ignoreCase)) {
      ++pi;
      ++si;
    } else if (starP != std::wstring::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == Token::Star) ++pi;
  return pi == p.size();
}

// Splits at commas that are neither escaped nor inside a closed set.
std::vector<std::wstring> alternatives(const std::wstring& pattern) {
  // Starts with one empty alternative, so an empty pattern, or a leading, trailing or doubled
  // comma, yields an empty alternative that matches only empty text.
  std::vector<std::wstring> out(1);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'`' && i + 1 < pattern.size()) {
      // The backquote is kept so that tokens() still sees the escape.
      out.back() += c;
      out.back() += pattern[++i];
    } else if (c == L'[') {
      size_t k = i + 1;
      if (k < pattern.size() && pattern[k] == L'~') ++k;
      const size_t first = k;
      for (; k < pattern.size(); ++k) {
        if (pattern[k] == L'`') {
          ++k;
          continue;
        }
        if (pattern[k] == L']' && k > first) break;
      }
      // Unclosed: only the "[" is copied, so commas after it still split alternatives.
      if (k < pattern.size()) {
        out.back() += pattern.substr(i, k - i + 1);
        i = k;
      } else {
        out.back() += c;
      }
    } else if (c == L',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

} // namespace

bool wcMatch(const std::wstring& text, const std::wstring& pattern, bool ignoreCase) {
  for (const std::wstring& alt : alternatives(pattern)) {
    // "~alt" succeeds for any text the rest of that alternative does not match; the first
    // alternative that succeeds decides.
    if (!alt.empty() && alt[0] == L'~') {
      if (!matchTokens(tokens(alt.substr(1)), text, ignoreCase)) return true;
    } else if (matchTokens(tokens(alt), text, ignoreCase)) {
      return true;
    }
  }
  return false;
}

} // namespace simhost

int acutWcMatchEx(const ACHAR* string, const ACHAR* pattern, bool ignoreCase) {
  // A null argument is reported as no match.
  if (!string || !pattern) return RTERROR;
  return simhost::wcMatch(string, pattern, ignoreCase) ? RTNORM : RTERROR;
}

int acutWcMatch(const ACHAR* string, const ACHAR* pattern) { return acutWcMatchEx(string, pattern, false); }
