// The groups of an ASCII drawing file (dxfread.h).
#include "db/dxfread.h"
#include <algorithm>
#include <utility>
#include "db/numbers.h"
#include "simhost/testapi.h"

namespace simhost::db {

namespace {

constexpr size_t kChunk = 1 << 20; // bytes read from a file at a time
size_t g_chunk = kChunk;           // unless a test sets another (setFileChunkSize)

FileError fileError(size_t line, const std::wstring& what) {
  return FileError{L"line " + std::to_wstring(line) + L": " + what};
}

// The group code of a code line, or false when it is not one. The usual form
// (a few digits, perhaps a minus, blanks around) is read here, any other through
// parseInteger.
bool groupCode(std::string_view line, int& code) {
  size_t b = 0, e = line.size();
  while (b < e && line[b] == ' ') ++b;
  while (e > b && line[e - 1] == ' ') --e;
  const bool minus = b < e && line[b] == '-';
  long long c = 0;
  size_t k = b + (minus ? 1 : 0);
  const bool usual = k < e && e - k <= 5;
  for (; usual && k < e && line[k] >= '0' && line[k] <= '9'; ++k) c = c * 10 + (line[k] - '0');
  if (!usual || k < e) {
    if (!parseInteger(line, c)) return false;
  } else if (minus) {
    c = -c;
  }
  if (c < -5 || c > 1071) return false;
  code = static_cast<int>(c);
  return true;
}

} // namespace

void fail(size_t line, const std::wstring& what) { throw fileError(line, what); }

// ---- lines ------------------------------------------------------------------------------

Lines::Lines(std::istream& in) : in_(&in) {
  // A pipe or a terminal answers no position.
  base_ = in.tellg();
  keep_ = base_ < 0;
  if (keep_) base_ = 0;
  in.clear(in.rdstate() & ~std::ios::failbit);
}

bool Lines::more() {
  if (!in_ || ended_) return false;
  // Keep the bytes not yet read (all of them when the stream cannot seek), then
  // read a chunk after them.
  if (!keep_) {
    chunk_.erase(0, at_);
    start_ += at_;
    scanned_ -= std::min(scanned_, at_);
    at_ = 0;
  }
  const size_t kept = chunk_.size(), chunk = g_chunk;
  chunk_.resize(kept + chunk);
  in_->read(chunk_.data() + kept, static_cast<std::streamsize>(chunk));
  const size_t got = static_cast<size_t>(in_->gcount());
  chunk_.resize(kept + got);
  if (in_->bad() || (got < chunk && !in_->eof())) throw ReadError{};
  if (got < chunk) ended_ = true;
  text_ = chunk_;
  return got > 0;
}

bool Lines::next(std::string_view& line) {
  for (;;) {
    const size_t end = text_.find('\n', std::max(at_, scanned_));
    if (end != std::string_view::npos) {
      line = text_.substr(at_, end - at_);
      at_ = end + 1;
      break;
    }
    scanned_ = text_.size();
    if (!more()) {
      if (at_ >= text_.size()) return false;
      line = text_.substr(at_);
      at_ = text_.size();
      break;
    }
  }
  scanned_ = at_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++line_;
  return true;
}

bool Lines::atEnd() { return at_ >= text_.size() && !more(); }

void Lines::seek(size_t offset, size_t lineBefore) {
  line_ = lineBefore;
  if (!in_) {
    at_ = scanned_ = offset;
    return;
  }
  if (keep_) {
    // Every byte read so far is at hand, and the first pass read them all.
    if (offset > chunk_.size()) throw ReadError{};
    at_ = scanned_ = offset;
    return;
  }
  chunk_.clear();
  text_ = chunk_;
  start_ = offset;
  at_ = scanned_ = 0;
  ended_ = false;
  in_->clear();
  if (!in_->seekg(base_ + static_cast<std::streamoff>(offset))) throw ReadError{};
}

bool Lines::nulWithin(size_t n) {
  while (text_.size() - at_ < n && more()) {
  }
  return text_.substr(at_, n).find('\0') != std::string_view::npos;
}

// ---- the first pass ---------------------------------------------------------------------

std::vector<SectionSpan> scanSections(Lines& lines) {
  if (lines.nulWithin(64)) fail(1, L"binary drawing files are not supported");
  std::vector<SectionSpan> out;
  // The sections as their pairs come; their first fault waits until every pair is known whole.
  enum class At { Between, Name, Inside } at = At::Between;
  SectionSpan s;
  size_t sectionLine = 0, lastLine = 0;
  bool faulty = false;
  FileError fault;
  auto found = [&](size_t line, const std::wstring& what) {
    faulty = true;
    fault = fileError(line, what);
  };
  std::string_view c, v;
  while (lines.next(c)) {
    const size_t codeLine = lines.line();
    if (c.find_first_not_of(" \t") == std::string_view::npos) {
      if (lines.atEnd()) break; // a blank last line
      fail(codeLine, L"group code expected");
    }
    int code = 0;
    if (!groupCode(c, code)) fail(codeLine, L"group code expected");
    if (!lines.next(v)) fail(codeLine, L"value missing after group code " + std::to_wstring(code));
    lastLine = codeLine;
    const bool eof = code == 0 && v == "EOF";
    if (!faulty) {
      switch (at) {
      case At::Between:
        if (eof || code == 999) break;
        if (code != 0 || v != "SECTION") {
          found(codeLine, L"SECTION expected");
          break;
        }
        at = At::Name;
        sectionLine = codeLine;
        break;
      case At::Name:
        if (code != 2) {
          found(sectionLine, L"section name expected");
          break;
        }
        s = SectionSpan{};
        s.name = v;
        s.offset = lines.offset();
        s.lineBefore = lines.line();
        at = At::Inside;
        break;
      case At::Inside:
        if (code == 0 && v == "ENDSEC") {
          out.push_back(std::move(s));
          at = At::Between;
        } else if (code == 0 && (v == "SECTION" || eof)) {
          found(codeLine, L"ENDSEC missing");
        } else {
          ++s.groups;
          s.lastLine = codeLine;
        }
        break;
      }
    }
    if (eof) break;
  }
  if (!faulty && at == At::Name) found(sectionLine, L"section name expected");
  if (!faulty && at == At::Inside) found(lastLine, L"ENDSEC missing at the end of the file");
  if (faulty) throw fault;
  return out;
}

// ---- groups and records -----------------------------------------------------------------

Groups::Groups(Lines& lines, const SectionSpan& s) : lines_(lines), left_(s.groups) {
  lines.seek(s.offset, s.lineBefore);
}

bool Groups::next(Raw& r) {
  if (left_ == 0) return false;
  std::string_view c, v;
  // The first pass found every pair whole; a file changed since reads as it is now.
  if (!lines_.next(c)) fail(lines_.line(), L"group code expected");
  r.line = lines_.line();
  if (!groupCode(c, r.code)) fail(r.line, L"group code expected");
  if (!lines_.next(v)) fail(r.line, L"value missing after group code " + std::to_wstring(r.code));
  r.value.assign(v);
  --left_;
  return true;
}

Records::Records(Lines& lines, const SectionSpan& s) : groups_(lines, s), held_(1) {
  if (!groups_.next(held_[0])) return;
  if (held_[0].code != 0) fail(held_[0].line, L"group 0 expected");
  started_ = true;
}

bool Records::next(Record& rec) {
  if (!started_) return false;
  if (size_ > 0) std::swap(held_[0], held_[size_]); // the group 0 read ahead
  size_t n = 1;
  started_ = false;
  for (;; ++n) {
    if (held_.size() <= n) held_.emplace_back();
    if (!groups_.next(held_[n])) break;
    if (held_[n].code == 0) {
      started_ = true;
      break;
    }
  }
  size_ = n;
  rec = Record(held_.data(), n);
  return true;
}

} // namespace simhost::db

void simhost::setFileChunkSize(size_t bytes) { db::g_chunk = bytes ? bytes : db::kChunk; }
