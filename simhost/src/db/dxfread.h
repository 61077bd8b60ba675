#pragma once
// The groups of an ASCII drawing file, read as they are needed: its lines from
// text in memory or from the file a chunk at a time, a first pass that checks
// every pair and finds the sections, and the groups and records of one section.
// Nothing of the file is held but the chunk at hand and the record being read,
// unless the file is a stream that cannot go back (a pipe): then what was read
// stays for the sections to be read again.
#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::db {

// A malformed file: the text after "line N: ".
struct FileError {
  std::wstring text;
};
[[noreturn]] void fail(size_t line, const std::wstring& what);
// A file that could not be read, or not moved in: no fault of its text.
struct ReadError {};

// The lines of a file.
class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {}
  explicit Lines(std::istream& in);
  // The next line without its "\n" and one "\r" before that; false past the
  // last. The view holds until the next call.
  bool next(std::string_view& line);
  // No line follows.
  bool atEnd();
  size_t line() const { return line_; }          // the number of the line last read
  size_t offset() const { return start_ + at_; } // where the next line begins
  void seek(size_t offset, size_t lineBefore);   // to a line begun at `offset`; throws ReadError
  // Whether one of the first `n` bytes is NUL.
  bool nulWithin(size_t n);

private:
  bool more(); // reads on from the file; false at its end; throws ReadError
  std::istream* in_ = nullptr;
  std::streamoff base_ = 0; // where the file began in the stream
  bool keep_ = false;       // the stream cannot seek: chunk_ keeps all it read
  std::string chunk_;       // bytes of the file from start_
  std::string_view text_;   // the bytes at hand: the whole text, or chunk_
  size_t start_ = 0;        // offset of text_[0]
  size_t at_ = 0;           // of the next line in text_
  size_t scanned_ = 0;      // text_ holds no line end from at_ up to here
  size_t line_ = 0;
  bool ended_ = false; // the file has no more bytes than chunk_
};

// A pair of the file.
struct Raw {
  int code = 0;
  std::string value;
  size_t line = 0; // of the group code
};
// The groups of one record, from its group 0.
using Record = std::span<const Raw>;

// A section: its name and where its groups are.
struct SectionSpan {
  std::string name;
  size_t offset = 0;     // of its first group
  size_t lineBefore = 0; // the line before that (its name)
  size_t groups = 0;
  size_t lastLine = 0; // of its last group's code
};

// Checks every pair of the file up to "0 EOF" and the sections they make, and
// answers the sections. Throws FileError for the first malformed pair or, when
// every pair is whole, the first fault of the sections.
std::vector<SectionSpan> scanSections(Lines& lines);

// The groups of one section, in order.
class Groups {
public:
  Groups(Lines& lines, const SectionSpan& s);
  bool next(Raw& r);

private:
  Lines& lines_;
  size_t left_;
};

// The records of one section, each from a group 0. Throws FileError when the
// section's first group is not a group 0.
class Records {
public:
  Records(Lines& lines, const SectionSpan& s);
  // The next record; it holds until the next call.
  bool next(Record& rec);

private:
  Groups groups_;
  std::vector<Raw> held_; // the record, then the group 0 of the next one
  size_t size_ = 0;       // groups of the record in held_
  bool started_ = false;  // held_[0] is a group 0 read ahead
};

} // namespace simhost::db
